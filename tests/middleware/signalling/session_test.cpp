/*
 * Drives one access stack over loopback against a simulated platform and checks what reaches the
 * wire, what the calls return, which notifications come and what is logged. A test usually sets
 * faults on the platform, logs in, makes requests and then takes the notifications; Sent and Take
 * wait for the message or notification they name. Where other intervals are needed, Restart sets
 * them before the login. Results met throughout are 0 for success, 0x6005 for an answer that did
 * not come in time and 0x6007 for no session. The loss of a link is told separately, as an error
 * notification.
 */
#include <netdb.h>
#include <unistd.h>

#include "middleware/runtime/log.h"
#include "tests/middleware/signalling/fixture.h"
#include "tests/support/files.h"
#include "tests/support/ticks.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

using Session = CStackTest;

// The code 0x600E with its lowest byte first, then four zero bytes. The log writes the same code
// in decimal, as 24590.
const Bytes LINK_LOST = Hex("0E 60 00 00 00 00 00 00");
/// A wait that only a lost link or an answer can end before the test's own limit does.
constexpr SIGNALLING_INTERVALS PATIENT{.answerWait = 1h};

/// What a login over loopback tells the server about us: the first address of this computer's name, unless that
/// is a loopback address too, as it often is; then the link's own, 127.0.0.1. A name that does not resolve gives
/// 0.0.0.0, as in a fresh root whose hosts file does not know the machine.
Bytes AnnouncedAddress() {
    // One byte is held back from gethostname, so that a name cut to fit still ends in a zero.
    char name[256] = {};
    // Only IPv4 is asked for, which is what makes the cast of ai_addr to sockaddr_in below valid.
    const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* pFound = nullptr;
    Bytes address = Hex("00 00 00 00");
    if (gethostname(name, sizeof name - 1) == 0 && getaddrinfo(name, nullptr, &wanted, &pFound) == 0) {
        const auto* bytes =
            reinterpret_cast<const uint8_t*>(&reinterpret_cast<sockaddr_in*>(pFound->ai_addr)->sin_addr);
        // sin_addr is in network order, so bytes[0] is the first number of the address. The bytes
        // are copied here because freeaddrinfo takes away the memory they lie in.
        address = bytes[0] == 127 ? Hex("7F 00 00 01") : Bytes(bytes, bytes + 4);
        freeaddrinfo(pFound);
    }
    return address;
}

TEST_F(Session, LoginSendsTheDigestThenAHeartbeatAndLogsNoSecret) {
    const CTempDir folder;
    SetLogPath((folder / "ravo.log").string());
    SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(StartLogModule());
    // The digest makes "abc" the password that the platform accepts. The fixed time comes back
    // below in the server time notification, lowest byte first: 0x01020304 as 04 03 02 01.
    m_platform.Edit([](sim::State& state) {
        state.accounts[sim::USER].digest = sim::PasswordDigest("abc");
        state.fixedTime = 0x01020304;
    });

    ASSERT_EQ(Login("abc"), 0u);
    // The digest of "abc" is spelled out rather than taken from sim::PasswordDigest, so the wire
    // is checked against a fixed value.
    const std::string digest = "900150983cd24fb0d6963f7d28e17f72";
    const Bytes login = Sent(sim::LOGIN);
    // In the header, 00 11 is the request type 0x1100 and 8D 00 the length, both lowest byte
    // first. The length covers the header too: 0x8D is 141, the 137 bytes before the address and
    // its 4.
    EXPECT_EQ(Slice(login, 0, 8), Hex("00 01 00 11 01 00 8D 00"));
    EXPECT_EQ(Slice(login, 38, 64), CWriter().Text(digest, 64).Take());
    EXPECT_EQ(Slice(login, 132, 5), Hex("01 00 01 00 04"));
    EXPECT_EQ(Slice(login, 137), AnnouncedAddress());
    // The length here is 0D 00, which is 13: eight bytes of header and five more. The type, 02 00,
    // is the 0x0002 that the log shows for a heartbeat.
    EXPECT_EQ(Sent(sim::HEARTBEAT), Hex("00 01 02 00 00 00 0D 00 00 11 00 01 01"));
    EXPECT_EQ(Take(NOTIFY_TYPE_SERVER_TIME), Hex("04 03 02 01"));
    EXPECT_THAT(m_platform.Sessions(), testing::ElementsAre(m_login.szSessionID));
    // A second login is turned away without harm to the first: the requests below still go through
    // on its session.
    EXPECT_EQ(Login("abc"), 0x1205u);

    const IPI_CHANGEUSERPASSWD change{
        .szUserName = "operator", .szDomain = "demo", .szOldPassword = "abc", .szNewPassword = "swordfish"};
    EXPECT_EQ(m_stack->ChangeUserPassWD(change), 0u);
    // The first change has made "abc" the wrong old password, so the same request is refused the
    // second time.
    EXPECT_EQ(m_stack->ChangeUserPassWD(change), 0x137u);
    EXPECT_EQ(m_stack->DeviceControl(With(&DEVICE_CONTROL_INFO::szDeviceID, PTZ)), 0u);
    EXPECT_EQ(m_stack->LogOut(), 0u);
    EXPECT_EQ(Login("swordfish"), 0u);

    StopLogModule();
    const std::string log = FileContent(folder / "ravo.log");
    // This line has to be there, or an empty log would pass the search for secrets that follows.
    EXPECT_THAT(log, HasSubstr("Login End.Reslut is 0x0000."));
    for (const std::string& secret : {digest, std::string("swordfish"), std::string("SESSION0")}) {
        EXPECT_THAT(log, Not(HasSubstr(secret)));
    }
}

