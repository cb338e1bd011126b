/*
 * Calls the stack's requests against a simulated platform and compares up to three things: the
 * returned code, the bytes the platform received, and the record or notification that comes back.
 * A test first sets the platform up through SetFault, AnswerWith or Edit, then makes the call.
 * Sent messages are compared from offset 28, past 8 header bytes and 20 of session ID, or from 48
 * where a 20-character device ID follows. Requests answered by notification return 0 at once, and
 * their real outcome is read with Take.
 */
#include "tests/middleware/signalling/fixture.h"

namespace {

using Requests = CSessionTest;

// Runs each request through three refusals and once more after logging out. The log is read at the
// end, so runLog has to exist before the first request.
TEST_F(Requests, EachHasItsOwnCodesForARefusalAndForNoLogin) {
    CRunLog runLog;
    IQivStack& stack = *m_stack;
    CSearch platform(RECORD_TYPE_PLATFORM), frontEnd(RECORD_TYPE_FRONT_END);
    IPI_DEVICEPARAMETERS parameters{};
    IPI_CAMERAMOTIONDETECT motion{};
    IPI_GETSMSINFO sms{};
    PTZ_DEVICE_LOCK_INFO lock{};
    REAL_VIDEO_CHANNEL_INFO live{};
    RECORD_CHANNEL_INFO playback{};
    const auto manual = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    const struct {
        uint16_t type;
        std::function<uint32_t()> call;
        // Results expected when the refusal carries 0, 0x68 or 0x99, and when nobody is logged in.
        // For LOCK_PTZ, 0 and 0x99 both give 0x12C, while 0x68 gives 0x141. SET_PARAMETERS takes a
        // 0 as success. Rows with three zeros return 0 whatever the refusal says.
        uint32_t code0, code68, code99, loggedOut;
    } cases[] = {
        {sim::GET_DEVICE_LIST, [&] { return ListDevices(true); }, 0x121, 0x121, 0x121, 0x6007},
        {sim::GET_PARAMETERS, [&] { return stack.GetDeviceParamter(parameters); }, 0x122, 0x122, 0x122, 0x6007},
        {sim::SET_PARAMETERS, [&] { return stack.SetDeviceParamter(parameters); }, 0, 0x141, 0x139, 0x6001},
        {sim::GET_MOTION, [&] { return stack.GetCameraMotionDetectParamter(motion); }, 0x13A, 0x13A, 0x13A, 0x6007},
        {sim::SET_MOTION, [&] { return stack.SetCameraMotionDetectParamter(motion); }, 0, 0x141, 0x13C, 0x6001},
        {sim::GET_SMS_INFO, [&] { return stack.GetSMSInfo(sms); }, 0x13B, 0x13B, 0x13B, 0x6007},
        {sim::CHANGE_PASSWORD, [&] { return stack.ChangeUserPassWD({}); }, 0, 0x137, 0x137, 0x6007},
        {sim::QUERY_PTZ_LEVEL, [&] { return Ping(); }, 0x12A, 0x12A, 0x12A, 0x6007},
        {sim::LOCK_PTZ, [&] { return stack.LockPTZDevice(lock); }, 0x12C, 0x141, 0x12C, 0x6007},
        {sim::UNLOCK_PTZ, [&] { return stack.UnLockPTZDevice(lock); }, 0x12D, 0x141, 0x12D, 0x6007},
        {sim::SWITCH_VIDEO, [&] { return stack.SwitchVideo({}); }, 0, 0x141, 0x143, 0x6001},
        {sim::MATRIX_PTZ, [&] { return stack.DCAPTZControl({}); }, 0, 0x141, 0x144, 0x6001},
        {sim::QUERY_RECORDS, [&] { return stack.QueryRecord(platform.Request()); }, 0x124, 0x124, 0x124, 0x6001},
        {sim::QUERY_FRONT_RECORDS, [&] { return stack.QueryRecord(frontEnd.Request()); }, 0x124, 0x124, 0x124, 0x6001},
        {sim::QUERY_EVENTS, [&] { return stack.QueryEventRecord(platform.Request()); }, 0x125, 0x125, 0x125, 0x6007},
        {sim::QUERY_MANUAL_RECORDS, [&] { return stack.QueryManualRecord(*manual); }, 0x126, 0x126, 0x126, 0x6007},
        {sim::START_MANUAL_RECORD, [&] { return stack.StartManualRecord(CAMERA, 5); }, 0, 0x141, 0x127, 0x6001},
        {sim::STOP_MANUAL_RECORD, [&] { return stack.StopManualRecord(CAMERA); }, 0, 0x141, 0x128, 0x6001},
        {sim::START_LIVE, [&] { return stack.StartRealVideoChannel(live); }, 0x120, 0x141, 0x120, 0x6007},
        {sim::START_PLAYBACK, [&] { return stack.StartRecordChannel(playback); }, 0x12E, 0x141, 0x12E, 0x6007},
        {sim::DEVICE_CONTROL, [&] { return stack.DeviceControl({}); }, 0, 0, 0, 0x6001},
        {sim::RESTART_DEVICE, [&] { return stack.RestartDevice(CAMERA); }, 0, 0, 0, 0x6001},
        {sim::SET_BOOKMARK, [&] { return stack.SetBookMark({}); }, 0, 0, 0, 0x6007},
    };
    for (const auto& request : cases) {
        // The first pair fixes the element type, which lets the other two be plain braces.
        for (const auto& [code, result] :
             {std::pair{0, request.code0}, {0x68, request.code68}, {0x99, request.code99}}) {
            m_platform.SetFault(request.type, {.refuse = code});
            EXPECT_EQ(request.call(), result) << std::hex << request.type << " refused with " << code;
        }
    }
    // The refusals set last are for 0x99, yet the calls below must return the logged-out code,
    // 0x6001 or 0x6007 depending on the request.
    stack.LogOut();
    for (const auto& request : cases) EXPECT_EQ(request.call(), request.loggedOut) << std::hex << request.type;

    // A refused request with an answer of its own says whose refusal it read; a result alone is read as such.
    const std::string log = runLog.Read();
    for (const char* name : {"DeviceList", "GetParamter", "GetCameraMotionDetect", "ChangeUserPassWD",
                             "QueryUserPTZAuth", "LockPTZDevice", "UnLockPTZDevice"}) {
        EXPECT_THAT(log, testing::HasSubstr(Format("Standard Error Resp of %s. TransNum is 0x", name)));
    }
    EXPECT_THAT(log, LogLine("INFO", "access_packet_session.cpp", "Standard Error Resp. TransNum is 0x"));
    // 0x0141 is what a refusal with 0x68 turns into, for example in the SET_PARAMETERS row.
    EXPECT_THAT(log, LogLine("INFO", "access_packet_session.cpp", "ParseErrorResp End. Result is 0x0141."));
}

TEST_F(Requests, DeviceTreeIsTheSameWaitedForOrNotified) {
    CRunLog runLog;
    ASSERT_EQ(ListDevices(true), 0u);
    // The platform's own list is the reference, and it is compared index by index, so the order of
    // the devices has to match as well as their fields.
    const std::vector<sim::Node> nodes = m_platform.Snapshot().nodes;
    ASSERT_EQ(+m_devices->ulDevCount, nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const DEVICE_NODE_INFO& node = m_devices->DevInfo[i];
        EXPECT_EQ(node.szDeviceID, nodes[i].id);
        EXPECT_EQ(node.szParentID, nodes[i].parent);
        // Names reach the caller in GBK, while the platform keeps them in UTF-8.
        EXPECT_EQ(GbkToUtf8(node.szName), nodes[i].name);
        EXPECT_EQ(node.ucStatus, nodes[i].status);
        EXPECT_EQ(node.ulNodeType == NODE_TYPE_CAMERA, node.ulDeviceType == DEVICE_TYPE_CAMERA);
    }

    ASSERT_EQ(ListDevices(false), 0u);
    // The bytes of the records from the waited-for call. The notification must carry the same
    // ones, after a result of 0 and the count, and before two zero bytes.
    const ByteView records(reinterpret_cast<const uint8_t*>(m_devices->DevInfo), +m_devices->ulDevInfoLen);
    EXPECT_EQ(Take(NOTIFY_TYPE_DEVICE_LIST), CWriter().Le32(0).Le32(nodes.size()).Raw(records).Zeros(2).Take());

    m_platform.SetFault(sim::GET_DEVICE_LIST, {.refuse = 0x3EA});
    ASSERT_EQ(ListDevices(false), 0u);
    // The platform's code is passed on unchanged here. The six zeros are an empty count and the
    // two closing bytes, with no records between.
    EXPECT_EQ(Take(NOTIFY_TYPE_DEVICE_LIST), CWriter().Le32(0x3EA).Zeros(6).Take());
    // The list that is notified writes no end line: its end is the notification.
    const std::string log = runLog.Read();
    const std::string end = "CKroAccessStack::GetDeviceListByGroupID() End,The Result:0x0000";
    // Equal first and last positions mean at most one such line. They are equal too when there is
    // none, which is why the next check is needed.
    EXPECT_EQ(log.find(end), log.rfind(end));
    EXPECT_NE(log.find(end), std::string::npos);
}

TEST_F(Requests, AnnouncedCountBoundsTheDeviceWalk) {
    // Writes a device list answer: the announced count, which may differ from the records that
    // follow, then 54 bytes for each record, with its ID made of one repeated letter (A, B, C and
    // so on) and its number of children at the end.
    const auto announce = [&](size_t count, const std::vector<int>& children) {
        CWriter body;
        body.Le16(count);
        char id = 'A';
        for (const int each : children) body.U8(2).Text(std::string(20, id++)).Zeros(31).Le16(each);
        AnswerWith(sim::GET_DEVICE_LIST, body);
    };
    // Reduces each device to the first letter of its parent's ID, with 0 for a device at the top.
    const auto parents = [&] {
        std::string initials;
        for (const auto& node : std::span(m_devices->DevInfo, m_devices->ulDevCount)) initials += node.szParentID[0];
        return initials;
    };
    // Records come depth first: A has two children, B has one, so C belongs to B, D to A, and E is
    // at the top again. That reads 0ABA0. With a count of 3 the walk ends after C, though A still
    // lacks a child.
    const std::vector<int> tree{2, 1, 0, 0, 0};
    for (const auto& [count, expected] : {std::pair{5, "0ABA0"}, {3, "0AB"}, {0, ""}}) {
        announce(count, tree);
        EXPECT_EQ(ListDevices(true), 0u);
        EXPECT_EQ(parents(), expected);
    }
    // Each device claims 65535 children, so each becomes the child of the one before it. At 54
    // bytes a record, 1213 take 65502 bytes, and one more would not fit a 16-bit message length.
    announce(1213, std::vector(1213, 0xFFFF));  // as deep as a message can be
    EXPECT_EQ(ListDevices(true), 0u);
    EXPECT_EQ(+m_devices->ulDevCount, 1213u);

    // Six announced but five present: the whole list fails. When the list is to be notified, the
    // call still returns 0 and the 0x121 arrives in the notification.
    announce(6, tree);
    EXPECT_EQ(ListDevices(true), 0x121u);
    announce(2000, tree);
    EXPECT_EQ(ListDevices(false), 0u);
    EXPECT_EQ(Take(NOTIFY_TYPE_DEVICE_LIST), CWriter().Le32(0x121).Zeros(6).Take());
}

TEST_F(Requests, ParametersAreReadUpToWhatCannotBeSkipped) {
    const auto get = [&](uint8_t count, const char* attributes) {
        AnswerWith(sim::GET_PARAMETERS, CWriter().U8(count).Raw(Hex(attributes)));
        auto info = With(&IPI_DEVICEPARAMETERS::szDeviceID, CAMERA);
        // A marker: it stays 77 unless the answer's 0x6001 attribute is read.
        info.stConfig.ulPTZ = 77;
        EXPECT_EQ(m_stack->GetDeviceParamter(info), 0u);
        return info.stConfig;
    };
    // Each attribute is a little-endian code, then 05 before a four-byte number or 04 before a
    // text whose width depends on the code. The low byte counts from one: 0x100B fills
    // aulVideo[10]. Codes with FFFFFFFF have no place in the record and must be stepped over at
    // the right width, or those behind them would be misread.
    const auto config = get(11,
                            "0B10 05 01000000  0820 05 02000000  0920 05 FFFFFFFF  0530 05 03000000  0380 05 FFFFFFFF"
                            "0390 04 FFFFFFFF  0590 04  01A0 05 FFFFFFFF  0140 05 04000000  0250 05 05000000"
                            "0170 05 0A01A8C0");
    const DEVICE_PARAM_CONFIG expected{.aulVideo = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                                       .aulAudio = {0, 0, 0, 0, 0, 0, 0, 2},
                                       .aulSerialPort = {0, 0, 0, 0, 3},
                                       .ulEncoder = 4,
                                       .aulAlarm = {0, 5},
                                       .ulPTZ = 77,
                                       .szIP = "192.168.1.10"};
    // Comparing the whole record also catches a skipped value that was written somewhere it does
    // not belong.
    EXPECT_EQ(std::memcmp(&config, &expected, sizeof config), 0);
    // Reading stops here without an error: the call succeeds, but the 0x6001 behind the text is
    // not reached. In the next call that attribute lacks its last byte, and the count of 255
    // promises more than there is.
    EXPECT_EQ(+get(2, "01A0 04  0160 05 01000000").ulPTZ, 77u);  // a text of unknown length
    EXPECT_EQ(+get(255, "0160 05 010000").ulPTZ, 77u);
    EXPECT_EQ(Sent(sim::GET_PARAMETERS).back(), 0xFF);
}

TEST_F(Requests, OnlyWritableParametersAreSent) {
    // Of the five codes two can be set: 0x1001 takes aulVideo[0], which is 9, and 0x9001 takes the
    // device name.
    IPI_DEVICEPARAMETERS info{.stConfig = {.aulVideo = {9}, .szDeviceName = "Gate"},
                              .ucParamCount = 5,
                              .usParamType = {0x1001, 0x2001, 0x1008, 0x9003, 0x9001}};
    SetField(info.szDeviceID, CAMERA);
    EXPECT_EQ(m_stack->SetDeviceParamter(info), 0u);
    // Codes that cannot be set are left out of the count too, so that it says what follows.
    EXPECT_EQ(Slice(Sent(sim::SET_PARAMETERS), 48),
              CWriter().Raw(Hex("02  0110 05 09000000  0190 04")).Text("Gate", 30).Take());

    std::ranges::fill(info.stConfig.szDeviceDescription, 'd');
    for (size_t i = 0; i < 255; ++i) info.usParamType[i] = DEVICE_PARAM_DESCRIPTION;
    // Each description takes 259 bytes: 2 of code, 1 of kind and 256 of text. With 48 bytes in
    // front and 1 for the count, 252 of them make 65317 bytes, while 253 make 65576, more than a
    // 16-bit length can state.
    info.ucParamCount = 253;
    EXPECT_EQ(m_stack->SetDeviceParamter(info), 0x6001u);
    info.ucParamCount = 252;
    EXPECT_EQ(m_stack->SetDeviceParamter(info), 0u);
    // The first call and the one with 252 codes arrived; the one with 253 was turned down before
    // anything was sent.
    EXPECT_EQ(m_platform.Count(sim::SET_PARAMETERS), 2u);

    auto read = With(&IPI_DEVICEPARAMETERS::szDeviceID, CAMERA);
    ASSERT_EQ(m_stack->GetDeviceParamter(read), 0u);
    EXPECT_STREQ(read.stConfig.szDeviceName, "Gate");
    // The description fills its field with no terminator, so it is not compared as a C string.
    EXPECT_EQ(FieldText(read.stConfig.szDeviceDescription), std::string(256, 'd'));
}

TEST_F(Requests, MotionGridComesBackWholeOrNotAtAll) {
    IPI_CAMERAMOTIONDETECT set{.detectType = 3, .alarmStartBlocks = 0x0102, .alarmStopBlocks = 0x0304};
    SetField(set.szCameraID, CAMERA);
    // Marking the first and last cells exposes a grid that is shifted or cut short.
    set.motionDetectMatrix[0] = set.motionDetectMatrix[MOTION_DETECT_CELLS - 1] = 1;
    ASSERT_EQ(m_stack->SetCameraMotionDetectParamter(set), 0u);
    EXPECT_EQ(Slice(Sent(sim::SET_MOTION), 48, 7), Hex("02 03 02 01 04 03 01"));

    auto got = With(&IPI_CAMERAMOTIONDETECT::szCameraID, CAMERA);
    // Applies to one answer only, so the second call gets the whole grid. After the cut one,
    // detectType must still be 0: nothing of a failed reading shows in the caller's record.
    m_platform.SetFault(sim::GET_MOTION, {.truncate = 1637, .times = 1});
    EXPECT_EQ(m_stack->GetCameraMotionDetectParamter(got), 0x13Au);
    EXPECT_EQ(got.detectType, 0);
    EXPECT_EQ(m_stack->GetCameraMotionDetectParamter(got), 0u);
    EXPECT_EQ(std::memcmp(&got, &set, sizeof set), 0);
}

TEST_F(Requests, SmsAddressKeepsItsFirst64BytesAndTheCallersTerminator) {
    // Byte for byte, a double-byte character cut in two included: the field is the server's.
    for (const std::string& url : {std::string(70, 'u'), std::string(63, 'u') + "中"}) {
        m_platform.Edit([&](sim::State& state) { state.smsUrl = url; });
        IPI_GETSMSINFO sms;
        // The filler shows how far the call writes: byte 65 must still be x, so the terminator is
        // left to the caller.
        std::ranges::fill(sms.pszSMSURL, 'x');
        EXPECT_EQ(m_stack->GetSMSInfo(sms), 0u);
        EXPECT_EQ(std::string(sms.pszSMSURL, 64), Utf8ToGbk(url).substr(0, 64));
        EXPECT_EQ(sms.pszSMSURL[64], 'x');
    }
    m_platform.Edit([](sim::State& state) { state.smsUrl = "short"; });
    // Zeroed this time, as a caller would do to have the text terminated.
    IPI_GETSMSINFO sms{};
    EXPECT_EQ(m_stack->GetSMSInfo(sms), 0u);
    EXPECT_STREQ(sms.pszSMSURL, "short");
}

TEST_F(Requests, SteeringAndRestartAreAnsweredByNotification) {
    DEVICE_CONTROL_INFO control{.ucPtzAuth = 5, .ulDevControlCode = 0x11002, .ulParam = 50};
    SetField(control.szDeviceID, PTZ);
    EXPECT_EQ(m_stack->DeviceControl(control), 0u);
    EXPECT_EQ(Take(NOTIFY_TYPE_ASYNC_RESP), CWriter().Le32(2).Le32(0).Take());
    // The control code is sent as 16 bits, so 0x11002 goes out as 0x1002, in bytes 02 10. The
    // parameter 50 follows as 32 00 00 00.
    EXPECT_EQ(Slice(Sent(sim::DEVICE_CONTROL), 48), Hex("05 0210 32000000 000000"));

    // An empty answer body cannot be read as a result. The call has already returned 0, so the
    // failure shows as 0x13F in the notification, where 2 stands for device control and 3, further
    // down, for a restart.
    AnswerWith(sim::DEVICE_CONTROL, {});
    EXPECT_EQ(m_stack->DeviceControl(control), 0u);
    EXPECT_EQ(Take(NOTIFY_TYPE_ASYNC_RESP), CWriter().Le32(2).Le32(0x13F).Take());

    // 0x3EA and 0x3EF lie five apart, as do their results 0x145 and 0x14A. The code 7 falls
    // outside that mapping and gives 0x140.
    for (const auto& [code, result] : {std::pair{0x3EA, 0x145}, {0x3EF, 0x14A}, {7, 0x140}}) {
        m_platform.SetFault(sim::RESTART_DEVICE, {.refuse = code});
        EXPECT_EQ(m_stack->RestartDevice(CAMERA), 0u);
        EXPECT_EQ(Take(NOTIFY_TYPE_ASYNC_RESP), CWriter().Le32(3).Le32(result).Take());
    }
}

TEST_F(Requests, DeviceMessagesWriteTheirLines) {
    CRunLog runLog;
    SetLogLevel(LOG_LEVEL_DEBUG);
    DEVICE_CONTROL_INFO control{.ucPtzAuth = 5, .ulDevControlCode = 0x11002, .ulParam = 50};
    SetField(control.szDeviceID, PTZ);
    EXPECT_EQ(m_stack->DeviceControl(control), 0u);
    EXPECT_EQ(m_stack->RestartDevice(CAMERA), 0u);
    IPI_GETSMSINFO sms{};
    EXPECT_EQ(m_stack->GetSMSInfo(sms), 0u);

    const std::string log = runLog.Read();
    // Set back before the checks, so that tests running later do not inherit the debug level.
    SetLogLevel(LOG_LEVEL_INFO);
    EXPECT_THAT(log, LogLine("DEBUG", "access_packet_ptz.cpp",
                             "CreateDeviceControlPacket. MsgType: 0x1702, ProtocolVersion: 0x0100, TransNum: 0x"));
    // The length is 48 bytes up to the end of the device ID plus 10 of body. The code is logged as
    // it was sent, without its upper half.
    EXPECT_THAT(log, testing::HasSubstr("PacketLength: 58. DeviceID is " + PTZ +
                                        ". PtzAuth is 5. DevControlCode is 0x1002. Param is 50."));
    for (const char* text : {"Enter CKroAccessPacket::CreateRestartDevicePacket()",
                             "Leave CKroAccessPacket::CreateRestartDevicePacket()"}) {
        EXPECT_THAT(log, LogLine("INFO", "access_packet_devices.cpp", text));
    }
    for (const char* text :
         {"Enter CKroAccessPacket::CreateGetSMSInfoPacket()", "Leave CKroAccessPacket::CreateGetSMSInfoPacket()"}) {
        EXPECT_THAT(log, LogLine("INFO", "access_packet_session.cpp", text));
    }
}

TEST_F(Requests, LockIsGrantedOnlyByAnAnswerThatSaysSo) {
    // ulRetCode starts at 9, so that the 0 checked below must have been written by the call.
    PTZ_DEVICE_LOCK_INFO lock{.ucPtzAuth = 3, .ulParam = 600, .ulRetCode = 9};
    SetField(lock.szDeviceID, PTZ);
    EXPECT_EQ(m_stack->LockPTZDevice(lock), 0u);
    EXPECT_EQ(+lock.ulRetCode, 0u);
    EXPECT_EQ(Slice(Sent(sim::LOCK_PTZ), 48), Hex("03 58020000 000000"));
    EXPECT_EQ(m_stack->UnLockPTZDevice(lock), 0u);
    EXPECT_FALSE(m_platform.Snapshot().cameras[1].lock);

    // A readable answer that grants nothing: the call itself succeeds, and the caller has to look
    // at ulRetCode, here 1, to learn that the lock was not given.
    AnswerWith(sim::LOCK_PTZ, CWriter().Text(PTZ).Raw(Hex("01 00 05")));
    EXPECT_EQ(m_stack->LockPTZDevice(lock), 0u);
    EXPECT_EQ(std::tuple(+lock.ulRetCode, +lock.ulStatus, lock.ucPtzAuth), std::tuple(1u, 0u, uint8_t{5}));

    m_platform.SetFault(sim::LOCK_PTZ, {.refuse = 0x82});
    EXPECT_EQ(m_stack->LockPTZDevice(lock), 0x8Eu);
    // 48 bytes end right after the device ID, so the return code is missing. The unlock answer
    // below is cut at 28, before the device ID.
    m_platform.SetFault(sim::LOCK_PTZ, {.truncate = 48});
    EXPECT_EQ(m_stack->LockPTZDevice(lock), 0x12Cu);
    m_platform.SetFault(sim::UNLOCK_PTZ, {.truncate = 28});
    EXPECT_EQ(m_stack->UnLockPTZDevice(lock), 0x12Du);
}

TEST_F(Requests, ConsoleCommandsAreBigEndian) {
    // Comes first because both messages below begin with this console number.
    m_stack->ConsoleRegister({.ulConsoleID = 7, .ulFlag = CONSOLE_FLAG_REGISTER});
    EXPECT_EQ(m_stack->SwitchVideo({.ulMUID = 1, .ulAnalogCameraID = 12, .ulTrunkID = 3}), 0u);
    EXPECT_EQ(Slice(Sent(sim::SWITCH_VIDEO), 28), Hex("00000007 00000001 80050004 0000000C 80060004 00000003"));
    // The control code has a two-byte element, so 0x10002 is sent as 0002. The parameter -2 keeps
    // all four bytes as FFFFFFFE.
    EXPECT_EQ(m_stack->DCAPTZControl({.ulMUID = 1, .ulAnalogCameraID = 12, .lControlCode = 0x10002, .lParam = -2}), 0u);
    EXPECT_EQ(Slice(Sent(sim::MATRIX_PTZ), 28),
              Hex("00000007 00000001 80050004 0000000C 80070002 0002 80080004 FFFFFFFE"));
}

TEST_F(Requests, LiveChannelNamesItsServerAndRoute) {
    const std::string channel = "11223344 0A000001 901F";
    // An answer body, the result it must give and the relay flag left in the record. A one-byte
    // TLV 4 with value 2 clears the flag, and with value 3 the flag stays set.
    const struct {
        std::string body;
        uint32_t result;
        uint8_t relayed;
    } cases[] = {
        {channel, 0, 1},
        {channel + "0000", 0, 1},
        {channel + "0000 0004 0001 02", 0, 0},
        // Empty TLVs are passed over, an empty TLV 4 too: its value would be the next TLV's first byte.
        {channel + "0000 0005 0000  0004 0000  0004 0001 03", 0, 1},
        {channel + "0000 0004 0000  0004 0001 03", 0, 1},
        // A refusal leaves the record's relay flag set, as at the start of every reading.
        {channel + "0000 0005 0001 03", 0x120, 1},
        {channel + "0000 0004 0002 03", 0x120, 1},
        {"11223344 0A000001 90", 0x120, 1},
    };
    for (const auto& [body, result, relayed] : cases) {
        SCOPED_TRACE(body);
        AnswerWith(sim::START_LIVE, Hex(body));
        auto live = With(&REAL_VIDEO_CHANNEL_INFO::szCameraID, CAMERA);
        EXPECT_EQ(m_stack->StartRealVideoChannel(live), result);
        EXPECT_EQ(live.bIsUseVTDU, relayed);
        // A refused answer gives no stream or address to compare.
        if (result != 0) continue;
        EXPECT_EQ(+live.ulStreamID, 0x44332211u);
        EXPECT_EQ((CNetworkAddr{live.ulServerIP, live.usServerPort}), CNetworkAddr::Parse("10.0.0.1", 8080));
    }
    EXPECT_EQ(Slice(Sent(sim::START_LIVE), 48), Hex("01 00 0A 00 01 00 00 09 00 01 00"));

    auto live = With(&REAL_VIDEO_CHANNEL_INFO::szCameraID, CAMERA);
    ASSERT_EQ(m_stack->StartRealVideoChannel(live), 0u);
    EXPECT_EQ(m_stack->RequestKeyFrame(CAMERA), 0u);
    EXPECT_EQ(m_stack->StopRealVideoChannel(live.ulStreamID), 0u);
    // The platform's side is polled for, as the return of the stop call is not taken as proof that
    // the stream is closed.
    EXPECT_TRUE(Eventually([&] { return !m_platform.Stream(live.ulStreamID).open; }));
    EXPECT_EQ(Slice(Sent(sim::KEY_FRAME), 28), CWriter().Text(CAMERA, 24).Take());

    // Two refusal codes have results of their own; 0x82 ends in the request's general failure,
    // 0x120.
    for (const auto& [code, result] : {std::pair{7, 0x13Du}, {0x324, 0x13Eu}, {0x82, 0x120u}}) {
        m_platform.SetFault(sim::START_LIVE, {.refuse = code});
        EXPECT_EQ(m_stack->StartRealVideoChannel(live), result);
    }
}

TEST_F(Requests, MediaMessagesWriteTheirFieldsToTheLog) {
    CRunLog runLog;
    RECORD_CHANNEL_INFO info{.szStartTime = "20240301100000", .szEndTime = "20240301100500", .ulFileType = 0x181};
    SetField(info.szDeviceID, CAMERA);
    ASSERT_EQ(m_stack->StartRecordChannel(info), 0u);
    EXPECT_EQ(m_stack->PlayRecordCtrl(info.ulStreamID, {RAVO_PLAYBACK_OPERCODE_DROP, 260}), 0u);
    EXPECT_EQ(m_stack->RequestKeyFrame(CAMERA), 0u);
    EXPECT_EQ(m_stack->NotifySendMediaProgressReportRsp({.StreamID = 9, .TransactionNo = 0x12}), 0u);
    m_platform.Send(sim::StreamShutdownReport({5, 6}));
    // Waiting for the notification ensures that the report has been parsed, and its lines written,
    // before the log is read.
    Take(NOTIFY_TYPE_SHUTDOWN_STREAMS);

    const std::string log = runLog.Read();
    // Texts ending in 0x stop before a number that the test does not know. The progress answer's
    // is known, as the caller gave 0x12 and the top bit makes it 0x8012; its length is 8 + 20 + 4
    // + 30 = 62.
    const std::string lines[] = {
        "CreateStartRecordChannelPacket. MsgType: 0x1B00, ProtocolVersion: 0x0100, TransNum: 0x",
        "CreateVCRRequestPacket. MsgType: 0x1B04, ProtocolVersion: 0x0100, TransNum: 0x",
        "CreateRequestKeyFrame. MsgType: 0x1208, ProtocolVersion: 0x0100, TransNum: 0x",
        "CreateRequestKeyFrame. CameraID is " + CAMERA,
        "CreateMediaProgressRspPacket. MsgType: 0x1B08, ProtocolVersion: 0x0100, TransNum: 0x8012, PacketLength: 62",
        "CreateMediaProgressRspPacket. StreamID is 9.",
        "ParseStreamShutDownPacket. MsgType: 0x130D, ProtocolVersion: 0x0100, TransNum: 0x",
        "ParseStreamShutDownPacket. StreamIDCount is 2.",
    };
    for (const std::string& text : lines) EXPECT_THAT(log, LogLine("INFO", "media_packet.cpp", text));
}

TEST_F(Requests, RecordChannelIsOpenedAndSteered) {
    RECORD_CHANNEL_INFO info{.szStartTime = "20240301100000", .szEndTime = "20240301100500", .ulFileType = 0x181};
    SetField(info.szDeviceID, CAMERA);
    // Cuts one answer, leaving 9 bytes of body after the header and session ID. The record is then
    // used again for the call that succeeds.
    m_platform.SetFault(sim::START_PLAYBACK, {.truncate = 37, .times = 1});
    EXPECT_EQ(m_stack->StartRecordChannel(info), 0x12Eu);
    ASSERT_EQ(m_stack->StartRecordChannel(info), 0u);
    EXPECT_EQ((CNetworkAddr{info.ulServerIP, info.usServerPort}),
              CNetworkAddr::Parse(sim::HOST, m_platform.MediaPort()));

    EXPECT_EQ(m_stack->PlayRecordCtrl(info.ulStreamID, {RAVO_PLAYBACK_OPERCODE_DROP, 260}), 0u);
    // The result is not used: the call stands here so that the platform has the control message
    // before its stream is looked at.
    Sent(sim::PLAYBACK_CONTROL);
    const sim::StreamInfo stream = m_platform.Stream(info.ulStreamID);
    EXPECT_EQ(stream.fileType, sim::FILE_DOWNLOAD);
    // The drop operation reaches the platform as a seek to the same position, 260, and as the sole
    // command on the stream.
    EXPECT_THAT(stream.commands, testing::ElementsAre(sim::PlaybackCommand{sim::SEEK, 260}));
}

}  // namespace
