/*
 * Sends reports and commands from a simulated platform and compares the notifications that reach
 * the caller, byte for byte where a body is given. WellFormedReports pairs each message with its
 * expected notification; one test sends them whole or a byte short, and the last uses them as raw
 * material for random damage. The flood tests fill the path between the receiving side and the
 * callbacks, and check what is delayed, dropped or kept. Ping serves throughout as proof that the
 * connection still answers.
 */
#include <random>

#include "tests/middleware/signalling/fixture.h"

namespace {

using Reports = CSessionTest;

struct REPORT {
    Bytes message;
    uint32_t notifyType;
    Bytes body;
    // When set, the same message one byte shorter must give no notification at all. Rows that
    // clear it make no claim about a cut message.
    bool bNeedsEveryByte = true;
};

std::vector<REPORT> WellFormedReports() {
    const std::string decoder(20, 'D');
    const std::string text(128, 't');
    // The number in a message need not be the one notified: status 0x35 becomes 3, 0x20 becomes 2
    // with the camera ID left as zeros, and 4 arrives under type 0 as 0x138. An empty manual
    // record list is still notified, as a bare count of zero.
    return {
        {sim::DeviceStatusReport(CAMERA, 0x22), 2, CWriter().Text(CAMERA, 21).U8(0x22).Take(), false},
        {sim::StatusNotification(0x35, 1, CAMERA), 15, CWriter().Le32(3).Le32(1).Text(CAMERA, 24).Take(), false},
        {sim::StatusNotification(0x20, 2, CAMERA), 15, CWriter().Le32(2).Le32(2).Zeros(24).Take(), false},
        {sim::StatusNotification(4, 0), 0, CWriter().Le32(0x138).Le32(0).Take(), false},
        {sim::ProgressReport(0x12, {1, 2, 3, 4, 5}), 0x8002,
         CWriter().Le32(1).Le32(2).Le32(3).Le32(4).Le32(5).Le32(0x12).Take(), false},
        {sim::PtzStatusReport(PTZ, 1, 3, 120), 8, CWriter().Text(PTZ, 24).Le32(1).Le32(3).Le32(120).Take()},
        {sim::ManualRecordReport({}), 9, Bytes(4)},
        {sim::ManualRecordReport({{CAMERA, 7}}), 9, CWriter().Le32(1).Text(CAMERA).Le32(7).Zeros(8).U8(1).U8(1).Take()},
        {sim::StreamShutdownReport({5, 6, 7}), 0x8005, CWriter().Le32(3).Le32(5).Le32(6).Le32(7).Take()},
        {sim::SwitchVideoCommand(0x21, CAMERA, decoder, 0x0102), 16,
         CWriter().Le32(0x21).Le32(0x1331).Text(CAMERA, 21).Text(decoder, 23).Le32(0x0102).Take()},
        {sim::PtzCommand(0x22, PTZ, 0x1002, -2), 17,
         CWriter().Le32(0x22).Le32(0x1718).Text(PTZ, 24).Le32(0x1002).Le32(-2).Take()},
        {sim::AlarmReport({CAMERA, 0x01020304, text, 0x0506, {PTZ, decoder}}), 5,
         CWriter().Le32(0x01020304).Text(CAMERA, 21).Text(text, 131).Le32(0x0506).Le32(2).Text(PTZ + decoder).Take()},
    };
}

TEST_F(Reports, BecomeNotificationsUnlessCutShort) {
    for (const auto& [message, notifyType, body, bNeedsEveryByte] : WellFormedReports()) {
        SCOPED_TRACE(notifyType);
        // The cut message goes first. If it were notified after all, Take would return the wrong
        // body or Untaken would find one left over.
        if (bNeedsEveryByte) m_platform.Send(sim::Truncated(message, message.size() - 1));
        m_platform.Send(message);
        EXPECT_EQ(Take(notifyType), body);
        EXPECT_EQ(Untaken(notifyType), 0u);
    }
    m_platform.Send(sim::StatusNotification(5, 1, CAMERA));
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ERROR), 0u);
    EXPECT_EQ(Ping(), 0u);
}

TEST_F(Reports, ConsoleCommandNeedsEachElementAtItsExactLengthInAnyOrder) {
    // Elements go out in the order 800B, 800A, 8009, each as type, length and value in big-endian:
    // 800B 0004 00000009 is channel 9.
    const auto command = [](const std::string& device) {
        CWriter body;
        body.Zeros(8).Raw(Hex("800B 0004 00000009")).Raw(sim::Tlv(0x800A, Bytes(20, 'D')));
        return sim::MakeMessage(sim::SWITCH_VIDEO_COMMAND, 1, "", body.Raw(sim::Tlv(0x8009, AsBytes(device))));
    };
    // One character too long, so it must vanish: were it accepted, Take would see its device ID
    // before CAMERA.
    m_platform.Send(command(PTZ + "1"));
    m_platform.Send(command(CAMERA));
    const auto request = Take<ACD_SWITCH_VIDEO_REQ>(NOTIFY_TYPE_ACD_SWITCH_VIDEO_REQ);
    EXPECT_EQ(request.szDeviceID, CAMERA);
    EXPECT_EQ(+request.ulChannelID, 9u);
}

