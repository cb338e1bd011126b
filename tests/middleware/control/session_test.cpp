/*
 * Checks the bus's life cycle and logins, its saved settings, the notifications it is handed and
 * its device lists. Start brings the middleware up, Login opens a session and List fetches
 * devices; Connect leaves a test ready to play. The result codes tell these stages apart: 2 before
 * the start, 0x40 without a login, 0x41 when already logged in, 0x84 for a camera that no list has
 * named. Many tests repeat a call across a change of stage or after a platform report, and look at
 * the simulated platform to see that refused calls never got there.
 */
#include <future>

#include "middleware/control/control_bus.h"
#include "tests/middleware/control/bus_test.h"

using namespace testing;
using Session = CBusTest;

TEST_F(Session, StartsAndStopsInAnyOrder) {
    IPI_GETCONFIGURATIONS settings{};
    char version[10];
    EXPECT_EQ(m_bus->GetConfigurations(&settings), 1u);
    EXPECT_EQ(m_bus->Logout(), 2u);
    EXPECT_EQ(m_bus->FreeQiv(), 2u);
    // The text and its zero do not fit into ten bytes: the call answers 0x21 but still stores the
    // nine characters that do, with a closing zero.
    EXPECT_EQ(m_bus->GetCurVersion(version, sizeof version), 0x21u);
    EXPECT_STREQ(version, "Ravo 1.0.");
    // This start fails, and must not stand in the way of the proper ones below.
    EXPECT_EQ(m_bus->InitQiv(), 6u);

    // The second round finds whatever the first shut-down left behind.
    for (int round = 0; round < 2; ++round) {
        Start();
        EXPECT_EQ(m_bus->InitQiv(), 3u);
        EXPECT_EQ(m_bus->GetConfigurations(&settings), 0x40u);
        ASSERT_EQ(Login(), 0u);
        // In the second round the cameras were listed before, but by a middleware that has been
        // shut down since.
        EXPECT_EQ(TryLive(1), 0x84u) << "the device list must not outlive the middleware";
        ASSERT_EQ(List(), 0u);
        Live(1);
        ASSERT_TRUE(Shows(PANE));
        EXPECT_EQ(m_bus->FreeQiv(), 0u);
        EXPECT_EQ(m_bus->FreeQiv(), 2u);
        // There was neither a logout nor a stop of the view, so the shut-down has to send both.
        // The counts run over both rounds: one after the first, two after the second.
        EXPECT_TRUE(Receives(sim::LOGOUT, round + 1));
        EXPECT_EQ(m_platform.Count(sim::STOP_LIVE), round + 1u);
    }
    EXPECT_THAT(m_platform.Complaints(), IsEmpty());
}

TEST_F(Session, AFailedStartIsUndoneByAShutDown) {
    // With this port range the stream manager cannot be initialised, which is a step in the middle
    // of the start.
    Configure("[VIDEO_DATA_DISTRIBUTE_PORR_RANGE]\nPortEnd=1\n");
    EXPECT_EQ(m_bus->InitQiv(), 1u);
    const std::string log = LogText();
    const size_t started = log.find("InitQiv Start."), stopping = log.find("FreeQiv Start."),
                 stopped = log.find("FreeQiv End. RetCode is");
    // This is checked first because the substr below needs the position. A missing start line
    // would give npos, the largest value, and fail the first comparison.
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(started, stopping);
    EXPECT_LT(stopping, stopped);
    EXPECT_THAT(log.substr(0, stopped), Not(HasSubstr("InitQiv End. Init StreamMgr Error")))
        << "the failed step's line comes after the shut-down";
    // After a failed start the same bus must still come up.
    Connect();
}

TEST_F(Session, TheLogSurvivesAnotherBusAndHoldsNoSecret) {
    Start();
    // A second bus in the same process comes and goes; the lines of the first must still reach the
    // log afterwards.
    CreateControlBus().reset();
    ASSERT_EQ(Login(), 0u);
    // The session is read from the platform while it exists, to be searched for in the log later.
    const std::string session = m_platform.Sessions().at(0);
    ASSERT_EQ(List(), 0u);
    Live(1);
    ASSERT_TRUE(Shows(PANE));
    m_bus->FreeQiv();
    // The digest of the password counts as a secret like the password itself.
    EXPECT_THAT(LogText(), AllOf(HasSubstr("Login Succeed."), Not(HasSubstr(session)), Not(HasSubstr(sim::PASSWORD)),
                                 Not(HasSubstr(sim::PasswordDigest(sim::PASSWORD)))));
}