TEST_F(Session, LoginAnswerMayComeByteByByteAndListsOnlyWholeAccessNodes) {
    const std::string fullName(32, 'N');
    // An entry takes 335 bytes on the wire: 32 + 32 + 15 + 256. The list holds one entry of zeros
    // and one filled in, 670 bytes, hence two nodes. With one byte more, 671 is no multiple of 335
    // and no node is listed, though the login still succeeds.
    for (const auto& [extra, nodes] : {std::pair{0u, 2u}, {1u, 0u}}) {
        CWriter list;
        list.Zeros(335).Text(fullName).Text("zone", 32).Text("192.168.100.200").Text("far", 256).Zeros(extra);
        // An answer repeats the number of its request with the bit 0x8000 set, which leaves 15
        // bits for the number itself.
        const auto answer = [area = sim::Tlv(0x800C, list)](const sim::Message& request, Bytes) {
            return sim::MakeMessage(0x1101, request.number | 0x8000, std::string(20, 'S'), area);
        };
        m_platform.SetFault(sim::LOGIN, {.rewrite = answer, .split = 1});
        ASSERT_EQ(Login(), 0u);
        // The + makes a plain value of the member, since EXPECT_EQ takes its arguments by
        // reference.
        EXPECT_EQ(+m_login.ulAccessNodeNum, nodes);
        // A node is 339 bytes in memory, four more than on the wire. That is room for one more
        // byte in each of its four texts, such as the zero after a name of the full 32 characters.
        EXPECT_EQ(+m_login.ulAccessNodeLen, nodes * 339);
        m_stack->LogOut();
    }
    // These are still the entries of the first round: the second one listed none and left the
    // array as it was.
    EXPECT_EQ(m_accessNodes[1].AccessName, fullName);
    EXPECT_STREQ(m_accessNodes[1].AccessIP, "192.168.100.200");
    EXPECT_STREQ(m_accessNodes[1].AccessDesc, "far");
}

// Counts overlapping matches too, because the search goes on one character after the last match:
// "aa" is found twice in "aaa".
size_t Occurrences(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(Session, FailedLoginsLeaveItLoggedOutOnOneConnection) {
    // The log is begun before Restart, because the first line looked for below is written while
    // the stack starts.
    CRunLog runLog;
    Restart();
    // The platform's own code 0x1202 is passed on as it is. A refusal that carries the code 0 must
    // not be taken for a success, and an answer cut short cannot be used; both end as 0x6001.
    const std::pair<sim::Fault, uint32_t> cases[] = {
        {{.refuse = 0x1202}, 0x1202}, {{.refuse = 0}, 0x6001}, {{.truncate = 27}, 0x6001}};
    for (const auto& [fault, result] : cases) {
        m_platform.SetFault(sim::LOGIN, fault);
        EXPECT_EQ(Login(), result);
        EXPECT_EQ(Ping(), 0x6007u);
    }
    m_platform.SetFault(sim::LOGIN, {});
    EXPECT_EQ(Login(), 0u);
    // Four logins, three of them failed, have shared one connection: a failed login does not close
    // it.
    EXPECT_EQ(m_platform.LinksAccepted(), 1u);

    const std::string log = runLog.Read();
    EXPECT_THAT(log, LogLine("INFO", "access_stack_session.cpp", "CKroAccessStack::InitSignalAccessStack() Success!"));
    EXPECT_THAT(log, LogLine("ERROR", "access_packet_session.cpp", "Standard Error Resp of Login. TransNum is 0x"));
    EXPECT_THAT(log, testing::ContainsRegex("RequestMsgType is 0x1100. ErrCode is 0x1202."));
    EXPECT_THAT(log, HasSubstr("Login End.Reslut is 0x1202."));
    EXPECT_EQ(Occurrences(log, "Connect To Server(127.0.0.1:"), 1u) << "only the login that connected says so";
    // The packets of a login that succeeds go back once its first heartbeat has gone out.
    const size_t heartBeat = log.find("Send Message. MsgType: 0x0002", log.rfind("Login Start."));
    // rfind skips the failed logins. The stretch runs from the heartbeat of the last login to that
    // login's end line, so packets given back before or after it are not counted.
    const std::string_view afterHeartBeat =
        std::string_view(log).substr(heartBeat, log.find("Login End.Reslut is 0x0000.", heartBeat) - heartBeat);
    EXPECT_GE(Occurrences(afterHeartBeat, "SetPacketIdle Start."), 2u) << "the heartbeat's packet and the login's";
    // A refused request's lines name the request's own place, not the helper that sent it.
    EXPECT_THAT(log, testing::ContainsRegex("access_stack_requests.cpp:[0-9]+[|][^]]*[]] +QueryUserPTZAuth End. Has "
                                            "Not Logined."));
}

TEST_F(Session, CredentialsGoToTheServerThatTheLoginNames) {
    sim::CPlatform other;
    other.Edit([](sim::State& state) {
        state.versionResult = 2;
        state.versionLink = std::string(300, 'l');
        for (int i = 0; i < 150; ++i) state.versionMessage += "中";  // two bytes each in GBK
    });
    // No login has been made yet, so this check opens a connection of its own to the server in the
    // record.
    CHECK_VERSION_INFO version{.szServerIP = "127.0.0.1", .usServerPort = other.Port(), .szVersion = "1.0"};
    ASSERT_EQ(m_stack->CheckNewVersion(version), 0u);
    EXPECT_EQ(version.szLink, std::string(255, 'l'));
    // The 150 characters make 300 bytes in GBK. Of 255 bytes of room, which is what the link above
    // filled, 127 whole characters take 254.
    EXPECT_EQ(std::string(version.szMessage).size(), 254u) << "a character is never cut in two";

    EXPECT_EQ(Login(), 0u);
    // The stack has just spoken with the other server, yet the password goes to the one that the
    // login names.
    EXPECT_EQ(other.Count(sim::LOGIN), 0u);

    // A session's connection is never given up for a version check.
    EXPECT_EQ(m_stack->CheckNewVersion(version), 0u);
    EXPECT_EQ(m_platform.Count(sim::CHECK_VERSION), 1u);
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ERROR), 0u);

    // Nor is any other open connection: a failed login's is asked, whatever server the record names.
    m_stack->LogOut();
    EXPECT_NE(Login("wrong"), 0u);
    EXPECT_EQ(m_stack->CheckNewVersion(version), 0u);
    EXPECT_EQ(m_platform.Count(sim::CHECK_VERSION), 2u);
    // This is still the check made before the first login; the two later ones went over
    // connections that were already open.
    EXPECT_EQ(other.Count(sim::CHECK_VERSION), 1u);

    m_stack->LogOut();
    EXPECT_EQ(Login(sim::PASSWORD, 1), 0x600Du);
}

