#include "middleware/media/media_wire.h"
#include "middleware/media/real_time_ingress.h"
#include "simulator/probes.h"
#include "tests/middleware/media/media_test.h"

namespace {

using testing::HasSubstr;

struct Live : MediaTest {
    Live() { Prepare(ingress); }

    void Start(uint32_t protocol, sim::Video video = {.source = sim::Source::Silent}) {
        platform.Edit([&](sim::State& state) { state.cameras[1].video = video; });
        stream = platform.OpenLive(1);
        Aim(business, platform.MediaPort(), stream, protocol);
        ASSERT_EQ(ingress.StartIngress(business), 0u);
    }
    bool Connected() {
        return Eventually([&] { return platform.Stream(stream).connections == 1; });
    }
    bool Received(size_t frames) {
        return Eventually([&] { return reports.Ticks().size() >= frames; });
    }
    std::vector<uint32_t> Statuses() const { return reports.Values(NOTIFY_TYPE_STREAM_STATUS); }
    bool Broke() {
        return Eventually([&] { return std::ranges::count(Statuses(), 2) > 0; });
    }

    sim::CPlatform platform;
    uint32_t stream = 0;
    CRealVideoBusiness business;
    CRealTimeIngress ingress;
};

TEST_F(Live, DirectVideoAsksThreeTimesByUdpWithTheCameraId) {
    CRawSocket server(SOCK_DGRAM);
    Aim(business, server.Port(), 0x01020304, PROTOCOL_TYPE_TCP);
    business.m_bUseVTDU = false;
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    const Bytes request =
        sim::CWriter().Raw(Hex("01 00 13 04 00 00 00 26")).Text(sim::CameraId(1)).Raw(Hex("01020304")).Zeros(6).Take();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(server.Receive(), request);
    ingress.StopIngress();
    EXPECT_FALSE(server.HasInput());
}

TEST_F(Live, TheRelayIsAskedWithTheSessionIdAndAShortReplyBreaksTheStream) {
    CRawSocket server(SOCK_STREAM);
    Aim(business, server.Listen().Port(), 0x01020304);
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    EXPECT_EQ(server.Accept().Send(Bytes(33)).Receive(40), sim::CWriter()
                                                               .Raw(Hex("00 01 04 13 00 00 28 00"))
                                                               .Text(business.m_pszSessionID)
                                                               .Raw(Hex("04030201"))
                                                               .Zeros(8)
                                                               .Take());
    EXPECT_TRUE(Broke());
}

TEST_F(Live, TcpLosesNothingAtFullSpeedAndStartsAgain) {
    tuning.ulStatisticsPeriodMs = 1;
    const sim::Video video{.source = sim::Source::Synthetic,
                           .sizes = {16, 1352, 1353, 7500, 120000},
                           .interval = sim::Milliseconds(0),
                           .limit = 200};
    Start(PROTOCOL_TYPE_TCP, video);
    ASSERT_TRUE(Received(200));
    ingress.StopIngress();
    Start(PROTOCOL_TYPE_TCP, video);
    ASSERT_TRUE(Received(400));

    uint32_t number = 0;
    for (const Bytes& frame : reports.Frames()) {
        ASSERT_EQ(sim::ReadSynthetic(ByteView(frame).subspan(FRAME_HEADER_SIZE)).value().number, number++ % 200);
    }
    EXPECT_THAT(Statuses(), ElementsAre(1, 1));
    const auto statistics = reports.Words(NOTIFY_TYPE_BASIC_MEDIA_INFO);
    ASSERT_FALSE(statistics.empty());
    EXPECT_EQ(statistics.back()[0], BUSINESS_ID);
    EXPECT_EQ(statistics.back()[1], PROTOCOL_TYPE_TCP);
}

TEST_F(Live, ABadNetworkCostsFramesButNeverCorruptsOrReordersThem) {
    platform.Edit([](sim::State& state) { state.media = {.loss = 0.03, .duplication = 0.2, .reordering = 0.2}; });
    Start(PROTOCOL_TYPE_UDP,
          {.source = sim::Source::Synthetic, .sizes = {500, 4000}, .interval = sim::Milliseconds(1)});
    ASSERT_TRUE(Received(200));
    int64_t last = -1;
    for (const Bytes& frame : reports.Frames()) {
        const int64_t number = sim::ReadSynthetic(ByteView(frame).subspan(FRAME_HEADER_SIZE)).value().number;
        EXPECT_GT(number, std::exchange(last, number));
    }
    EXPECT_GT(last, 200);
}

TEST_F(Live, OddDatagramsAndStrangersAreDropped) {
    Start(PROTOCOL_TYPE_UDP);
    ASSERT_TRUE(Connected());
    const uint16_t port = ingress.GetSocketID()->LocalAddr().HostPort();
    CRawSocket(SOCK_DGRAM, "127.0.0.2").Connect(port).Send(sim::MakePackets(1, Frame(111))[0]);
    Bytes oversize = sim::MakePackets(2, Frame(222))[0];
    oversize.resize(3000);
    CRawSocket(SOCK_DGRAM).Connect(port).Send({}).Send(oversize).Send(sim::MakePackets(3, Frame(333))[0]);
    ASSERT_TRUE(Received(1));
    EXPECT_THAT(reports.Ticks(), ElementsAre(333));
    EXPECT_THAT(Statuses(), ElementsAre(1));
}

TEST_F(Live, APacketTooLongForItsBufferIsPassedOverWithItsBody) {
    CRawSocket server(SOCK_STREAM);
    Aim(business, server.Listen().Port(), 1);
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    CRawSocket media = server.Accept();
    media.Receive(40);
    // Its body begins with what would read as a packet of its own.
    Bytes body = sim::MakePackets(2, Frame(222))[0];
    body.resize(MAX_PACKLEN);
    const Bytes tooLong =
        sim::CWriter().Le32(1).Le32(0).U8(0).U8(0).U8(1).U8(0).Le16(uint16_t(body.size())).Raw(body).Take();
    media.Send(Bytes(MEDIA_REPLY_SIZE)).Send(tooLong).Send(sim::MakePackets(3, Frame(333))[0]);
    ASSERT_TRUE(Received(1));
    ingress.StopIngress();
    EXPECT_THAT(reports.Ticks(), ElementsAre(333));
    EXPECT_THAT(Statuses(), ElementsAre(1));
}

TEST_F(Live, SilenceBreaksAStreamWhateverStrangersSend) {
    tuning.ulReceiveTimeoutMs = 300;
    CRawSocket server(SOCK_DGRAM), stranger(SOCK_DGRAM, "127.0.0.2");
    Aim(business, server.Port(), 1, PROTOCOL_TYPE_UDP);
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    if (const auto socket = ingress.GetSocketID()) stranger.Connect(socket->LocalAddr().HostPort());
    EXPECT_TRUE(Eventually([&] {
        stranger.Send(sim::MakePackets(1, Frame(1))[0]);
        return Statuses() == std::vector<uint32_t>{2};
    }));
    EXPECT_EQ(ingress.GetSocketID(), nullptr);
}

TEST_F(Live, StoppingASilentStreamNeitherWaitsForItNorReportsABreak) {
    tuning.ulReceiveTimeoutMs = 3600'000;
    for (const uint32_t protocol : {PROTOCOL_TYPE_UDP, PROTOCOL_TYPE_TCP}) {
        Start(protocol);
        ASSERT_TRUE(Connected());
        ingress.StopIngress();
    }
    platform.Edit([](sim::State& state) { state.media.ignoreRequests = true; });
    Start(PROTOCOL_TYPE_TCP);
    ingress.StopIngress();
    EXPECT_THAT(Statuses(), IsEmpty());
}

TEST_F(Live, ARefusalOrAClosedConnectionIsReportedOnce) {
    Start(PROTOCOL_TYPE_TCP);
    ASSERT_TRUE(Connected());
    platform.PushFrame(stream, Frame(1));
    platform.CutStream(stream);
    ASSERT_TRUE(Broke());
    platform.Edit([](sim::State& state) { state.media.refusal = 5; });
    Start(PROTOCOL_TYPE_TCP);
    EXPECT_TRUE(Eventually([&] { return Statuses().size() == 3; }));
    ingress.StopIngress();
    EXPECT_THAT(Statuses(), ElementsAre(1, 2, 2));
}

TEST_F(Live, TheLogTellsAStreamThatBreaksFromOneThatIsStopped) {
    CRunLog log;
    Start(PROTOCOL_TYPE_TCP);
    ASSERT_TRUE(Connected());
    platform.PushFrame(stream, Frame(1));
    ASSERT_TRUE(Received(1));
    platform.CutStream(stream);
    ASSERT_TRUE(Broke());
    Start(PROTOCOL_TYPE_UDP);
    ASSERT_TRUE(Connected());
    ingress.StopIngress();

    const std::string text = log.Read();
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::FrameDataProc Receive the first frame comes"),
                ElementsAre(HasSubstr("INFO|")));
    EXPECT_THAT(LinesWith(text, "TcpMediaDataReceive, recvWithTimeout Receive pack header error:"),
                ElementsAre(HasSubstr("INFO|")));
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::DataRecvThreadEntry Media Connection Disconnected!!!"),
                ElementsAre(HasSubstr("ERROR|")))
        << "the stop is no break";
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::DataRecvThread TcpMediaDataReceive returns: 40968"),
                testing::SizeIs(1));
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::DataRecvThread Finished returns: "),
                ElementsAre(testing::EndsWith("returns: 0"), testing::EndsWith("returns: 0")))
        << "the thread itself ends well, broken or stopped";
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::DataRecvThreadEntry DoReceiveMediaData returns :"),
                ElementsAre(testing::EndsWith("returns :0"), testing::EndsWith("returns :0")));
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::DataRecvThread Send UDP media request result is:40"),
                testing::SizeIs(3));
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::StopReceiveMediaData WaitForSingleObject = 0"), testing::SizeIs(1));
    // Each start registers the reassembly's callback once its socket is open.
    const std::string start = "StartReceiveMediaData ip=", reg = "CPackManager::RegisterDataCallBack pUserData = ";
    EXPECT_THAT(Sequence(text, {start, reg}), ElementsAre(start, reg, start, reg));
    EXPECT_THAT(LinesWith(text, "CRealTimeIngress::StopIngress Finished waiting medai thread"),
                ElementsAre(HasSubstr("INFO|")));
    EXPECT_THAT(LinesWith(text, "Exit  CRealTimeIngress::UnifyCallBack(),NotifyType: 0xE002 successfully."),
                ElementsAre(HasSubstr("DEBUG|")));
}

