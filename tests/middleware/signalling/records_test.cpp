/*
 * Tests record, front-end and event searches, manual recording and bookmarks, from the bytes sent
 * to the results handed back. A search either waits, with the result left in its request, or
 * returns at once and delivers the result by notification; Find runs both and compares them. Tests
 * first edit the platform's state or set a fault, then search, then compare data, counts or error
 * codes. Expected layouts are written out byte by byte, so a changed field size shows up here.
 */
#include "tests/middleware/signalling/fixture.h"

namespace {

const sim::Span HOUR{"20240301100000", "20240301110000"};
const sim::Span LATER{"20240302100000", "20240302110000"};

class Records : public CSessionTest {
protected:
    // Platform and front-end searches share QueryRecord, where the condition's QueryType tells
    // them apart. It has to agree with `type`, which here picks just the entry point.
    uint32_t Query(uint16_t type, CSearch& search, bool bSync) {
        search.Request().bSync = bSync;
        return type == sim::QUERY_EVENTS ? m_stack->QueryEventRecord(search.Request())
                                         : m_stack->QueryRecord(search.Request());
    }

    static uint32_t NotifyTypeOf(uint16_t type) {
        return type == sim::QUERY_EVENTS ? NOTIFY_TYPE_ASYNC_EVENT_RECORD : NOTIFY_TYPE_ASYNC_RECORD;
    }

    /// Searches in both ways, which must agree, and gives the data.
    Bytes Find(uint16_t type, CSearch& search) {
        // The notification is taken before the waiting search starts. That one leaves its page in
        // the request, where the data and counts are then compared with the notification's header
        // and the data appended to it.
        EXPECT_EQ(Query(type, search, false), 0u);
        const Bytes body = Take(NotifyTypeOf(type));
        EXPECT_EQ(Query(type, search, true), 0u);
        const QUERY_RECORD_REQ_INFO& waited = search.Request();
        const Bytes data(waited.aucData, waited.aucData + waited.ulRealLen);
        EXPECT_EQ(Slice(body, sizeof(ASYNC_RECORD_LIST_INFO)), data);
        EXPECT_EQ(Counts(reinterpret_cast<const ASYNC_RECORD_LIST_INFO&>(body.at(0))), Counts(waited));
        return data;
    }