// The number on the wire has 16 bits: 0x12345 loses its upper part, 0x2345 with 0x8000 gives
// 0xA345, and little-endian that is 45 A3. The length 0x22 counts 8 header bytes, 20 of session
// ID, 2 of request type and 4 of result.
TEST_F(Reports, AnswersToTheServerCarryItsNumberWithTheTopBitSet) {
    EXPECT_EQ(m_stack->AsyncResp({.ReqNo = 0x12345, .ReqType = 0x1331, .RespCode = 7}), 0u);
    EXPECT_EQ(Sent(sim::STANDARD_RESPONSE),
              CWriter().Raw(Hex("0001 0100 45A3 2200")).Text(m_login.szSessionID).Raw(Hex("3113 07000000")).Take());
    EXPECT_EQ(m_stack->NotifySendMediaProgressReportRsp({.StreamID = 9, .TransactionNo = 0x12}), 0u);
    EXPECT_EQ(Sent(sim::MEDIA_PROGRESS_ANSWER),
              CWriter().Raw(Hex("0001 081B 1280 3E00")).Text(m_login.szSessionID).Le32(9).Zeros(30).Take());
}

TEST_F(Reports, AlarmFloodStaysInOrderAndHoldsUpNeitherAnswersNorRelease) {
    CWriter flood;  // more than one block holds, and 40 s of handing on
    for (uint32_t code = 0; code < 20000; ++code) flood.Raw(sim::AlarmReport({CAMERA, code}));
    m_platform.Send(flood.Take());
    EXPECT_EQ(Ping(), 0u);
    for (uint32_t code = 0; code < 50; ++code) {
        EXPECT_EQ(+Take<ALARM_ACTION_MSG>(NOTIFY_TYPE_ALARM_ACTION).ulAlarmCode, code);
    }
    // Counted just before Release, so that the limit covers callbacks entered from here on.
    // Delivering the rest of the backlog first would go far beyond 1000.
    const size_t before = m_callbacksEntered;
    EXPECT_EQ(m_stack->Release(), 0u);
    EXPECT_LT(m_callbacksEntered - before, 1000u);
}

TEST_F(Reports, FullQueueDropsReportsButNeitherAnAnswerNorTheLoss) {
    Restart({.answerWait = std::chrono::seconds(2)});
    ASSERT_EQ(Login(), 0u);
    {
        // Held while the flood, the list request and the lost connection pile up. Both Takes come
        // after the block, once the lock is free.
        const std::scoped_lock bus(m_busLock);
        CWriter flood;
        for (int i = 0; i < 11000; ++i) flood.Raw(sim::DeviceStatusReport(CAMERA, 0x21));
        m_platform.Send(flood.Take());
        EXPECT_EQ(ListDevices(false), 0u);
        m_platform.SetFault(sim::QUERY_PTZ_LEVEL, {.drop = true, .cut = true});
        EXPECT_EQ(Ping(), 0x6005u);
    }
    Take(NOTIFY_TYPE_DEVICE_LIST);
    Take(NOTIFY_TYPE_ERROR);
    // With nothing dropped, 11000 reports, the list and the error would make 11002 callbacks.
    EXPECT_LT(m_callbacksEntered, 10250u);
}

// The sanitizers are what judges this one.
TEST_F(Reports, DamagedMessagesLeaveTheSessionStanding) {
    std::mt19937 random(1);
    // The generator is shared by the test's own calls of damage and those the platform makes
    // through the rewrite fault.
    std::mutex mutex;
    const auto damage = [&](const sim::Message&, Bytes message) {
        const std::scoped_lock lock(mutex);
        for (int i = random() % 6; i > 0; --i) {
            // Changes up to five bytes, within the first 16 to 512 after the 8 header bytes, which
            // stay intact. The message must be longer than 8 bytes, as its remainder is used as a
            // divisor.
            const size_t reach = std::min<size_t>(message.size() - 8, 16 << random() % 6);
            message[8 + random() % reach] = random() % 2 ? 0xFF : random();
        }
        return random() % 2 ? message : sim::Truncated(message, 8 + random() % (message.size() - 8));
    };
    for (const uint16_t type : {sim::GET_DEVICE_LIST, sim::GET_PARAMETERS, sim::GET_SMS_INFO, sim::QUERY_RECORDS,
                                sim::QUERY_EVENTS, sim::QUERY_MANUAL_RECORDS, sim::START_LIVE, sim::CHECK_VERSION}) {
        m_platform.SetFault(type, {.rewrite = damage});
    }
    m_platform.Edit([](sim::State& state) {
        sim::AddArchive(state, sim::ParseTime("20240601000000"));
        state.manualRecords = {{CAMERA}};
        state.versionResult = 1;
        state.versionLink = state.versionMessage = "text";
    });

    const std::vector<REPORT> reports = WellFormedReports();
    CSearch search(RECORD_TYPE_PLATFORM);
    auto parameters = With(&IPI_DEVICEPARAMETERS::szDeviceID, CAMERA);
    auto live = With(&REAL_VIDEO_CHANNEL_INFO::szCameraID, CAMERA);
    const auto manual = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    IPI_GETSMSINFO sms{};
    CHECK_VERSION_INFO version{};
    for (int round = 0; round < 300; ++round) {
        for (const REPORT& report : reports) m_platform.Send(damage({}, report.message));
        search.Request().bSync = round % 2;
        search.Request().ulPageIndex = 1;
        // All eight requests have run before the first result is checked. A code such as 0x6005,
        // which Ping gives on a cut connection, is above the limit and fails the test.
        for (const uint32_t result :
             {ListDevices(round % 2), m_stack->QueryRecord(search.Request()),
              m_stack->QueryEventRecord(search.Request()), m_stack->GetDeviceParamter(parameters),
              m_stack->GetSMSInfo(sms), m_stack->QueryManualRecord(*manual), m_stack->StartRealVideoChannel(live),
              m_stack->CheckNewVersion(version)}) {
            ASSERT_LT(result, 0x200u);  // success, or the request's own failure
        }
    }
    // Ping's message type has no rewrite fault, so its answer arrives undamaged and must succeed.
    EXPECT_EQ(Ping(), 0u);
}

}  // namespace
