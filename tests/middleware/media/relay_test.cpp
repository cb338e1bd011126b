/*
 * Runs a CNetEgress as a relay on a loopback port and plays its decoder, and the peers it must
 * refuse, with raw sockets. Start picks the port and brings the relay up for UDP or TCP; a 40-byte
 * request from the configured address makes its sender the decoder, and the relay answers with 34
 * bytes. From then on the frames given to InputData reach that peer as packets, which the tests
 * compare with sim::MakePackets. Tests that change tuning do so before Start.
 */
#include "middleware/media/net_egress.h"
#include "tests/middleware/media/media_test.h"

namespace {

const Bytes REQUEST = sim::CWriter().Raw(Hex("00 01 04 13 00 00 28 00")).Text("a key, any will do", 32).Take();
// The same header with the two bytes of each 16-bit word exchanged, and a zero key. The relay must
// accept it and give the same REPLY.
const Bytes SWAPPED_REQUEST = sim::CWriter().Raw(Hex("01 00 13 04 00 00 00 28")).Zeros(32).Take();
// 8 + 20 + 2 + 4 = 34 bytes. The TCP tests pass that count to Receive, because a stream has no
// packet boundaries.
const Bytes REPLY = sim::CWriter().Raw(Hex("00 01 01 00 00 00 22 00")).Zeros(20).Raw(Hex("04 13")).Le32(0).Take();

struct Relay : MediaTest {
    void Start(int type) {
        business.m_lProtocolType = type == SOCK_STREAM;
        business.m_ulDecoderIP = htonl(INADDR_LOOPBACK);
        // Another test may take the free port before the relay does.
        ASSERT_TRUE(Eventually([&] {
            // The temporary socket closes at the end of this statement, so its port is free again
            // when Prepare wants it. A failed try starts over with a new port.
            port = business.m_usRemoteDispatchPort = CRawSocket(type).Port();
            return Prepare(egress, business) == 0;
        }));
    }

    uint16_t port = 0;
    CRealVideoBusiness business;
    CNetEgress egress;
};

TEST_F(Relay, UdpServesOnlyAValidRequestFromTheDecoder) {
    CRunLog log;
    Start(SOCK_DGRAM);
    EXPECT_EQ(CNetEgress().Init(business, param), 0xA006u);
    EXPECT_EQ(egress.InsertBuffer(Frame(1)), 0u);
    CRawSocket stranger(SOCK_DGRAM, "127.0.0.2"), stray(SOCK_DGRAM), decoder(SOCK_DGRAM);
    stranger.Connect(port).Send(REQUEST).Send({});
    // The right address with wrong contents: lengths 0 and 38, then 41 zero bytes, which are long
    // enough but have message type 0.
    stray.Connect(port).Send({}).Send(ByteView(REQUEST).first(38)).Send(Bytes(41));
    // A longer request is read as its first 40 bytes.
    ASSERT_EQ(decoder.Connect(port).Send(Join({SWAPPED_REQUEST, {0}})).Receive(), REPLY);
    // Correct this time, but the decoder has already been served, so this must get nothing.
    stray.Send(REQUEST);

    // The first packet of a frame adds 24 bytes and each later one 14, with a limit of 1400. So
    // 5000 bytes travel as 1376 + 1386 + 1386 + 852, and the last packet has 866.
    const std::pair<size_t, std::vector<size_t>> cases[] = {
        {24, {48}}, {1376, {1400}}, {1377, {1400, 15}}, {5000, {1400, 1400, 1400, 866}}};
    // Frame(1) went in before there was a decoder and still used up number 1, so the first frame
    // received here is number 2.
    uint32_t frameId = 1;
    for (const auto& [frameSize, packetSizes] : cases) {
        const Bytes frame = Frame(7, true, frameSize);
        egress.InputData(frame);
        const auto expected = sim::MakePackets(++frameId, frame);
        for (size_t i = 0; i < packetSizes.size(); ++i) {
            const Bytes packet = decoder.Receive();
            EXPECT_EQ(packet.size(), packetSizes[i]);
            EXPECT_EQ(packet, expected.at(i));
        }
    }
    EXPECT_FALSE(stranger.HasInput());
    EXPECT_FALSE(stray.HasInput());
    // What a stranger sends leaves no trace: nobody else can fill the log.
    const std::string text = log.Read();
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("127.0.0.2")));
    // An empty datagram is a request of the wrong length, not a failure to read.
    for (const char* line :
         {"handle_recv Wrong MsgLen=38", "handle_recv Wrong MsgLen=0", "handle_recv Wrong MsgType=0"}) {
        EXPECT_EQ(LevelOf(text, line), "WARNING") << line;
    }
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("handle_recv Error")));
}

TEST_F(Relay, JunkFromTheDecodersAddressWritesFewLines) {
    // Anyone who shares the decoder's address, or forges it, may send what he likes until its request comes.
    CRunLog log;
    Start(SOCK_DGRAM);
    constexpr size_t DATAGRAMS = 200;
    CRawSocket junk(SOCK_DGRAM), decoder(SOCK_DGRAM);
    junk.Connect(port);
    for (size_t i = 0; i < DATAGRAMS; ++i) junk.Send(Bytes(30));
    ASSERT_EQ(decoder.Connect(port).Send(REQUEST).Receive(), REPLY);
    // At least one line must tell of the junk, but fewer than 25 for 200 datagrams.
    EXPECT_THAT(LinesWith(log.Read(), "handle_recv Wrong MsgLen=30").size(),
                testing::AllOf(testing::Gt(0u), testing::Lt(DATAGRAMS / 8)));
}