TEST_F(Session, TheLogSaysWhatTheOperatorMet) {
    Start();
    m_platform.SetFault(sim::LOGIN, {.refuse = 0x1203, .times = 1});
    // The caller gets 67, while the log keeps the platform's own 0x1203.
    EXPECT_EQ(Login(), 67u);
    EXPECT_TRUE(Logs("ErrorCode In QivStack On Login is 0x1203"));
    ASSERT_EQ(Login(), 0u);
    ASSERT_EQ(List(), 0u);

    ReportStatus(sim::CameraId(1), 0x02);
    EXPECT_EQ(TryLive(1), 0x81u);
    EXPECT_TRUE(Logs("StartRealVideo End. Camera(" + sim::CameraId(1) + ") is OffLine"));

    const int32_t view = Live(2);
    // The refused camera opened no stream, so the first stream is the view's.
    const uint32_t stream = m_platform.Streams().at(0).id;
    // The platform names only its stream; the bus has to find the business it belongs to, and
    // reports and logs that one.
    m_platform.Send(sim::StreamShutdownReport({stream}));
    ASSERT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {view, 2}));
    EXPECT_TRUE(Logs(Format("Stream(%u) Of Business(%d) Shut Down By Platform On ProcShutDownStreams.", stream, view)));
}

TEST_F(Session, StopsWhileNotificationsPourIn) {
    Connect();
    // The thread is stopped and joined only when this object goes out of scope, after FreeQiv has
    // returned, so reports keep coming through the whole shut-down.
    const std::jthread reports([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            m_platform.Send(sim::DeviceStatusReport(sim::CameraId(1), 0x01));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // Without this wait the shut-down might be over before the first report arrives.
    ASSERT_TRUE(Hears(NOTIFY_TYPE_DEVICE_STATUS));
    EXPECT_EQ(m_bus->FreeQiv(), 0u);
}

TEST_F(Session, RefusalsOfALogin) {
    Start();
    IPI_LOGIN login = LoginRequest();
    login.szPassword[0] = '\0';
    EXPECT_EQ(m_bus->Login(&login), 0x20u);
    // The request is made afresh, so that each attempt has a single flaw: first the empty
    // password, then a size one byte short.
    login = LoginRequest();
    login.ulSize -= 1;
    EXPECT_EQ(m_bus->Login(&login), 0x20u);
    // Both were refused before a connection was opened.
    EXPECT_EQ(m_platform.LinksAccepted(), 0u);

    // Pairs of the platform's code and the one the caller gets: 0x1203 becomes 67, 0x1224 becomes
    // 81, and 0x120F is passed on as it is.
    for (const auto& [server, page] : {std::pair(0x1203u, 67u), {0x120F, 0x120F}, {0x1224, 81}}) {
        // The fault holds for one login only, so the login after the loop succeeds.
        m_platform.SetFault(sim::LOGIN, {.refuse = server, .times = 1});
        EXPECT_EQ(Login(), page);
    }
    // Refused logins leave no session that could be ended.
    EXPECT_EQ(m_bus->Logout(), 0x40u);
    EXPECT_EQ(Login(), 0u);
    EXPECT_EQ(Login(), 0x41u);
}

TEST_F(Session, CopiesOnlyTheAccessServersThatFit) {
    m_platform.Edit([](sim::State& state) { state.accessNodes = {{"a"}, {"b"}, {"c"}}; });
    Start();
    ACCESS_NODE_INFO nodes[3];
    std::memset(nodes, 'x', sizeof nodes);
    IPI_LOGIN login = LoginRequest();
    login.pAccessInfoBuf = nodes;
    // One byte short of three nodes, so only two whole ones fit.
    login.ulAccessInfoBufLen = sizeof nodes - 1;
    ASSERT_EQ(m_bus->Login(&login), 0u);
    EXPECT_EQ(+login.ulAccessInfoCount, 2u) << "what was stored";
    EXPECT_STREQ(nodes[1].AccessName, "b");
    for (const ACCESS_NODE_INFO& node : std::span(nodes, 2)) {
        EXPECT_THAT((std::array{node.AccessName[32], node.ZoneInfo[32], node.AccessIP[15], node.AccessDesc[256]}),
                    Each('\0'))
            << "each field ends in a zero, whatever the caller's buffer held";
    }
    // The third node must not be stored in part: its first byte is still the caller's.
    EXPECT_EQ(nodes[2].AccessName[0], 'x');
}

TEST_F(Session, ALostLinkIsReportedAndANewLoginWorks) {
    Connect();
    Live(1);
    m_platform.CutLinks();
    ASSERT_TRUE(Hears(NOTIFY_TYPE_ERROR, {0x600E, 0}));
    // A lost link does not end the session for the bus: the caller has to log out before a new
    // login is accepted.
    EXPECT_EQ(Login(), 0x41u);
    m_bus->Logout();
    // The logout also releases the decoder of the view whose link was cut.
    EXPECT_EQ(m_decoder.Instances(), 0u);
    ASSERT_EQ(Login(), 0u);
    // The new view gets another pane, so its pictures cannot be those of the lost session.
    Live(1, PANE + 1);
    EXPECT_TRUE(Shows(PANE + 1));
}

TEST_F(Session, SavingTheLimitKeepsWhatOthersWroteAndReportsFailure) {
    Connect();
    // Written behind the back of the running bus; saving the limit must keep this entry.
    Configure("[QualityOfService]\nQualityType=3\n");
    // With a limit by time the size does not count: the 7 is not saved, and the file says 1024.
    const IPI_SETCONFIGURATIONS byTime{.LocalRecordLimitType = 2, .LocalRecordMaxSecond = 600, .LocalRecordMaxSize = 7};
    ASSERT_EQ(m_bus->SetConfigurations(&byTime), 0u);
    EXPECT_THAT(FileContent(m_base / "conf/RAVO.ini"),
                AllOf(HasSubstr("QualityType=3"), HasSubstr("LocalRecordLimitType=2"),
                      HasSubstr("LocalRecordMaxSecond=600"), HasSubstr("LocalRecordMaxSize=1024")));

    const IPI_SETCONFIGURATIONS bySize{.LocalRecordLimitType = 3, .LocalRecordMaxSize = 7};
    {
        // No file can grow beyond ten bytes inside this block, so the save fails; the limit is
        // lifted again at its end.
        const CFileSizeLimit fullDisk(10);
        EXPECT_EQ(m_bus->SetConfigurations(&bySize), 6u);
    }
    const IPI_SETCONFIGURATIONS neither{.LocalRecordLimitType = 1, .LocalRecordMaxSecond = 5};
    EXPECT_EQ(m_bus->SetConfigurations(&neither), 0x20u);
    IPI_GETCONFIGURATIONS read{};
    ASSERT_EQ(m_bus->GetConfigurations(&read), 0u);
    // Neither the failed save nor the refused type may have changed what the bus uses: it is still
    // the limit by time from the first call.
    EXPECT_EQ(+read.LocalRecordLimitType, 2u);
    EXPECT_EQ(+read.LocalRecordMaxSecond, 600u);
}

TEST_F(Session, RefusesNotificationsThatAreShorterThanTheyClaim) {
    Connect();
    void* user = static_cast<CControlBus&>(*m_bus).AsUserData();
    for (const uint32_t type : {2, 4, 8, 9, 12, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006}) {
        // Both numbers are 1000 in a body of eight bytes, so a count or length read from either
        // one points far beyond its end.
        std::vector<uint32_t> body = {1000, 1000};
        UNIFY_CALLBACK_PARAM param{type, body.data(), 8};
        EXPECT_EQ(CControlBus::HandleUnifyCallBack(&param, user), 0x20u) << type;
        // The page must not be handed such a notification either.
        EXPECT_THAT(Notified(type), IsEmpty());
    }
}

TEST_F(Session, AConsumedNotificationEndsWithItsExitLineWhateverItsHandlerAnswers) {
    Connect();
    // The command 99 is unknown, so the handler answers 0x20. The caller gets that code, and the
    // exit line must be logged all the same.
    STREAM_REQUEST unknown{.lBusinessID = 1, .lCommand = 99};
    UNIFY_CALLBACK_PARAM param{NOTIFY_TYPE_STREAM_REQUEST, &unknown, sizeof unknown};
    EXPECT_EQ(CControlBus::HandleUnifyCallBack(&param, static_cast<CControlBus&>(*m_bus).AsUserData()), 0x20u);
    EXPECT_TRUE(Logs("Exit  CControlBus::HandleUnifyCallBack(),NotifyType:0x8006 successfully."));
}

TEST_F(Session, NotificationsOfAStoppingMiddlewareReachThePageButNotTheStack) {
    Connect();
    ASSERT_EQ(m_bus->FreeQiv(), 0u);
    // The pointer is still taken after the shut-down, because a notification may arrive that late.
    void* user = static_cast<CControlBus&>(*m_bus).AsUserData();
    uint32_t answer[2] = {0x1605, 0};
    UNIFY_CALLBACK_PARAM param{NOTIFY_TYPE_ASYNC_RESP, answer, sizeof answer};
    // An asynchronous answer only has to be handed to the page, which works without the stack. The
    // media progress below needs the stack and gets 0x2001.
    EXPECT_EQ(CControlBus::HandleUnifyCallBack(&param, user), 0u);
    EXPECT_THAT(Notified(NOTIFY_TYPE_ASYNC_RESP), SizeIs(1));
    MEDIA_PROGRESS_INFO progress{};
    param = {NOTIFY_TYPE_MEDIA_PROGRESS_RSP, &progress, sizeof progress};
    EXPECT_EQ(CControlBus::HandleUnifyCallBack(&param, user), 0x2001u);
}

using Devices = CBusTest;

TEST_F(Devices, ListsCheckTheirGroupAndBuffer) {
    const std::string group = sim::DeviceId(sim::DeviceType::Group, 1);
    Start();
    // Start and Login are used in place of Connect, so that no device is known yet.
    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(List(group), 0x82u);
    EXPECT_EQ(List(sim::ROOT_ID, 9), 0x20u);
    // Query type 6 works for a group that no list has named, whereas the same group got 0x82
    // above.
    ASSERT_EQ(List(group, 6), 0u);

    DEVICE_NODE_INFO one{};
    // There is room for a single node, which is less than the root holds.
    IPI_GETDEVICELIST small{.lQueryType = 3, .lSync = 1, .pDevListInfoBuf = &one, .ulDevListInfoBufLen = sizeof one};
    FillField(small.szGroupID, sim::ROOT_ID);
    EXPECT_EQ(m_bus->GetDeviceList(&small), 0x21u);
    // Nothing is copied when the list does not fit, not even the first node.
    EXPECT_STREQ(one.szDeviceID, "");
    EXPECT_EQ(List(sim::DeviceId(sim::DeviceType::Platform, 0)), 0u) << "the nodes are kept all the same";
}

TEST_F(Devices, RequestRecordsAreCheckedBeforeTheSessionAndReachNothingWhenRefused) {
    IPI_CONSOLEREGISTER console{.ulConsoleID = 7, .ulFlag = 1}, noFlag{.ulConsoleID = 7, .ulFlag = 3};
    IPI_SWITCHVIDEO cut{.ulSize = 12};
    IPI_DEVICEPARAMETERS allocated{.ulSize = 953};
    IPI_CAMERAMOTIONDETECT motion{.alarmStartBlocks = 7};
    IPI_GETSMSINFO sms;
    // The same eight calls are made in two stages. The first five must answer alike in both, as
    // they need no session or are refused for their arguments; the last three show the stage, 2
    // before the start and 0x40 before the login.
    const auto codes = [&] {
        return std::vector{m_bus->PlayAlarm(),
                           m_bus->ConsoleRegister(&noFlag),
                           m_bus->SwitchVideo(&cut),
                           m_bus->GetDeviceParameters(&allocated),
                           m_bus->GetSMSInfo(nullptr),
                           m_bus->ConsoleRegister(&console),
                           m_bus->GetCameraMotionDetectParamters(&motion),
                           m_bus->GetSMSInfo(&sms)};
    };
    EXPECT_THAT(codes(), ElementsAre(0, 0x20, 0x20, 0x20, 0x20, 2, 2, 2));
    Start();
    EXPECT_THAT(codes(), ElementsAre(0, 0x20, 0x20, 0x20, 0x20, 0x40, 0x40, 0x40));
    // A refused call leaves the caller's record as it was.
    EXPECT_EQ(motion.alarmStartBlocks, 7);

    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(m_bus->ConsoleRegister(&noFlag), 0x20u);
    EXPECT_EQ(m_bus->ConsoleRegister(&console), 0u);
    EXPECT_TRUE(Receives(sim::REGISTER_CONSOLE));
    // The refused registration was sent first, so it would have been counted by the time the good
    // one arrived.
    EXPECT_EQ(m_platform.Count(sim::REGISTER_CONSOLE), 1u);
}

TEST_F(Devices, TheFirstRecordGetsTheParentThatTheLatestListGave) {
    Connect();
    const std::string group = sim::DeviceId(sim::DeviceType::Group, 1);
    ASSERT_EQ(List(group), 0u);
    EXPECT_EQ(m_listed.at(0).szParentID, sim::DeviceId(sim::DeviceType::Platform, 0));

    // The group moves on the platform while the bus still holds the old parent.
    m_platform.Edit([&](sim::State& state) { state.FindNode(group)->parent = sim::ROOT_ID; });
    // Only this list tells the bus of the move; the group's own list after it must show the new
    // parent.
    ASSERT_EQ(List(), 0u);
    ASSERT_EQ(List(group), 0u);
    EXPECT_EQ(m_listed.at(0).szParentID, std::string(sim::ROOT_ID));
}

TEST_F(Devices, LookupsAndRequestsSayWhatTheyFound) {
    m_platform.Edit([](sim::State& state) { state.manualRecords.push_back({.camera = "unknown"}); });
    Connect();
    IPI_STARTREALVIDEO fed = LiveRequest(1);
    fed.ulPlayType = PLAY_TYPE_CALLBACK_VIDEO;
    ASSERT_EQ(m_bus->StartRealVideo(&fed), 0u);
    EXPECT_EQ(m_bus->StopRealVideo(fed.lBusinessID), 0u);
    char info[sizeof(BUSINESS_INFO)];
    EXPECT_EQ(m_bus->GetBusinessInfoByID(4321, info, sizeof info), 0x200u);
    const IPI_SETCONFIGURATIONS neither{.LocalRecordLimitType = 1};
    EXPECT_EQ(m_bus->SetConfigurations(&neither), 0x20u);
    const IPI_CONSOLEREGISTER console{.ulConsoleID = 7, .ulFlag = 2};
    EXPECT_EQ(m_bus->ConsoleRegister(&console), 0u);
    // Numbers instead of bytes give the buffer the alignment the list needs.
    std::vector<uint32_t> records(256);
    EXPECT_EQ(m_bus->QueryManualRecord(reinterpret_cast<RAVO_RECORD_STATUS_LIST*>(records.data()),
                                       records.size() * sizeof records[0]),
              0u);

    const std::pair<const char*, std::string> lines[] = {
        {"INFO", Format("Device(%s) isn't Exist On Get DeviceInfo.", sim::CameraId(1).c_str())},
        {"WARNING", "BusinessType(0x05) UnKnown On Stop SubBusiness."},
        {"WARNING", "BusinessID(4321) isn't Exist On Get Business."},
        {"INFO", "Leave CControlBus::SetConfigurations , SetConfigurations Succeed!"},
        {"INFO", "ConsoleRegister Start. ConsoleID is 7, Flag is 2."},
        {"WARNING", "Camera(unknown) isn't Exist On QueryManualRecord."},
    };
    // The table follows the order of the calls above, so once the last line is in the log the
    // others are too.
    ASSERT_TRUE(Logs(lines[std::size(lines) - 1].second));
    for (const auto& [level, text] : lines) EXPECT_EQ(LevelOf(text), level) << text;
}

TEST_F(Devices, StatusReportsDecideWhatCanBePlayed) {
    Connect();
    const std::string camera = sim::CameraId(1);
    EXPECT_EQ(TryLive(1), 0u);
    ReportStatus(camera, 0x02);
    EXPECT_EQ(TryLive(1), 0x81u);
    // The attempt on the offline camera was refused without asking the platform.
    EXPECT_EQ(m_platform.Count(sim::START_LIVE), 1u);
    ReportStatus(camera, 0x01);
    EXPECT_EQ(TryLive(1), 0u);
    EXPECT_EQ(m_platform.Count(sim::GET_PARAMETERS), 2u);

    // A later answer that names the cameras at its top level must not hide them from a deletion.
    m_platform.Edit([](sim::State& state) {
        for (sim::Node& node : state.nodes) node.parent = sim::ROOT_ID;
    });
    ASSERT_EQ(List(), 0u);
    // Status 0x30 reports a deletion, after which the camera is as unknown as before any list:
    // 0x84, not the 0x81 of an offline one.
    ReportStatus(sim::CameraId(2), 0x30);
    EXPECT_EQ(TryLive(2), 0x84u);
    // Camera 1 was first listed under this platform and then at the top level. Deleting the
    // platform must still take it along.
    ReportStatus(sim::DeviceId(sim::DeviceType::Platform, 0), 0x30);
    EXPECT_EQ(TryLive(1), 0x84u);
}

TEST_F(Devices, ADeletedCameraTakesItsListedPartsWithIt) {
    Connect();
    ASSERT_EQ(List(sim::CameraId(1), 5), 0u);
    ASSERT_THAT(m_listed, SizeIs(Gt(1))) << "the camera and its parts";
    const std::string part = m_listed.back().szDeviceID;
    // The part is known but has no list of its own. After the deletion below the answer turns to
    // 0x82, that of an unknown ID.
    EXPECT_EQ(List(part), 0x85u);
    ReportStatus(sim::CameraId(1), 0x30);
    EXPECT_EQ(List(part), 0x82u);
}

TEST_F(Devices, ANewSessionLearnsWhatChangedMeanwhile) {
    const std::string camera = sim::CameraId(1);
    Connect();
    ASSERT_EQ(m_bus->StartManualRecord(camera.c_str(), 60), 0u);
    ReportStatus(camera, 0x02);
    ASSERT_EQ(m_bus->Logout(), 0u);
    // The camera comes back while nobody is logged in, so no report tells the bus.
    m_platform.Edit([&](sim::State& state) { state.FindNode(camera)->status = sim::ONLINE; });

    ASSERT_EQ(Login(), 0u);
    ASSERT_EQ(List(), 0u);
    EXPECT_EQ(TryLive(1), 0u);
    // The recording of the old session is forgotten as well, so there is nothing to stop.
    EXPECT_EQ(m_bus->StopManualRecord(camera.c_str()), 0x87u);
}

TEST_F(Devices, AListThatArrivesDuringAnotherRequestHoldsNothingUp) {
    Start();
    ASSERT_EQ(Login(), 0u);
    m_platform.SetFault(sim::GET_DEVICE_LIST, {.hold = true});
    m_platform.SetFault(sim::GET_SMS_INFO, {.hold = true});
    // lSync stays 0, so the call returns at once although the platform is holding the answer back.
    IPI_GETDEVICELIST list{.lQueryType = 3};
    FillField(list.szGroupID, sim::ROOT_ID);
    ASSERT_EQ(m_bus->GetDeviceList(&list), 0u);

    IPI_GETSMSINFO sms{};
    // This request blocks until it is answered, so it needs a thread of its own.
    auto answered = std::async(std::launch::async, [&] { return m_bus->GetSMSInfo(&sms); });
    // Once the platform has the request, releasing the answers lets the list arrive while the
    // other call is still waiting.
    ASSERT_TRUE(Receives(sim::GET_SMS_INFO));
    m_platform.ReleaseAnswers();
    EXPECT_EQ(answered.get(), 0u);
    EXPECT_TRUE(Hears(NOTIFY_TYPE_DEVICE_LIST, {0, 6}));
    // The list was not merely reported but also taken in: its camera can be played.
    EXPECT_EQ(TryLive(4), 0u);
}