    static std::vector<uint32_t> Counts(const auto& page) {
        return {page.ulPageIndex, page.ulTotalPage, page.ulEntryCount, page.ulPageEntryCount, page.ulTotalCount};
    }
};

// 15 bytes hold 14 digits and a terminating zero, so a span takes 30.
CWriter& Span(CWriter& out, const sim::Span& span) {
    return out.Text(span.start, 15).Text(span.end, 15);
}

TEST_F(Records, FilesArePagedAndKeepTheirSections) {
    m_platform.Edit([](sim::State& state) {
        // Five of the six recordings belong to the platform search, the last to the front-end one.
        // Two to a page make three pages, and page 2 holds the third and fourth: one of CAMERA
        // without sections and one of camera 3 with two.
        state.pageSize = 2;
        state.recordings.assign(3, {CAMERA, HOUR});
        state.recordings.insert(state.recordings.end(),
                                {{sim::CameraId(3), LATER, {HOUR, LATER}}, {CAMERA, LATER}, {CAMERA, HOUR, {}, true}});
    });
    CSearch search(RECORD_TYPE_PLATFORM, {CAMERA, sim::CameraId(2), sim::CameraId(3)});
    search.Request().ulPageIndex = 2;
    CWriter expected;
    Span(expected.Text(CAMERA, 21), HOUR).U8(0);
    Span(expected.Text(sim::CameraId(3), 21), LATER).U8(2);
    Span(Span(expected.Le16(1), HOUR).Le16(2), LATER);
    EXPECT_EQ(Find(sim::QUERY_RECORDS, search), expected.Take());
    EXPECT_THAT(Counts(search.Request()), testing::ElementsAre(2, 3, 2, 5, 5));

    const Bytes request = Sent(sim::QUERY_RECORDS);
    EXPECT_EQ(request.size(), 144u);
    EXPECT_EQ(Slice(request, 28, 10), Hex("01 02000000 03 0100 0304"));
    EXPECT_EQ(Slice(request, 53, 4), Hex("0200 0504"));
    // The third camera's condition is 4 bytes and a 20-byte ID, and 120 + 24 gives the 144 bytes
    // checked above.
    EXPECT_EQ(Slice(request, 120), CWriter().Raw(Hex("0400 0704")).Text(sim::CameraId(3)).Take());

    search.Condition().QueryType = RECORD_TYPE_FRONT_END;
    // The request still asks for page 2, yet the answer is page 1 of 1. Its single entry takes 21
    // + 30 + 1 = 52 bytes.
    EXPECT_EQ(Find(sim::QUERY_FRONT_RECORDS, search).size(), 52u);
    EXPECT_THAT(Counts(search.Request()), testing::ElementsAre(1, 1, 1, 1, 1));
    EXPECT_EQ(Sent(sim::QUERY_FRONT_RECORDS).size(), 140u);
}

TEST_F(Records, EventSearchSendsOnlyTheConditionsThatAreSet) {
    m_platform.Edit([](sim::State& state) {
        state.events = {{CAMERA, HOUR.start, HOUR, 1, ""}, {CAMERA, LATER.end, LATER, 2, "Door forced"}};
    });
    CSearch any(1, {});
    // An empty time counts as not set, so with no cameras either, the body shrinks to 10 bytes.
    any.Condition().StartTime[0] = any.Condition().EndTime[0] = '\0';
    any.Request().ulPageIndex = 2;
    EXPECT_EQ(Find(sim::QUERY_EVENTS, any), Bytes());
    EXPECT_EQ(Slice(Sent(sim::QUERY_EVENTS), 28), Hex("01 00 21 00 04 00 02 00 00 00"));

    CSearch search(1, {CAMERA, sim::CameraId(2)});
    CWriter both;
    // Events are grouped by camera: 21 + 2 bytes name the camera and its number of events, then
    // each event takes 15 + 30 + 1 + 256 = 302. The counts below therefore show one entry but two
    // events.
    Span(both.Text(CAMERA, 21).Le16(2).Text(HOUR.start, 15), HOUR).U8(1).Zeros(256);
    Span(both.Text(LATER.end, 15), LATER).U8(2).Text("Door forced", 256);
    EXPECT_EQ(Find(sim::QUERY_EVENTS, search), both.Take());
    EXPECT_THAT(Counts(search.Request()), testing::ElementsAre(1, 1, 1, 1, 2));

    search.Condition().EventType = 2;
    EXPECT_EQ(Find(sim::QUERY_EVENTS, search).size(), 23u + 302);
    // This byte was 0 in the search with nothing set.
    EXPECT_EQ(Sent(sim::QUERY_EVENTS)[29], 4);
    EXPECT_EQ(Slice(Sent(sim::QUERY_EVENTS), 68, 9), Hex("0300 0101 02  0400 0200"));

    search.Condition().EventType = EVENT_TYPE_BY_DESCRIPTION;
    SetField(search.Condition().Description, "Door");
    EXPECT_EQ(Find(sim::QUERY_EVENTS, search).size(), 23u + 302);
    EXPECT_EQ(Slice(Sent(sim::QUERY_EVENTS), 112, 260), CWriter().Raw(Hex("0600 0104")).Text("Door", 256).Take());
}

TEST_F(Records, AnswersThatOverrunTheMessageOrTheResultFail) {
    // Builds an answer for one camera that announces one number of events and carries another, at
    // 47 bytes each. In memory an event takes 302 bytes, so 217 need 23 + 65,534 = 65,557 and
    // fail, while 216 need 65,255 and pass.
    const auto events = [](size_t announced, size_t present) {
        return CWriter().Zeros(2).Le16(1).Text(CAMERA).Le16(announced).Zeros(47 * present).Zeros(32).Take();
    };
    const struct {
        uint16_t type;
        Bytes body;
        // The code that the waiting call returns, and the one that the notification carries; for
        // recordings they differ.
        uint32_t waited, notified;
    } cases[] = {
        {sim::QUERY_RECORDS, CWriter().Zeros(16).Le32(0xFFFFFFFF).Zeros(4 + 52).Take(), 0x124, 0x133},
        {sim::QUERY_FRONT_RECORDS, CWriter().Le32(1).Zeros(4 + 51).U8(2).Zeros(63).Take(), 0x124, 0x133},
        {sim::QUERY_EVENTS, Bytes(4 + 31), 0x125, 0x125},  // no room for the trailer
        {sim::QUERY_EVENTS, events(2, 1), 0x125, 0x125},
        {sim::QUERY_EVENTS, events(217, 217), 0x125, 0x125},  // 65,557 bytes in memory
        {sim::QUERY_EVENTS, events(216, 216), 0, 0},
    };
    for (const auto& [type, body, waited, notified] : cases) {
        CSearch search(type == sim::QUERY_FRONT_RECORDS ? RECORD_TYPE_FRONT_END : RECORD_TYPE_PLATFORM);
        AnswerWith(type, body);
        EXPECT_EQ(Query(type, search, true), waited) << body.size();
        // Set again, as the answer before served one request.
        AnswerWith(type, body);
        // Sending worked, so the call returns 0; the failure comes with the notification.
        EXPECT_EQ(Query(type, search, false), 0u);
        EXPECT_EQ(+Take<ASYNC_RECORD_LIST_INFO>(NotifyTypeOf(type)).ulResult, notified) << body.size();
    }

    CSearch search(1);
    m_platform.SetFault(sim::QUERY_EVENTS, {.refuse = 1});
    EXPECT_EQ(Query(sim::QUERY_EVENTS, search, false), 0u);
    EXPECT_EQ(+Take<ASYNC_RECORD_LIST_INFO>(NOTIFY_TYPE_ASYNC_EVENT_RECORD).ulResult, 0x134u);
}

TEST_F(Records, ARefusalIsLoggedInTheNameOfItsSearch) {
    CRunLog runLog;
    const struct {
        uint16_t type;
        bool bSync;
        const char* name;
    } cases[] = {
        {sim::QUERY_RECORDS, true, "QueryRecord"},
        {sim::QUERY_RECORDS, false, "QueryRecordAsync"},
        {sim::QUERY_FRONT_RECORDS, true, "QueryFrontRecord"},
        {sim::QUERY_FRONT_RECORDS, false, "QueryFrontRecordAsync"},
        {sim::QUERY_EVENTS, true, "QueryEventRecord"},
        {sim::QUERY_EVENTS, false, "QueryEventRecordAsync"},
    };
    for (const auto& [type, bSync, name] : cases) {
        CSearch search(type == sim::QUERY_FRONT_RECORDS ? RECORD_TYPE_FRONT_END : RECORD_TYPE_PLATFORM);
        m_platform.SetFault(type, {.refuse = 0x3EA, .times = 1});
        Query(type, search, bSync);
        // Waits until the refusal has been handled, so that the next fault is not set while this
        // search is still under way.
        if (!bSync) Take(NotifyTypeOf(type));
    }
    const auto manual = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    m_platform.SetFault(sim::QUERY_MANUAL_RECORDS, {.refuse = 0x3EA, .times = 1});
    EXPECT_EQ(m_stack->QueryManualRecord(*manual), 0x126u);

    // Reading stops the log, so it comes after the last search.
    const std::string log = runLog.Read();
    for (const auto& [type, bSync, name] : cases) {
        EXPECT_THAT(log, LogLine("ERROR", "access_packet_records.cpp",
                                 Format("Standard Error Resp of %s. TransNum is 0x", name)));
    }
    EXPECT_THAT(
        log, LogLine("ERROR", "access_packet_records.cpp", "Standard Error Resp of QueryManualRecord. TransNum is 0x"));
}

TEST_F(Records, ASearchWithoutConditionsIsRefusedOnceTheLoginIsChecked) {
    CSearch search(RECORD_TYPE_PLATFORM);
    search.Request().pCondition = nullptr;
    for (const bool bSync : {true, false}) {
        EXPECT_EQ(Query(sim::QUERY_EVENTS, search, bSync), 0x6001u);
        EXPECT_EQ(Query(sim::QUERY_RECORDS, search, bSync), 0x6001u);
    }
    // The condition is still null, but the code changes from 0x6001 to 0x6007: the login is
    // checked first. None of the five searches reaches the platform.
    m_stack->LogOut();
    EXPECT_EQ(Query(sim::QUERY_EVENTS, search, true), 0x6007u);
    EXPECT_EQ(m_platform.Count(sim::QUERY_EVENTS) + m_platform.Count(sim::QUERY_RECORDS), 0u);
}

TEST_F(Records, AnEventAnswerThatCannotBeReadSaysSoEitherWay) {
    CRunLog runLog;
    CSearch search(RECORD_TYPE_PLATFORM);
    for (const bool bSync : {true, false}) {
        AnswerWith(sim::QUERY_EVENTS, Bytes(4 + 31));
        Query(sim::QUERY_EVENTS, search, bSync);
    }
    // Just the second search notifies; its answer must be through before the log is read.
    Take(NOTIFY_TYPE_ASYNC_EVENT_RECORD);
    const std::string log = runLog.Read();
    const std::string line = "CKroAccessPacket::ParseQueryEventRecordPacket() End.Eorror Code  = 0x0126";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(Records, TooManyCamerasAreNotSent) {
    // Going by the 144 bytes for three cameras, a request takes 72 bytes and 24 per camera. 2727
    // cameras make 65,520 and 2728 make 65,544, on either side of 65,535, the most that 16 bits
    // hold.
    CSearch tooMany(RECORD_TYPE_PLATFORM, std::vector(2728, CAMERA));
    EXPECT_EQ(m_stack->QueryRecord(tooMany.Request()), 0x6001u);
    tooMany.Condition().CameraCount = 2727;
    EXPECT_EQ(m_stack->QueryRecord(tooMany.Request()), 0u);
    EXPECT_EQ(m_platform.Count(sim::QUERY_RECORDS), 1u);
}

TEST_F(Records, ManualRecordingIsStartedListedMarkedAndStopped) {
    m_platform.Edit([](sim::State& state) { state.fixedTime = 1000; });
    ASSERT_EQ(m_stack->StartManualRecord(CAMERA, 3600), 0u);
    // With the clock fixed at 1000, 3600 seconds end at 4600. The entry is 20 + 3 * 4 + 2 = 34
    // bytes long, the length expected in the list below.
    const Bytes entry = CWriter().Text(CAMERA).Le32(1).Le32(1000).Le32(4600).U8(1).U8(MANUAL_RECORD_RUNNING).Take();
    EXPECT_EQ(Take(NOTIFY_TYPE_MANUAL_RECORD_STATUS), CWriter().Le32(1).Raw(entry).Take());

    const auto list = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    m_platform.SetFault(sim::QUERY_MANUAL_RECORDS, {.truncate = 63, .times = 1});
    EXPECT_EQ(m_stack->QueryManualRecord(*list), 0x126u);
    EXPECT_EQ(m_stack->QueryManualRecord(*list), 0u);
    EXPECT_EQ(std::memcmp(list.get(), CWriter().Le32(1).Le32(34).Raw(entry).Take().data(), 8 + 34), 0);

    BOOKMARK_INFO bookmark{0x01020304, 0x0A0B0C0D};
    // Fills the text without a terminator, yet the request must carry a zero behind the last 'b'
    // (0x62). The two numbers go out in different byte orders: the first low byte first, the
    // second high byte first.
    std::ranges::fill(bookmark.BookMark, 'b');
    EXPECT_EQ(m_stack->SetBookMark(bookmark), 0u);
    const Bytes request = Sent(sim::SET_BOOKMARK);
    EXPECT_EQ(Slice(request, 28, 4), Hex("04 03 02 01"));
    EXPECT_EQ(Slice(request, 286), Hex("62 00  00 10 00 04 0A 0B 0C 0D"));

    EXPECT_EQ(m_stack->StopManualRecord(CAMERA), 0u);
    // The status is the last byte of the notification: 4 for the count and 34 for the entry make
    // 38.
    EXPECT_EQ(Take(NOTIFY_TYPE_MANUAL_RECORD_STATUS).at(37), MANUAL_RECORD_STOPPED);
}

}  // namespace