TEST_F(Relay, AnIdleUdpRelayEchoesTheRequest) {
    tuning.ulRelayKeepAliveMs = 10;
    Start(SOCK_DGRAM);
    CRawSocket decoder(SOCK_DGRAM);
    ASSERT_EQ(decoder.Connect(port).Send(REQUEST).Receive(), REPLY);
    // The keep-alive is the first 34 of the request's 40 bytes.
    EXPECT_EQ(decoder.Receive(), Bytes(REQUEST.begin(), REQUEST.begin() + 34));
}

TEST_F(Relay, AnIdleTcpRelayHasNoKeepAliveToSend) {
    CRunLog log;
    tuning.ulRelayKeepAliveMs = 10;
    Start(SOCK_STREAM);
    CRawSocket decoder(SOCK_STREAM);
    ASSERT_EQ(decoder.Connect(port).Send(REQUEST).Receive(34), REPLY);
    const auto count = [&](const char* text) { return LinesWith(log.SoFar(), text).size(); };
    // A second failure shows that the relay carries on after the first.
    ASSERT_TRUE(
        Eventually([&] { return count("CNetEgress::InsertBuffer,fail to SendUDPHeartBeat ,EgressID=7") >= 2; }));
    const std::string text = log.Read();
    EXPECT_EQ(LevelOf(text, "CNetEgress::SendUDPHeartBeat, udphandle is null."), "ERROR");
    EXPECT_EQ(LevelOf(text, "CNetEgress::InsertBuffer,fail to SendUDPHeartBeat ,EgressID=7"), "ERROR");
    EXPECT_FALSE(decoder.HasInput());
}

TEST_F(Relay, BadConnectionsDoNotKeepTheDecoderOut) {
    CRunLog log;
    Start(SOCK_STREAM);
    constexpr size_t STRANGERS = 50;
    for (size_t i = 0; i < STRANGERS; ++i) {
        EXPECT_THAT(CRawSocket(SOCK_STREAM, "127.0.0.2").Connect(port).Send(REQUEST).Receive(), IsEmpty());
    }
    // A stranger who knocks on and on cannot fill the log.
    EXPECT_THAT(LinesWith(log.Read(), "handle_accept Refused IP=127.0.0.2").size(),
                testing::AllOf(testing::Gt(0u), testing::Lt(STRANGERS / 2)));
    // A refused request ends its connection, which keeps no descriptor of ours.
    EXPECT_TRUE(CRawSocket(SOCK_STREAM).Connect(port).Send(Bytes(40)).Ends());
    CRawSocket(SOCK_STREAM).Connect(port);
    std::vector<CRawSocket> unfinished;
    // These stay open two bytes short of a request, so the relay has to serve the decoder while
    // they wait.
    for (int i = 0; i < 10; ++i) unfinished.emplace_back(SOCK_STREAM).Connect(port).Send(ByteView(REQUEST).first(38));

    CRawSocket decoder(SOCK_STREAM);
    // The request comes in two pieces with another peer's bad request in between, so each
    // connection must collect its own bytes.
    decoder.Connect(port).Send(ByteView(REQUEST).first(3));
    EXPECT_THAT(CRawSocket(SOCK_STREAM).Connect(port).Send(Bytes(40)).Receive(), IsEmpty());
    ASSERT_EQ(decoder.Send(ByteView(REQUEST).subspan(3)).Receive(34), REPLY);
    EXPECT_THAT(CRawSocket(SOCK_STREAM).Connect(port).Send(REQUEST).Receive(), IsEmpty());
    // These two bytes complete the 40, but the decoder's place is taken by now.
    EXPECT_THAT(unfinished.back().Send(Bytes(2)).Receive(), IsEmpty());

    const std::vector<Bytes> backlog{Frame(1, true, MAX_FRAME_SIZE), Frame(2), Frame(3)};
    // One call carries three frames; the relay must split them and number them 1 to 3.
    egress.InputData(Join(backlog));
    for (uint32_t i = 0; i < backlog.size(); ++i) {
        const Bytes expected = Join(sim::MakePackets(i + 1, backlog[i]));
        EXPECT_TRUE(decoder.Receive(expected.size()) == expected);
    }
}

TEST_F(Relay, ADecoderThatStopsReadingCannotBlockTheStop) {
    Start(SOCK_STREAM);
    CRawSocket decoder(SOCK_STREAM);
    ASSERT_EQ(decoder.Connect(port).Send(REQUEST).Receive(34), REPLY);
    const Bytes frame = Frame(1, true, MAX_FRAME_SIZE);
    int queued = 0;
    // Only accepted frames are counted, because && skips the increment when InputData fails; a
    // refused frame is tried again.
    ASSERT_TRUE(Eventually([&] { return egress.InputData(frame) == 0 && ++queued == 200; }));
    EXPECT_EQ(egress.StopEgress(), 0u);
    // The stop has closed the port.
    EXPECT_FALSE(CRawSocket(SOCK_STREAM).TryConnect(port));
}

TEST_F(Relay, EndsWhenTheDecoderHasGoneAndSaysSo) {
    CRunLog log;
    Start(SOCK_STREAM);
    EXPECT_TRUE(egress.IsRunning());
    // The temporary socket closes at the end of this statement, which is how the decoder goes
    // away.
    ASSERT_EQ(CRawSocket(SOCK_STREAM).Connect(port).Send(REQUEST).Receive(34), REPLY);
    // Frames may still be accepted until the relay notices the closed connection, hence the
    // repeated tries.
    EXPECT_TRUE(Eventually([&] { return egress.InputData(Frame(1)) == 0xA102; }));
    EXPECT_FALSE(egress.IsRunning());
    EXPECT_THAT(log.Read(),
                testing::AllOf(testing::HasSubstr("CNetEgressTcpConnHandle::handle_recv Send Data"),
                               testing::HasSubstr("CNetEgress::InsertBuffer, fail to SendPack,EgressID=7")));
}

}  // namespace