TEST_F(Session, EachStepOfTheSessionWritesItsLines) {
    // With a period of one scale the console's registration is soon renewed, which brings the
    // second notification below and the onTrigger line in the log.
    Restart({.ulConsoleRegisterScales = 1});
    CRunLog runLog;
    EXPECT_EQ(m_stack->ChangeUserPassWD({}), 0x6007u);
    CHECK_VERSION_INFO version{.szServerIP = "127.0.0.1", .usServerPort = 1};
    EXPECT_EQ(m_stack->CheckNewVersion(version), 0x600Du);
    ASSERT_EQ(Login(), 0u);
    m_platform.Send(sim::DeviceStatusReport(CAMERA, 0x22));
    // Waiting for the notification makes sure that the report has been parsed before the log is
    // read.
    Take(NOTIFY_TYPE_DEVICE_STATUS);
    EXPECT_EQ(m_stack->ConsoleRegister({.ulConsoleID = 7, .ulFlag = CONSOLE_FLAG_REGISTER}), 0u);
    for (int i = 0; i < 2; ++i) Take(NOTIFY_TYPE_ASYNC_RESP);  // the second is a renewal's
    EXPECT_EQ(m_stack->AsyncResp({.ReqNo = 1, .ReqType = 0x1331}), 0u);
    EXPECT_EQ(m_stack->LogOut(), 0u);

    const std::string log = runLog.Read();
    // Each line is looked for on its own, with its file and level; the order of the table is not
    // checked against the log.
    const std::tuple<const char*, const char*> lines[] = {
        {"access_stack_requests.cpp", "CKroAccessStack::ChangeUserPassWD() End,The Result:0x6007"},
        {"access_stack_session.cpp", "CKroAccessStack::CheckNewVersion() End,The Result:0x600d"},
        {"access_packet_session.cpp", "Enter CKroAccessPacket::CreateLoginPacket()"},
        {"access_packet_session.cpp", "Leave CKroAccessPacket::CreateLoginPacket()"},
        {"access_packet_session.cpp", "Leave CKroAccessPacket::ParseLoginResp()"},
        {"access_packet_session.cpp", "Leave CKroAccessPacket::CreateHeartBeatPacket()"},
        {"access_packet_session.cpp", "Leave CKroAccessPacket::ParseHeartBeatPacket()"},
        {"access_packet_devices.cpp", "Leave CKroAccessPacket::ParseDeviceStatusPacket()"},
        {"access_packet_ptz.cpp", "CreateConsoleRegisterPacket End. ConsoleID is 7. Flag is 1."},
        {"access_packet_session.cpp", "CreateErrorRespPacket End. ReqType = 0x1331. RespCode = 0x0000."},
        {"access_packet_session.cpp", "Leave CKroAccessPacket::CreateLogOutPacket()"},
        {"tcp_conn_task.cpp", "CTcpConnTask::handle_recv End."},
        {"tcp_conn_task.cpp", "CTcpConnTask::RecvData Start."},
        {"tcp_conn_task.cpp", "CTcpConnTask::NotifyData Start."},
        {"tcp_conn_task.cpp", "CTcpConnTask::NotifyData End."},
        {"tcp_conn_task.cpp", "CTcpConnTask::ClearEvents End."},
    };
    for (const auto& [file, text] : lines) EXPECT_THAT(log, LogLine("INFO", file, text));
    // The renewal says which tick it runs on, not its period.
    EXPECT_THAT(log, testing::ContainsRegex("onTrigger Start. pArg is 0x[0-9a-f]+. Scales is [0-9]{4,}. Style is 1."));
}

TEST_F(Session, ALoginWhoseLinkDropsAtOnceOpensNoSessionOnTheDeadLink) {
    // Whether the loss or the answer is handled first varies; either way nothing stays logged in.
    for (int i = 0; i < 200; ++i) {
        // The fault is used up by one login, so each round sets it anew.
        m_platform.SetFault(sim::LOGIN, {.cut = true, .times = 1});
        const uint32_t result = Login();
        // 0 means that the answer was handled before the loss, 0x6006 that the loss came first.
        // The checks that follow hold for both.
        ASSERT_TRUE(result == 0 || result == 0x6006u) << std::hex << result;
        ASSERT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);
        ASSERT_EQ(Ping(), 0x6007u);
    }
}