TEST_F(Live, StartFailures) {
    CRunLog log;
    CRealTimeIngress fresh;
    Prepare(fresh);
    const CRawSocket closedPort(SOCK_STREAM);
    Aim(business, closedPort.Port(), 1);
    EXPECT_EQ(fresh.StartIngress(business), 0xA007u);
    EXPECT_EQ(fresh.StartIngress(CBusiness()), 0x2001u);
    EXPECT_EQ(fresh.StopIngress(), 0u);
    EXPECT_EQ(CRealTimeIngress().StartIngress(business), 2u);
    CRealTimeIngress neverStarted;
    Prepare(neverStarted);
    EXPECT_EQ(neverStarted.Release(), 0u);

    const std::string text = log.Read();
    EXPECT_THAT(LinesWith(text, "Enter CNetVideoReceiver::RegisterCallBack(Type:0x1E)."), testing::SizeIs(2));
    // Neither the stop after the failed start nor the release of the one never started found a socket to close.
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::StopReceiveMediaData Pointer is NULL!"),
                ElementsAre(HasSubstr("ERROR|"), HasSubstr("ERROR|")));
    EXPECT_THAT(LinesWith(text, "CNetVideoReceiver::StopReceiveMediaData"), testing::SizeIs(4));
    // The reassembly's callback is registered by a start that has its socket, not before.
    EXPECT_THAT(LinesWith(text, "CPackManager::RegisterDataCallBack"), IsEmpty());
}

}  // namespace
