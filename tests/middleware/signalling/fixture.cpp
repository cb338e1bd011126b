/*
 * Builds search requests and runs the signalling stack against the simulated platform. The
 * constructor starts the timer and the connection manager, then Restart wires a stack to both.
 * Notifications arrive in OnNotify, which files copies by type under m_mutex; Take and Untaken
 * read them from there on the test's side. Faults set on the platform shape its answers, and Sent
 * shows what reached it.
 */
#include "tests/middleware/signalling/fixture.h"

CSearch::CSearch(uint8_t queryType, const std::vector<std::string>& cameras)
    : m_condition(sizeof(RECORD_QUERY_CONDITION) + cameras.size() * RAVO_ID_LEN) {
    Condition() = {"20240101000000", "20250101000000", queryType, EVENT_TYPE_ANY};
    Condition().CameraCount = cameras.size();
    CByteWriter list(m_condition);
    // The IDs start at the CameraID member itself, not behind the structure, in fields of
    // RAVO_ID_LEN bytes without gaps.
    list.At(offsetof(RECORD_QUERY_CONDITION, CameraID));
    for (const std::string& camera : cameras) list.Text(camera, RAVO_ID_LEN);
    // Points into m_condition, so it is set once the list is written, and the vector must not be
    // resized afterwards.
    m_request->pCondition = &Condition();
    m_request->ulPageIndex = 1;
    m_request->bSync = 1;
}

CStackTest::CStackTest() {
    m_timer.init(10);
    m_timer.run();
    m_connMgr.init(10, false, true, false);
    m_connMgr.run();
    Restart();
}

void CStackTest::Restart(const SIGNALLING_INTERVALS& intervals) {
    m_stack = CreateQivStack(intervals);
    EXPECT_EQ(m_stack->InitQivStack({.pConnMgr = &m_connMgr, .pTimer = &m_timer}), 0u);
    // Registered before Run, so that a running stack has somewhere to deliver its notifications.
    EXPECT_EQ(m_stack->RegCallbackFun({CALLBACK_TYPE_UNIFY, OnNotify, this}), 0u);
    EXPECT_EQ(m_stack->Run(), 0u);
}

uint32_t CStackTest::Login(std::string_view password, uint16_t port) {
    // Replaces the whole structure, which clears what an earlier login left; the other fields must
    // be set after it.
    m_login = {.usServerPort = port ? port : m_platform.Port(), .ucLoginFlag = 1};
    m_login.pAccessNodeBuf = m_accessNodes.data();
    SetField(m_login.szUserName, sim::USER);
    SetField(m_login.szPassword, password);
    SetField(m_login.szDomain, sim::DOMAIN);
    SetField(m_login.szServerIP, sim::HOST);
    return m_stack->Login(m_login);
}

uint32_t CStackTest::Ping() {
    uint8_t level = 0;
    return m_stack->QueryUserPTZAuth(level);
}

uint32_t CStackTest::ListDevices(bool bSync) {
    SetField(m_devices->szGroupID, ROOT_GROUP_ID);
    m_devices->lQueryType = QUERY_TYPE_WHOLE_TREE;
    m_devices->bSync = bSync;
    return m_stack->GetDeviceListByGroupID(*m_devices);
}

void CStackTest::AnswerWith(uint16_t type, sim::ByteView body) {
    // The bytes are copied, as the answer is made later, when the caller's view may be gone.
    RewriteAnswer(type, [bytes = Bytes(body.begin(), body.end())](const sim::Message& request) {
        return sim::MakeAnswer(request, bytes);
    });
}

void CStackTest::RewriteAnswer(uint16_t type, std::function<Bytes(const sim::Message&)> make) {
    m_platform.SetFault(type,
                        {.rewrite = [make](const sim::Message& request, Bytes) { return make(request); }, .times = 1});
}

Bytes CStackTest::Sent(uint16_t type, size_t count) {
    if (Eventually([&] { return m_platform.Count(type) >= count; })) return m_platform.Received(type).back().bytes;
    ADD_FAILURE() << "no message of type " << std::hex << type;
    return {};
}

uint32_t CStackTest::OnNotify(UNIFY_CALLBACK_PARAM* pParam, void* pUserData) {
    auto& test = *static_cast<CStackTest*>(pUserData);
    // Counted before the lock is taken, so a test that holds m_busLock can see that a callback has
    // arrived and is waiting.
    ++test.m_callbacksEntered;
    const std::scoped_lock bus(test.m_busLock);

    Bytes body;
    CByteWriter(body).Bytes({static_cast<const uint8_t*>(pParam->pNotifyInfo), pParam->ulNotifyInfoLen});
    if (pParam->ulNotifyType == NOTIFY_TYPE_ASYNC_RECORD || pParam->ulNotifyType == NOTIFY_TYPE_ASYNC_EVENT_RECORD) {
        const auto* pList = NotifyBody<ASYNC_RECORD_LIST_INFO>(*pParam);
        if (pList->ulResult == RAVO_OK) {
            // An answer, even an empty one, comes in a whole result block, zeroed behind its entries.
            EXPECT_NE(pList->pData, nullptr);
            if (!pList->pData) return 0;
            const std::span block(+pList->pData, RAVO_ANSWER_BUFFER_SIZE);
            EXPECT_TRUE(std::ranges::all_of(block.subspan(pList->ulRealLen), [](uint8_t byte) { return byte == 0; }));
        }
        // The list's data lies outside the notification, so it is appended while the pointer is
        // valid: header first, then ulRealLen bytes.
        CByteWriter(body).Bytes({+pList->pData, +pList->ulRealLen});
    }
    const std::scoped_lock lock(test.m_mutex);
    test.m_notifications[pParam->ulNotifyType].push_back(std::move(body));
    return 0;
}

Bytes CStackTest::Take(uint32_t notifyType) {
    Bytes body;
    const bool bCame = Eventually([&] {
        // Locked anew for each try, so that OnNotify can add a notification between two of them.
        const std::scoped_lock lock(m_mutex);
        auto& bodies = m_notifications[notifyType];
        if (bodies.empty()) return false;
        body = std::move(bodies.front());
        bodies.pop_front();
        return true;
    });
    EXPECT_TRUE(bCame) << "no notification " << notifyType;
    return body;
}

size_t CStackTest::Untaken(uint32_t notifyType) {
    const std::string marker = "MARKER";
    // The marker is sent last, so once it has arrived, what the platform sent before it has been
    // filed too. An untaken device right notification would be taken in its place and fail the
    // comparison.
    m_platform.Send(sim::StatusNotification(0x10, 1, marker));
    EXPECT_EQ(Take<DEVICE_RIGHT_INFO>(NOTIFY_TYPE_DEVICE_RIGHT).szDeviceID, marker);
    const std::scoped_lock lock(m_mutex);
    return m_notifications[notifyType].size();
}

testing::Matcher<std::string> LogLine(std::string_view level, std::string_view file, std::string_view text) {
    const auto quoted = [](std::string_view raw) {
        std::string escaped;
        for (const char c : raw) {
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
            escaped += c;
        }
        return escaped;
    };
    // Text and file are escaped, so the dot in "packet.cpp" matches just a dot.
    // "[ERROR|packet.cpp:12|x] Failed" would match level ERROR, that file and the text "Failed".
    return testing::ContainsRegex(Format("\\[ *%s\\| *%s:[0-9]+\\|[^]]*\\] *%s", std::string(level).c_str(),
                                         quoted(file).c_str(), quoted(text).c_str()));
}