TEST_F(Session, ANewSessionCountsItsHeartbeatsAfresh) {
    // The last session had four heartbeats unanswered when it logged out; the next one is not lost for them.
    Restart({.ulHeartBeatScales = 25});
    // The first session uses up all four drops, so the heartbeats of the second one are answered.
    m_platform.SetFault(sim::HEARTBEAT, {.drop = true, .times = 4});
    ASSERT_EQ(Login(), 0u);
    Sent(sim::HEARTBEAT, 4);
    ASSERT_EQ(m_stack->LogOut(), 0u);
    ASSERT_EQ(Login(), 0u);
    // Sent counts across both sessions: six are the four of the first and two of the second. Had
    // the old count been kept, the new session would start at four unanswered, the number at which
    // the link is given up.
    Sent(sim::HEARTBEAT, 6);
    EXPECT_EQ(Ping(), 0u);
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ERROR), 0u);
}

TEST_F(Session, LoginIsRolledBackWhenNoHeartbeatCanBeScheduled) {
    // With the timer stopped, the login itself is accepted by the platform but its heartbeat
    // cannot be set going.
    m_timer.exit();
    EXPECT_EQ(Login(), 0x6001u);
    EXPECT_EQ(Ping(), 0x6007u);
    // The platform already holds a session at that point, so undoing the login takes a log-out on
    // the wire as well. This waits for it to arrive.
    Sent(sim::LOGOUT);
}

// The log line looked for at the end shows the link's code -5 as an unsigned number: 4294967296 -
// 5 = 4294967291.
TEST_F(Session, LostLinkIsReportedOnceAndLeavesNothingToTheNextConnection) {
    CRunLog runLog;
    ASSERT_EQ(Login(), 0u);
    // Five bytes of an eight-byte header are left over when the link is cut. If they were kept for
    // the next connection, the answer to the next login would be read from the wrong place.
    m_platform.Send(Hex("00 01 03 00 00"));
    m_platform.CutLinks();
    EXPECT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);
    EXPECT_EQ(Ping(), 0x6007u);

    ASSERT_EQ(Login(), 0u);
    // The length field says 7 where the header alone takes 8, so there is no telling where the
    // next message begins, and the link is given up.
    m_platform.Send(Hex("00 01 03 00 00 00 07 00"));  // shorter than its own header
    EXPECT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);

    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ERROR), 0u);
    // The link's own code for a broken connection is in the log; the notification says 0x600E.
    EXPECT_THAT(runLog.Read(), HasSubstr("CKroAccessStack::ReportError() StartError Code:4294967291!"));
}

TEST_F(Session, LogOutIsNoLossEvenIfTheServerHangsUpFirst) {
    // The cut has no limit of times and so holds for each log-out. The platform may hang up before
    // the stack has closed its own end, and that must not raise an error notification.
    m_platform.SetFault(sim::LOGOUT, {.cut = true});
    for (int i = 0; i < 1000; ++i) {  // the server seldom wins this race
        ASSERT_EQ(Login(), 0u);
        Ping();
        ASSERT_EQ(m_stack->LogOut(), 0u);
    }
    EXPECT_EQ(m_stack->LogOut(), 0x6007u);
    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ERROR), 0u);
}

TEST_F(Session, LogOutRacingALostLinkReportsItAtMostOnce) {
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Login(), 0u);
        // The loop takes no error notification, so they pile up from round to round and the bound
        // is set from here: with three before the round, three or four may be there after it.
        const size_t before = Untaken(NOTIFY_TYPE_ERROR);
        m_stack->ConsoleRegister({.ulFlag = CONSOLE_FLAG_REGISTER});
        m_platform.CutLinks();
        // The result is left open, since the loss may have ended the session before the log-out
        // gets to it.
        m_stack->LogOut();
        ASSERT_EQ(Login(), 0u);
        EXPECT_LE(Untaken(NOTIFY_TYPE_ERROR), before + 1);
        m_stack->LogOut();
    }
}

TEST_F(Session, ALostLinkLeavesWaitingRequestsToTheirOwnTime) {
    Restart({.answerWait = 2s, .ulAsyncCheckScales = 1});
    ASSERT_EQ(Login(), 0u);
    // The answer to the list is held back, and the request after it is dropped together with the
    // link. Neither can be answered, so both end only when their two seconds are up.
    m_platform.SetFault(sim::GET_DEVICE_LIST, {.hold = true});
    EXPECT_EQ(ListDevices(false), 0u);
    m_platform.SetFault(sim::QUERY_PTZ_LEVEL, {.drop = true, .cut = true});
    // The request blocks its caller, so it runs on a thread of its own while this one waits for
    // the loss and then looks whether the request is still waiting.
    auto waiting = std::async(std::launch::async, [&] { return Ping(); });
    EXPECT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);
    EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout) << "woken by the loss";
    EXPECT_EQ(waiting.get(), 0x6005u);
    // The list that was asked for is told of when its time is up, as it would be on a link that stayed.
    EXPECT_EQ(Take(NOTIFY_TYPE_DEVICE_LIST), CWriter().Le32(0x6005).Zeros(6).Take());
}

TEST_F(Session, ServerThatStopsReadingIsALostLink) {
    Restart({.answerWait = 2s});
    ASSERT_EQ(Login(), 0u);
    {
        std::promise<void> resume;  // broken at the end of the block, which ends the wait
        // A shared future can be copied along with the handler and waited on more than once.
        // wait() simply returns when the promise is destroyed, where get() would throw.
        RewriteAnswer(sim::SET_BOOKMARK, [resumed = resume.get_future().share()](const sim::Message&) {
            resumed.wait();
            return Bytes();
        });
        // A bookmark does not wait for its answer, so the calls succeed until the buffers between
        // the two ends are full and a send fails with 0x6003.
        uint32_t result = 0;
        while (result == 0) result = m_stack->SetBookMark({});
        EXPECT_EQ(result, 0x6003u);
        EXPECT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);
    }
    // The block above has let the platform's handler go. What the stalled link left behind must
    // not show up as a loss in the new session.
    Restart();
    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ERROR), 0u);
}

