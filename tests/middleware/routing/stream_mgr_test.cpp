/*
 * Tests the stream manager's start, its refusals, its business IDs and the range of data ports.
 * The StreamMgr tests use the rig: they make records with Business, pass them through Call or
 * Start, and compare result codes, notifications and log lines. The first of them makes its own
 * managers from settings written as text, since it needs many broken variants. The DataPorts tests
 * need no manager and work on real sockets.
 */
#include "tests/middleware/routing/routing_rig.h"
#include "tests/middleware/routing/run_log.h"

namespace {

using StreamMgr = CRoutingRig;

TEST_F(StreamMgr, StartsOnlyWithUsableSettings) {
    const std::string port = std::to_string(FreePorts(1));
    const std::string range = "[VIDEO_DATA_DISTRIBUTE_PORR_RANGE]\nPortStart=9000\nPortEnd=9001\n";
    const std::string wall = range + "[REMOTE_DECODER_LISTEN_PORT]\nAuthKey=abc\nListenPort=" + port + "\n";
    // Changes the first occurrence in a copy of the text. The text to be replaced must be there,
    // or replace throws.
    const auto with = [&](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // Two of the port numbers are chosen for what is left of them in 16 bits: 74535 would become
    // 8999 and 74537 would become 9001, the very port it replaces. Both must be refused rather
    // than cut short. A range of a single port is allowed.
    const struct {
        std::string ini;
        uint32_t functionType;
        int32_t result;
    } cases[] = {
        {range, 0, 0},
        {"", 0, -3},
        {with(range, "PortEnd", "End"), 0, -4},
        {with(range, "9001", "8999"), 0, 0x8003},
        {with(range, "9000", "none"), 0xFE, 0},
        {with(range, "9001", "none"), 0, 0x8003},
        {with(range, "9001", "74535"), 0, 0x8003},
        {wall, TV_WALL, 0},
        {with(wall, "9001", "9000"), TV_WALL, 0},
        {with(wall, "9000", "none"), TV_WALL, 0x8003},
        {with(wall, "9001", "74537"), TV_WALL, 0x8003},
        {with(wall, "ListenPort", "Port"), TV_WALL, -1},
        {with(wall, port, "0"), TV_WALL, -1},
        {with(wall, port, "70000"), TV_WALL, -1},
        {with(wall, "AuthKey", "Key"), TV_WALL, -1},
        {with(wall, "abc", ""), TV_WALL, -1},
        {with(wall, "abc", std::string(128, 'k')), TV_WALL, -1},
    };
    for (const auto& [ini, functionType, result] : cases) {
        CINIConfig config;
        config.Parse(ini);
        const auto pStreamMgr = CreateStreamMgr();
        EXPECT_EQ(pStreamMgr->Init({&m_connMgr, &config, &m_timer, &m_bus}, functionType), uint32_t(result)) << ini;
        // The decoders' port stays open after a failure of the port range, which is read last, until Exit.
        const bool listening = functionType == TV_WALL && (result == 0 || result == 0x8003);
        // TestPort says whether a port is free, so it must fail just when the manager is
        // listening.
        EXPECT_EQ(TestPort(std::stoi(port)), !listening) << ini;
        pStreamMgr->Exit();
        EXPECT_TRUE(TestPort(std::stoi(port))) << ini;
    }

    CINIConfig config;
    config.Parse(wall);
    // The connection manager, the timer and the bus are left out in turn. The settings are good,
    // so the missing pointer is the only reason for the refusal, and Exit then answers as for a
    // manager that was never initialised.
    for (const INIT_PARAM_INFO& missing : {INIT_PARAM_INFO{nullptr, &config, &m_timer, &m_bus},
                                           {&m_connMgr, &config, nullptr, &m_bus},
                                           {&m_connMgr, &config, &m_timer, nullptr}}) {
        const auto pStreamMgr = CreateStreamMgr();
        EXPECT_EQ(pStreamMgr->Init(missing, TV_WALL), 0x20u);
        EXPECT_TRUE(TestPort(std::stoi(port))) << "nothing was made";
        EXPECT_EQ(pStreamMgr->Exit(), 0x8000u);
    }
}

TEST_F(StreamMgr, WithTheRightButNoDecoderManagerRefusesEveryBusinessAndSaysSo) {
    CRunLog log;
    // The rig sets a key but no ListenPort unless BootWall is used, so this start fails. The
    // manager remains and has to answer the calls below.
    EXPECT_EQ(Boot(TV_WALL), uint32_t(-1)) << "no port for the decoders";
    auto& view = Business(BUSINESS_TYPE_REAL_VIDEO);
    EXPECT_EQ(Call(&IStreamMgr::InitBusiness, view), 0x8002u);
    EXPECT_EQ(view.m_lBusinessID, 0u) << "refused before it is given an ID";
    m_pStreamMgr->Exit();
    int32_t volume = 0;
    EXPECT_EQ(Call(&IStreamMgr::SetVolumeForAudioCall, 50), 0x8000u);
    EXPECT_EQ(Call(&IStreamMgr::GetVolumeForAudioCall, volume), 0x8000u);
    // Read ends the log, so it comes after the last call whose line is expected.
    EXPECT_THAT(log.Read(),
                testing::AllOf(testing::HasSubstr("CStreamMgr::InitBusiness End. BusinessID(0) Type(0x01)"),
                               testing::HasSubstr("RetCode is 0x8002."),
                               testing::HasSubstr("CStreamMgr::SetVolumeForAudioCall End. RetCode is 0x8000."),
                               testing::HasSubstr("CStreamMgr::GetVolumeForAudioCall End. RetCode is 0x8000.")));
}

TEST_F(StreamMgr, RefusesWhatABusinessTypeDoesNotAllow) {
    ASSERT_EQ(Boot(), 0u);
    // Boot has already initialised the manager, and a second Init is turned down without
    // disturbing it.
    EXPECT_EQ(m_pStreamMgr->Init({&m_connMgr, &m_config, &m_timer, &m_bus}, 0), 3u);
    auto& view = Business(BUSINESS_TYPE_REAL_VIDEO);
    auto& callback = Business(BUSINESS_TYPE_STREAM_CALLBACK);
    auto& wall = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
    const RAVO_PLAYBACK_COMMAND pause{RAVO_PLAYBACK_OPERCODE_PAUSE};

    // None of these businesses has been started yet, so the codes up to the wall's describe calls
    // that come too early or do not suit the type.
    EXPECT_EQ(Call(&IStreamMgr::PlayAudio, view, true), 0x200u);
    EXPECT_EQ(Record(view, "a.tq8"), 0x9003u);
    EXPECT_EQ(Call(&IStreamMgr::SetVolumeForAudioCall, 50), 0x200u);
    EXPECT_EQ(Start(Business(BUSINESS_TYPE_LOCAL_RECORD)), 0x201u);
    EXPECT_EQ(Start(wall), 0xB004u);
    // Unlike the refusal without a decoder manager, this one comes after the business was given
    // its ID.
    EXPECT_NE(wall.m_lBusinessID, 0u);
    EXPECT_EQ(Stop(wall), 0xB004u);
    EXPECT_EQ(Call(&IStreamMgr::CaptureImage, wall, "a.bmp"), 0x201u);
    EXPECT_EQ(Call(&IStreamMgr::CaptureImage, wall, static_cast<const char*>(nullptr)), 0x20u)
        << "a name is looked at before the business";
    EXPECT_EQ(Call(&IStreamMgr::SetVolume, callback, 10), 0x201u);

    view.m_lBusinessType = BUSINESS_TYPE_PLAY_NET_RECORD;
    EXPECT_EQ(Start(view), 0x2001u) << "the record is of another class";
    // The right type is put back before the start, which shows that the earlier refusal does not
    // spoil the record.
    view.m_lBusinessType = BUSINESS_TYPE_REAL_VIDEO;
    ASSERT_EQ(Start(view), 0u);
    EXPECT_EQ(Call(&IStreamMgr::PlayRecordControl, view, pause), 0x9002u);

    // The view is still running here. Exit has to stop it, which shows in the plug-in having no
    // instance left and in the last stream request being its stop.
    EXPECT_EQ(m_pStreamMgr->Exit(), 0u);
    EXPECT_EQ(m_plugin.Instances(), 0u);
    EXPECT_EQ(Reports(NOTIFY_TYPE_STREAM_REQUEST).back(), (Words{view.m_lBusinessID, STREAM_REQUEST_STOP, 0}));
    EXPECT_EQ(Start(view), 0x8000u);
}

TEST_F(StreamMgr, BusinessIDsWrapAroundThoseStillInUse) {
    ASSERT_EQ(Boot(), 0u);
    auto& view = Business(BUSINESS_TYPE_REAL_VIDEO);
    ASSERT_EQ(Start(view), 0u);
    CBusiness refused;
    // These 65536 calls are more than the 65535 IDs from 1 to 0xFFFF, so the numbering must come
    // round and pass both zero and the ID that the view holds. The result of each call is ignored,
    // as only the ID matters.
    for (int i = 0; i < 0x10000; ++i) {
        Call(&IStreamMgr::InitBusiness, refused);
        ASSERT_THAT(refused.m_lBusinessID,
                    testing::AllOf(testing::Ne(view.m_lBusinessID), testing::Gt(0u), testing::Le(0xFFFFu)));
    }
}

TEST(DataPorts, GoRoundTheRangePastPortsTakenOnEitherTransport) {
    const uint16_t first = FreePorts(4);
    CDataPortRange range(first, first + 3);
    const auto local = [&](int offset) { return CNetworkAddr{.m_usPort = htons(first + offset)}; };
    // These handlers do nothing but occupy ports, one kind for each transport.
    struct CUdp : CUdpSockHandle {
        void handle_recv() override {}
    } udp[3];
    struct CTcp : CTcpServerHandle {
        int32_t handle_accept(const CNetworkAddr&, CTcpConnHandle*&) override { return -1; }
    } tcp;
    ASSERT_EQ(udp[0].create(local(1), true) | tcp.listen(local(2)), 0);
    // With first + 1 held on UDP and first + 2 on TCP, the search goes from first to first + 3 and
    // then back to first.
    for (const int offset : {0, 3, 0}) EXPECT_EQ(range.AssignPort(), first + offset);

    ASSERT_EQ(udp[1].create(local(3), true), 0);
    EXPECT_EQ(range.AssignPort(), first) << "the last one handed out is tried too";
    ASSERT_EQ(udp[2].create(local(0), true), 0);
    // Now all four ports are taken, so the search must end after one round with no port.
    EXPECT_EQ(range.AssignPort(), std::nullopt);
}

TEST(DataPorts, APortOnWhichARelaysClosedConnectionLingersIsFree) {
    const uint16_t port = FreePorts(1);
    const sockaddr_in address = CNetworkAddr{.m_lIpAddr = htonl(INADDR_LOOPBACK), .m_usPort = htons(port)}.ToSockAddr();
    const auto* const pAddress = reinterpret_cast<const sockaddr*>(&address);
    const auto tcp = [] { return CFileDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); };
    CFileDescriptor listener = tcp(), client = tcp();
    const int reuse = 1;  // as a relay's listener has it
    // On Linux a socket with this option can take over a lingering port only if the earlier socket
    // had it as well.
    ASSERT_EQ(setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse), 0);
    ASSERT_EQ(bind(listener.Get(), pAddress, sizeof address) | listen(listener.Get(), 1), 0);
    ASSERT_EQ(connect(client.Get(), pAddress, sizeof address), 0);
    CFileDescriptor accepted(accept(listener.Get(), nullptr, nullptr));
    // The side that closes first keeps the port in TIME_WAIT.
    accepted = CFileDescriptor();
    char byte = 0;
    // A result of 0 is the end of the stream, so the accepted side has closed before the client
    // does. That order decides which side lingers.
    ASSERT_EQ(recv(client.Get(), &byte, 1, 0), 0);
    client = CFileDescriptor();
    listener = CFileDescriptor();
    CFileDescriptor plain = tcp();
    // A socket without the reuse option must fail here, which proves that the port really lingers.
    // Without this check TestPort could pass on a port that was simply free.
    ASSERT_NE(bind(plain.Get(), pAddress, sizeof address), 0) << "the port should linger";
    EXPECT_TRUE(TestPort(port));
}

}  // namespace