TEST_F(Session, ARequestThatCannotBeSentSaysSoAndEndsAsItsKindDoes) {
    // One kind of request, made on a link that takes no more data, with the lines it must then
    // write. The kinds differ in whether a failed send still logs the end line, and the table pins
    // that down for each.
    struct CASE {
        const char* name;
        std::function<uint32_t()> call;
        const char* file;
        const char* sendFailed;  ///< nullptr: the house form
        const char* end;         ///< its end line with 0x6003
        // False means that the end line must not be in the log, not merely that it may be absent.
        bool bEndLine;
        // The outcome is told by a device list notification, so the requests made must also be
        // seen to run out of time.
        bool bNotified = false;
    };
    // The calls that need a record build it anew each time, as a case repeats its call until a
    // send fails.
    const CASE cases[] = {
        {"waited device list", [this] { return ListDevices(true); }, "access_stack_requests.cpp",
         "CKroAccessStack::GetDeviceListByGroupID()Sync Send Failed!(0X4004)",
         "CKroAccessStack::GetDeviceListByGroupID() End,The Result:0x6003", false},
        {"notified device list", [this] { return ListDevices(false); }, "access_stack_requests.cpp",
         "CKroAccessStack::GetDeviceListByGroupID()Send Failed!(0X4004)",
         "CKroAccessStack::GetDeviceListByGroupID() End,The Result:0x6003", false, true},
        {"parameters",
         [this] {
             auto parameters = With(&IPI_DEVICEPARAMETERS::szDeviceID, CAMERA);
             return m_stack->GetDeviceParamter(parameters);
         },
         "access_stack_requests.cpp", nullptr, "CKroAccessStack::GetDeviceParamter() EndThe Result is0x6003", false},
        {"SMS address",
         [this] {
             IPI_GETSMSINFO sms{};
             return m_stack->GetSMSInfo(sms);
         },
         "access_stack_requests.cpp", "CKroAccessStack::GetSMSInfo(),Send Failed!",
         "CKroAccessStack::GetSMSInfo() End,The Result:0x6003", false},
        {"lock",
         [this] {
             auto lock = With(&PTZ_DEVICE_LOCK_INFO::szDeviceID, PTZ);
             return m_stack->LockPTZDevice(lock);
         },
         "access_stack_requests.cpp", "CKroAccessStack::LockPTZDevice(),Send Failed!",
         "CKroAccessStack::LockPTZDevice() End,The Result:0x6003", false},
        {"restart", [this] { return m_stack->RestartDevice(CAMERA); }, "access_stack_requests.cpp", nullptr,
         "CKroAccessStack::RestartDevice() EndThe Result is0x6003", true},
        {"live channel",
         [this] {
             auto live = With(&REAL_VIDEO_CHANNEL_INFO::szCameraID, CAMERA);
             return m_stack->StartRealVideoChannel(live);
         },
         "media_stack.cpp", "CKroMediaStack::StartRealVideoChannel(),Send Failed!(0X4004)",
         "CKroMediaStack::StartRealVideoChannel() End,The Result:0x6003", false},
    };
    for (const CASE& test : cases) {
        SCOPED_TRACE(test.name);
        Restart({.answerWait = 1s, .ulAsyncCheckScales = 1});
        ASSERT_EQ(Login(), 0u);
        // Begun after the login, so that the lines found in it belong to this case alone.
        CRunLog runLog;
        std::promise<void> resume;  // broken at the end of the case, which lets the platform read again
        // The platform lives on through all the cases and its counts go on rising, so each case
        // measures from its own start.
        const size_t bookmarks = m_platform.Count(sim::SET_BOOKMARK);
        RewriteAnswer(sim::SET_BOOKMARK, [resumed = resume.get_future().share()](const sim::Message&) {
            resumed.wait();
            return Bytes();
        });
        // Bookmarks fill the link while the request is asked again and again, until one of its sends fails. The
        // platform reads none of them but the first, or the test would never end.
        const auto stalled = [&] { return m_platform.Count(sim::SET_BOOKMARK) <= bookmarks + 1; };
        auto filling = std::async(std::launch::async, [&] {
            while (stalled() && m_stack->SetBookMark({}) == 0) {
            }
        });
        // From here on the platform is held in the answer to the first bookmark and reads nothing
        // more. Before that, it could still take and answer the request under test.
        ASSERT_TRUE(Eventually([&] { return m_platform.Count(sim::SET_BOOKMARK) > bookmarks; }));
        size_t sent = 0;
        // 0 and 0x6005 both mean that the request went out; 0x6005 comes from the kinds that wait
        // for an answer. Any other result ends the loop and has to be 0x6003.
        uint32_t result = 0;
        while (stalled() && ((result = test.call()) == 0 || result == 0x6005)) sent += result == 0;
        // The filling ends by itself, since SetBookMark fails too once the link is lost.
        filling.get();
        ASSERT_TRUE(stalled()) << "the platform read on";
        EXPECT_EQ(result, 0x6003u);
        EXPECT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);  // so that nothing the platform still answers is read
        // A fresh promise takes the place of the old one, whose destruction ends the platform's
        // wait.
        resume = {};
        ASSERT_TRUE(Eventually([&] { return m_platform.Links() == 0; }));  // nor does the next case meet its fault

        const std::string log = runLog.Read();
        if (test.sendFailed) {
            EXPECT_THAT(log, LogLine("ERROR", test.file, test.sendFailed));
        }
        const testing::Matcher<std::string> end = LogLine("INFO", test.file, test.end);
        EXPECT_THAT(log, test.bEndLine ? end : Not(HasSubstr(test.end)));
        // One told of later has its time run out as if it had gone, the one that failed too.
        if (!test.bNotified) continue;
        // sent counts the requests that returned 0, and the loop includes sent itself for the one
        // that failed: with three gone out and a fourth failed, four notifications are due.
        for (size_t i = 0; i <= sent; ++i) {
            ASSERT_EQ(Take(NOTIFY_TYPE_DEVICE_LIST), CWriter().Le32(0x6005).Zeros(6).Take()) << i;
        }
    }
}

TEST_F(Session, TheLogTellsOfUnansweredRequestsLateAnswersAndALostLink) {
    CRunLog runLog;
    Restart({.answerWait = 1s, .ulAsyncCheckScales = 1});
    ASSERT_EQ(Login(), 0u);

    m_platform.SetFault(sim::START_LIVE, {.hold = true});
    m_platform.SetFault(sim::GET_DEVICE_LIST, {.hold = true});
    auto live = With(&REAL_VIDEO_CHANNEL_INFO::szCameraID, CAMERA);
    EXPECT_EQ(m_stack->StartRealVideoChannel(live), 0x6005u);
    EXPECT_EQ(ListDevices(false), 0u);
    // The list's time must be up before the answers are released, or its answer would not come
    // late.
    Take(NOTIFY_TYPE_DEVICE_LIST);
    m_platform.ReleaseAnswers();
    // The late answer is dropped with a warning in the log and does not bring a second
    // notification for the same list.
    EXPECT_EQ(Untaken(NOTIFY_TYPE_DEVICE_LIST), 0u);

    m_platform.CutLinks();
    Take(NOTIFY_TYPE_ERROR);
    EXPECT_EQ(m_stack->StopRealVideoChannel(1), 0x6007u);

    const std::string log = runLog.Read();
    EXPECT_THAT(
        log, LogLine("ERROR", "media_stack.cpp", "CKroMediaStack::StartRealVideoChannel(),WaitRespTimeout!(0x4006)"));
    EXPECT_THAT(log,
                LogLine("INFO", "media_stack.cpp", "CKroMediaStack::StartRealVideoChannel() End,The Result:0x6005"));
    EXPECT_THAT(log, LogLine("WARNING", "message_mgr.cpp", "AsyncTimeOutCheck In. ASyncResp of TransNum(0x"));
    EXPECT_THAT(log, LogLine("WARNING", "message_mgr.cpp", "HandleResp End. Invalid Msg. TransNum is 0x"));
    EXPECT_THAT(log, LogLine("WARNING", "tcp_conn_task.cpp",
                             "In CTcpConnTask::RecvTask. Recv Data Result less than 0, Disconnect."));
    EXPECT_THAT(log, LogLine("ERROR", "media_stack.cpp",
                             "CKroMediaStack::StopRealVideoChannel(),ULX_TRUE != m_bIsLogin, Is Not login!(0x4008)"));
}

TEST_F(Session, FourUnansweredHeartbeatsLoseTheSessionButNotTheNextOne) {
    Restart({.ulHeartBeatScales = 25});
    CRunLog runLog;
    m_platform.SetFault(sim::HEARTBEAT, {.drop = true});
    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(Take(NOTIFY_TYPE_ERROR), LINK_LOST);
    // Once the link is gone no more heartbeats can arrive, so the count that follows can be exact:
    // the fifth was never sent.
    ASSERT_TRUE(Eventually([&] { return m_platform.Links() == 0; }));
    EXPECT_EQ(m_platform.Count(sim::HEARTBEAT), 4u);
    const std::string log = runLog.Read();
    EXPECT_THAT(log, HasSubstr("CKroAccessStack::SendHeartBeat() End,m_lSendHeartCount:4"));
    EXPECT_THAT(log, HasSubstr("CKroAccessStack::SendHeartBeat()Start checkHeartBeat,The SendHeartCount:4"));
    EXPECT_THAT(log, HasSubstr("CKroAccessStack::CheckHeartBeat(),NO heartBeat from Server,ReportError!"));
    EXPECT_THAT(log,
                LogLine("INFO", "access_stack_reports.cpp", "CKroAccessStack::ReportError() StartError Code:24590!"));
    EXPECT_THAT(log, HasSubstr("CKroAccessStack::SendHeartBeat()ULX_TRUE != m_bIsConnect, HeartBeat failed!"));
    EXPECT_THAT(log, HasSubstr("Send HeartBeat Failed!"));
    // The check says what it found and begins the loss before the heartbeat gives up.
    size_t at = 0;
    // Each search starts where the last text was found, which makes this a check of the order.
    // After a miss the position is npos, and the searches after it miss too.
    for (const char* text : {"Start checkHeartBeat,The SendHeartCount:4", "NO heartBeat from Server,ReportError!",
                             "ReportError() StartError Code:24590!", "HeartBeat failed!", "ReportError() End."}) {
        at = log.find(text, at);
        EXPECT_NE(at, std::string::npos) << text;
    }

    // Heartbeats are still dropped here. This session sends the fifth to the eighth and logs out
    // with them unanswered; the one after it loses only its first.
    ASSERT_EQ(Login(), 0u);
    Sent(sim::HEARTBEAT, 8);
    m_stack->LogOut();
    m_platform.SetFault(sim::HEARTBEAT, {.drop = true, .times = 1});
    ASSERT_EQ(Login(), 0u);
    Sent(sim::HEARTBEAT, 8 + 5);  // the fifth is sent only if the check has passed
    EXPECT_EQ(Ping(), 0u);
}

TEST_F(Session, UnansweredRequestsExpire) {
    Restart({.answerWait = 2s, .ulAsyncCheckScales = 1});
    ASSERT_EQ(Login(), 0u);
    for (const uint16_t type : {sim::DEVICE_CONTROL, sim::RESTART_DEVICE, sim::GET_DEVICE_LIST, sim::QUERY_RECORDS,
                                sim::REGISTER_CONSOLE, sim::GET_SMS_INFO}) {
        m_platform.SetFault(type, {.hold = true});
    }
    CSearch search(RECORD_TYPE_PLATFORM);
    // Without bSync the query returns at once, and its outcome comes as a notification.
    search.Request().bSync = 0;
    IPI_GETSMSINFO sms{};
    // Neither of these two waits for its answer, and neither tells of its expiry: the one
    // ASYNC_RESP taken below is the console's, and none is left over.
    EXPECT_EQ(m_stack->DeviceControl(With(&DEVICE_CONTROL_INFO::szDeviceID, PTZ)), 0u);
    EXPECT_EQ(m_stack->RestartDevice(CAMERA), 0u);
    EXPECT_EQ(ListDevices(false), 0u);
    EXPECT_EQ(m_stack->QueryRecord(search.Request()), 0u);
    EXPECT_EQ(m_stack->ConsoleRegister({.ulConsoleID = 0x01020304, .ulFlag = CONSOLE_FLAG_REGISTER}), 0u);
    EXPECT_EQ(m_stack->GetSMSInfo(sms), 0x6005u);

    // The body of this request has its numbers highest byte first: 0x01020304 goes out as 01 02 03
    // 04. The notifications below are the other way round, 0x6005 being 05 60.
    EXPECT_EQ(Slice(Sent(sim::REGISTER_CONSOLE), 28), Hex("01 02 03 04 00 00 00 01"));
    EXPECT_EQ(Take(NOTIFY_TYPE_DEVICE_LIST), Hex("05 60 00 00  00 00 00 00  00 00"));
    EXPECT_EQ(+Take<ASYNC_RECORD_LIST_INFO>(NOTIFY_TYPE_ASYNC_RECORD).ulResult, 0x6005u);
    EXPECT_EQ(Take(NOTIFY_TYPE_ASYNC_RESP), Hex("01 00 00 00  05 60 00 00"));

    m_platform.ReleaseAnswers();
    EXPECT_EQ(Untaken(NOTIFY_TYPE_ASYNC_RESP), 0u);
    EXPECT_EQ(Untaken(NOTIFY_TYPE_DEVICE_LIST), 0u);
    // The caller's record stays as it was, since the answer came after the call had returned.
    EXPECT_STREQ(sms.pszSMSURL, "");
}

TEST_F(Session, BlockedCallbackHoldsUpNeitherRequestsNorLogOut) {
    Restart({.answerWait = 1h, .ulAsyncCheckScales = 1});
    // With the heartbeat and the registration both unanswered, the first callback to be entered is
    // the one for the registration's expiry.
    m_platform.SetFault(sim::HEARTBEAT, {.drop = true});
    m_platform.SetFault(sim::REGISTER_CONSOLE, {.drop = true});
    ASSERT_EQ(Login(), 0u);
    {
        // The callback needs this lock, so whichever thread delivers notifications stands still
        // until the end of the block.
        const std::scoped_lock bus(m_busLock);
        EXPECT_EQ(m_stack->ConsoleRegister({.ulFlag = CONSOLE_FLAG_REGISTER}), 0u);
        ASSERT_TRUE(Eventually([&] { return m_callbacksEntered == 1; }));  // the expiry
        EXPECT_EQ(ListDevices(false), 0u);
        EXPECT_EQ(Ping(), 0u);  // answered behind the list
        EXPECT_EQ(m_stack->LogOut(), 0u);
    }
    // The list was answered while the callback was blocked. It is still handed on once the lock is
    // free, although the session has ended by then.
    Take(NOTIFY_TYPE_DEVICE_LIST);
}

TEST_F(Session, ConsoleIsRenewedUntilWithdrawnAndNotInTheNextSession) {
    Restart({.ulConsoleRegisterScales = 1});
    // Tells whether no registration reaches the platform during ten periods. The Ping before each
    // count is answered only after the requests sent ahead of it, so none of those is still on its
    // way when the count is read.
    const auto staysQuiet = [&] {
        Ping();
        const size_t count = m_platform.Count(sim::REGISTER_CONSOLE);
        EXPECT_TRUE(PassTicks(m_timer, 10));  // ten periods
        Ping();
        return m_platform.Count(sim::REGISTER_CONSOLE) == count;
    };
    const IPI_CONSOLEREGISTER console{.ulConsoleID = 7, .ulFlag = CONSOLE_FLAG_REGISTER};
    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(m_stack->ConsoleRegister(console), 0u);
    EXPECT_EQ(m_stack->ConsoleRegister(console), 0u);
    // Two of the four answers belong to the calls above; the others can only come from renewals.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Take(NOTIFY_TYPE_ASYNC_RESP), Hex("01 00 00 00  00 00 00 00"));

    EXPECT_EQ(m_stack->ConsoleRegister({.ulConsoleID = 7, .ulFlag = CONSOLE_FLAG_WITHDRAW}), 0u);
    EXPECT_TRUE(staysQuiet());
    EXPECT_EQ(Slice(Sent(sim::REGISTER_CONSOLE), 28), Hex("00 00 00 07 00 00 00 02"));

    EXPECT_EQ(m_stack->ConsoleRegister(console), 0u);
    {
        // The loss ends the renewal with its notification, not at the renewal's next turn.
        m_platform.CutLinks();
        Take(NOTIFY_TYPE_ERROR);
        // Begun after the loss has been notified, so a turn of the renewal that ran before it does
        // not count.
        CRunLog runLog;
        EXPECT_TRUE(PassTicks(m_timer, 10));
        const std::string log = runLog.Read();
        EXPECT_THAT(log, Not(HasSubstr("ConsoleRegisterPrivate End. Has Not Logined.")));
        EXPECT_THAT(log, Not(HasSubstr("CKroConsoleRegister::onTrigger Start.")));
    }
    ASSERT_EQ(Login(), 0u);
    EXPECT_TRUE(staysQuiet());
}

TEST_F(Session, RequestsFromManyThreadsGetTheirOwnAnswersAcrossTheNumbersWrap) {
    ASSERT_EQ(Login(), 0u);
    // Request numbers have 15 bits. This uses up 32767 - 200 = 32567 of them, so that the wrap
    // falls among the 400 requests which the four threads then make together.
    for (int i = 0; i < 0x7FFF - 200; ++i) ASSERT_EQ(m_stack->StopRealVideoChannel(0), 0u);
    // Each jthread is joined when the vector goes out of scope, while the stack and the platform
    // still exist.
    std::vector<std::jthread> threads;
    for (int camera = 1; camera <= 4; ++camera) {
        threads.emplace_back([this, camera] {
            for (int i = 0; i < 100; ++i) {
                auto info = With(&IPI_DEVICEPARAMETERS::szDeviceID, sim::CameraId(camera));
                ASSERT_EQ(m_stack->GetDeviceParamter(info), 0u);
                // Each thread asks for a camera of its own, so an answer that went to the wrong
                // request shows in the description.
                ASSERT_EQ(info.stConfig.szDeviceDescription, Format("Simulated camera %d", camera));
            }
        });
    }
}

TEST_F(Session, FirstAnswerWins) {
    ASSERT_EQ(Login(), 0u);
    // Both answers carry the number of the same request and arrive together. The second finds the
    // request already answered and must not overwrite the level.
    RewriteAnswer(sim::QUERY_PTZ_LEVEL, [](const sim::Message& request) {
        return CWriter().Raw(sim::MakeAnswer(request, Hex("03"))).Raw(sim::MakeAnswer(request, Hex("09"))).Take();
    });
    uint8_t level = 0;
    EXPECT_EQ(m_stack->QueryUserPTZAuth(level), 0u);
    EXPECT_EQ(level, 3);
}

TEST_F(Session, ReleaseStillHandsOnWhatCameBeforeIt) {
    const CTempDir folder;
    SetLogPath((folder / "ravo.log").string());
    ASSERT_TRUE(StartLogModule());
    ASSERT_EQ(Login(), 0u);
    // Holding the bus stops the delivery of notifications, so the ten reports pile up behind it.
    std::unique_lock bus(m_busLock);
    for (int i = 0; i < 10; ++i) m_platform.Send(sim::DeviceStatusReport(CAMERA, 0x21));
    EXPECT_EQ(Ping(), 0u);  // its answer came after them, so they are queued by now
    // Release waits for the delivery and so needs a thread of its own. The check below is an
    // EXPECT on purpose of order: leaving the test there would wait for this future with the bus
    // still locked.
    auto releasing = std::async(std::launch::async, [&] { return m_stack->Release(); });
    // Until all is stopped but the thread that hands them on, which waits for the bus.
    EXPECT_TRUE(Eventually(
        [&] { return FileContent(folder / "ravo.log").find("CTcpConnTask::Stop End.") != std::string::npos; }));
    // The bus must be free before get(), or Release would wait for the delivery and the delivery
    // for the bus.
    bus.unlock();
    EXPECT_EQ(releasing.get(), 0u);
    for (int i = 0; i < 10; ++i) Take(NOTIFY_TYPE_DEVICE_STATUS);
    StopLogModule();
}

TEST_F(Session, ReleaseEndsASessionAndItsWaitingRequest) {
    // With an hour to wait for an answer, only Release can end the waiting request within the
    // test.
    Restart(PATIENT);
    const INIT_PARAM_INFO services{.pConnMgr = &m_connMgr, .pTimer = &m_timer};
    // A stack that is running refuses to be initialised a second time and goes on with the
    // services it has.
    EXPECT_EQ(m_stack->InitQivStack(services), 0x6002u);
    EXPECT_EQ(m_stack->RegCallbackFun({29}), 0x20u);
    ASSERT_EQ(Login(), 0u);
    Take(NOTIFY_TYPE_SERVER_TIME);
    m_platform.SetFault(sim::QUERY_PTZ_LEVEL, {.drop = true, .times = 1});
    auto waiting = std::async(std::launch::async, [&] { return Ping(); });
    // Once the platform has the request, the other thread is past its send, and Release meets a
    // request that is really under way.
    Sent(sim::QUERY_PTZ_LEVEL);

    EXPECT_EQ(m_stack->Release(), 0u);
    EXPECT_EQ(waiting.get(), 0x6005u);
    EXPECT_EQ(Ping(), 0x6002u);
    EXPECT_EQ(m_stack->RegCallbackFun({CALLBACK_TYPE_UNIFY}), 0x6001u);
    {
        CRunLog runLog;
        EXPECT_EQ(m_stack->Release(), 0x6002u);
        EXPECT_THAT(runLog.Read(),
                    LogLine("ERROR", "qiv_stack.cpp", "CQivStack::Release(),ULX_NULL == m_pKroMessageMgr(0x4002)"));
    }

    // Without its services the stack stays uninitialised; with them it can be used again after a
    // Release, login included.
    EXPECT_EQ(m_stack->InitQivStack({}), 0x6002u);
    ASSERT_EQ(m_stack->InitQivStack(services), 0u);
    EXPECT_EQ(Login(), 0u);
    EXPECT_EQ(Ping(), 0u);
}

}  // namespace
