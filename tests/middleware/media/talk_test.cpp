/*
 * Tests sound in both directions: CReverseAudioEgress sends talk to the platform, and
 * CReverseAudioIngress captures it from a microphone. Talk has no connection of its own.
 * Talk::Start opens a live view first and hands that view's socket to the egress, so the tests can
 * break or stall the link through the view and read what arrived from the simulated platform. The
 * microphone tests choose an SDL audio driver through the environment before they initialise the
 * ingress, and read the captured frames from reports.
 */
#include "middleware/media/g722/g722_encoder.h"
#include "middleware/media/media_wire.h"
#include "middleware/media/microphone.h"
#include "middleware/media/real_time_ingress.h"
#include "middleware/media/reverse_audio_egress.h"
#include "middleware/media/reverse_audio_ingress.h"
#include "tests/middleware/media/media_test.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;

/// The samples 0, step, 2 * step, ...
Bytes Ramp(size_t samples, size_t step = 1) {
    sim::CWriter writer;
    for (size_t i = 0; i < samples; ++i) writer.Le16(i * step);
    return writer.Take();
}

Bytes Sound(size_t samples) {
    return sim::MakeFrame({}, {}, Ramp(samples));
}

// The order of the members matters: they are destroyed in reverse, so the egress goes before the
// view whose socket it uses, and the platform goes last.
struct Talk : MediaTest {
    // The view must be connected before its socket is passed on, and the egress needs socket and
    // format before Init. With relayed set the link is TCP, otherwise UDP.
    void Start(uint32_t encoder, bool relayed) {
        stream = platform.OpenLive(1);
        Aim(business, platform.MediaPort(), stream);
        business.m_lBusinessType = BUSINESS_TYPE_REVERSE_AUDIO_CALL;
        business.m_ulEncodeType = encoder;
        business.m_bUseVTDU = relayed;
        Prepare(view);
        ASSERT_EQ(view.StartIngress(business), 0u);
        ASSERT_TRUE(Eventually([&] { return platform.Stream(stream).connections == 1; }));
        egress.SetSocket(view.GetSocketID());
        egress.SetAudioFormat(CWaveIn::FORMAT);
        ASSERT_EQ(Prepare(egress, business), 0u);
    }
    // Returns all talk packets received so far, which may be more than asked for. A shortfall is
    // reported but does not end the test, so callers use at(), which throws instead of reading
    // past the end.
    std::vector<Bytes> Heard(size_t packets) {
        EXPECT_TRUE(Eventually([&] { return platform.Stream(stream).talk.size() >= packets; }));
        return platform.Stream(stream).talk;
    }

    sim::CPlatform platform{{.video = {.source = sim::Source::Silent}}};
    uint32_t stream = 0;
    CRealVideoBusiness business;
    CRealTimeIngress view;
    CReverseAudioEgress egress;
};

TEST_F(Talk, GoesByTheTransportOfTheBusinessAndSaysWhich) {
    // The live view asks the media server directly, by UDP; the business would have it relayed over TCP.
    Start(0x31, false);
    // Changed after the view has started, so the view keeps its UDP socket and only the second
    // egress expects TCP.
    business.m_bUseVTDU = true;
    CReverseAudioEgress relayed;
    relayed.SetSocket(view.GetSocketID());
    relayed.SetAudioFormat(CWaveIn::FORMAT);
    ASSERT_EQ(Prepare(relayed, business), 0u);
    CRunLog log;
    EXPECT_EQ(relayed.InsertBuffer(Sound(640)), 0xA241u) << "a UDP socket has no stream to send on";
    EXPECT_THAT(log.Read(), HasSubstr("SendAudioData. ProtocleType is 1."));
    EXPECT_EQ(relayed.SetEgressType(0x99), 0u);
    EXPECT_EQ(relayed.GetEgressType(), 0x99u);
}

TEST_F(Talk, PcmGoesAtHalfTheRateOnTheTransportOfTheView) {
    Start(0x31, false);
    // 3000 samples become 1500, that is 3000 bytes. Each packet has 16 bytes of header and at most
    // 1383 of sound, so they go as 1383 + 1383 + 234, and the other three frames take one packet
    // each.
    egress.InputData(Join({Sound(3000), Sound(640), Sound(640), Sound(640)}));
    const auto packets = Heard(6);
    EXPECT_THAT((std::vector{packets.at(0).size(), packets.at(1).size(), packets.at(2).size()}),
                ElementsAre(1399, 1399, 250));
    // Every second sample is kept, so the ramp rises by 2. The packet has 16 + 640 = 656 bytes,
    // which is the 90 02 in its header, and the 05 00 before it is the packet's number, counted
    // from 0.
    EXPECT_EQ(packets.at(5), Join({Hex("00 01 06 15 05 00 90 02 01 40 1F 00 00 10 01 00"), Ramp(320, 2)}));
    // Packet numbers have 15 bits: 32768 starts again at 0.
    EXPECT_EQ(CByteReader(MakeTalkPacket(32768, {}, {})).At(4).U16(), 0);
    // The frame is cut short, so its data ends before the length it declares.
    EXPECT_EQ(egress.InsertBuffer(ByteView(Sound(640)).first(1000)), 0x20u);
}

TEST_F(Talk, WidebandCodesEveryBlockAfresh) {
    Start(0x30, true);
    // The encoder takes blocks of 640 samples. A refused block uses no packet number, as the sixth
    // packet below still has number 5.
    EXPECT_EQ(egress.InsertBuffer(Sound(500)), 7u);
    egress.InputData(Join(std::vector(6, Sound(640))));

    uint16_t state[G722_STATE_SIZE / 2], coded[40];
    const G722_ENCODER_PARAM encoder{.ulBitRate = 16000, .ulStateSize = sizeof state, .pState = state};
    uint32_t size = 0;
    // A newly initialised encoder codes one block here. The sixth packet must match it, which it
    // would not if state were carried over from the five blocks before. 640 samples at 16 kHz last
    // 40 ms, which at 16000 bit/s makes 80 bytes, or 40 words.
    G722_Encode(G722_EncoderInit(&encoder), reinterpret_cast<const int16_t*>(Ramp(640).data()), 1280, coded, &size);
    sim::CWriter expected;
    expected.Raw(Hex("00 01 06 15 05 00 60 00 08 80 3E 00 00 10 01 00"));
    for (const uint16_t word : coded) expected.Le16(word);
    EXPECT_EQ(Heard(6).at(5), expected.Take());
}

TEST_F(Talk, AfterTheViewBrokeNothingGoesToWhoeverConnectsNext) {
    Start(0x31, true);
    platform.CutStream(stream);
    // The view must have noticed the cut before it is started again.
    ASSERT_TRUE(Eventually([&] { return !reports.Values(NOTIFY_TYPE_STREAM_STATUS).empty(); }));
    // The new connection may get the descriptor number of the old one, so the egress must hold on
    // to the socket itself and not to its number.
    ASSERT_EQ(view.StartIngress(business), 0u);
    CRunLog log;
    // The egress still has the socket of the broken link. It must fail each time and not find its
    // way to the new connection.
    EXPECT_EQ(egress.InsertBuffer(Sound(640)), 0xA241u);
    EXPECT_EQ(egress.InsertBuffer(Sound(640)), 0xA241u);
    egress.StopEgress();
    egress.Release();
    const std::string text = log.Read();
    EXPECT_EQ(LinesWith(text, "Send Audio Data Error On CReverseAudioEgress SendAudioData.").size(), 2u);
    EXPECT_EQ(LinesWith(text, "SendAudioData Error On ReverseAudioEgress InsertBuffer. ErrorCode is 0xA241.").size(),
              2u);
    EXPECT_EQ(LinesWith(text, "CEgress::StopThread end").size(), 1u) << "once, from the stop";
}

TEST_F(Talk, AStalledConnectionDropsPacketsButKeepsTheirFraming) {
    CRawSocket listener(SOCK_STREAM);
    Aim(business, listener.Listen().Port(), 1);
    business.m_lBusinessType = BUSINESS_TYPE_REVERSE_AUDIO_CALL;
    Prepare(view);
    ASSERT_EQ(view.StartIngress(business), 0u);
    CRawSocket server = listener.Accept();
    // The handshake of the view, played by hand: 34 bytes of answer and 40 bytes of request.
    server.Send(Bytes(34)).Receive(40);
    egress.SetSocket(view.GetSocketID());
    egress.SetAudioFormat(CWaveIn::FORMAT);
    ASSERT_EQ(Prepare(egress, business), 0u);

    const Bytes sound = Sound(640);
    size_t whole = 0;
    while (egress.InsertBuffer(sound) == 0) ++whole;
    // Takes the accepted packets, 656 bytes each, and so makes room for more.
    server.Receive(whole * 656);
    ASSERT_TRUE(Eventually([&] { return egress.InsertBuffer(sound) == 0; }));
    view.StopIngress();
    // If part of the refused packet had already gone out, its rest must follow before the next
    // packet, which leaves two whole packets. If nothing of it had gone, one is left. Any other
    // size would mean broken framing.
    EXPECT_THAT(server.Receive().size(), testing::AnyOf(656, 2 * 656));
}

// Each step mends the fault before it, so that Init gets as far as the next check: no socket,
// wrong business type, unknown protocol.
TEST_F(Talk, InitFailures) {
    EXPECT_EQ(egress.SetSocket(nullptr), 0xA103u);
    egress.SetAudioFormat(CWaveIn::FORMAT);
    EXPECT_EQ(egress.Init(business, param), 0xA101u);
    egress.SetSocket(std::make_shared<CSocket>(CFileDescriptor(), true));
    EXPECT_EQ(egress.Init(business, param), 0x201u);
    business.m_lBusinessType = BUSINESS_TYPE_REVERSE_AUDIO_CALL;
    business.m_lProtocolType = 2;
    EXPECT_EQ(egress.Init(business, param), 0x20u);
}

using Microphone = MediaTest;

TEST_F(Microphone, GivesFramesOf40MsAtTheChosenVolume) {
    // 30 seconds of sound at 32000 bytes a second. All bytes are equal, so a frame looks the same
    // wherever in the file it starts.
    PutFile(folder / "in.raw", std::string(30 * 32000, '\x10'));
    // SDL's disk driver reads the recording from a file. These variables stay set for the process,
    // so a test that depends on the driver sets its own.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1);
    CReverseAudioIngress ingress;
    Prepare(ingress);
    AUDIO_DATA_FORMAT format{};
    EXPECT_EQ(ingress.GetAudioFormat(format), 0u);
    EXPECT_EQ(memcmp(&format, Hex("01 80 3E 00 00 10 01").data(), 7), 0);
    ASSERT_EQ(ingress.StartIngress(CBusiness()), 0u);
    EXPECT_EQ(ingress.StartIngress(CBusiness()), 0xA202u);

    const auto hears = [&](uint8_t byte) {
        // 1280 bytes are 640 samples of 16 bits, 40 ms at 16 kHz, behind a frame header of 24
        // bytes.
        const Bytes frame = sim::CWriter().Zeros(20).Le16(1280).Zeros(2).Raw(Bytes(1280, byte)).Take();
        return Eventually([&] { return std::ranges::count(reports.Frames(), frame) > 0; });
    };
    EXPECT_TRUE(hears(0x10));
    EXPECT_EQ(ingress.SetVolume(101), 0x20u);
    EXPECT_EQ(ingress.SetVolume(0), 0u);
    EXPECT_TRUE(hears(0));
    int32_t volume = 0;
    ingress.SetVolume(50);
    ingress.GetVolume(volume);
    // 50 percent of 65535 is 32767.5, stored as 32767; turned back into percent that is 49.99,
    // read as 49.
    EXPECT_THAT((std::vector{CSoundInput::GetVolume(), uint32_t(volume)}), ElementsAre(32767, 49)) << "both cut off";
    EXPECT_EQ(ingress.StopIngress(), 0u);
    EXPECT_EQ(ingress.StopIngress(), 0xA221u);
}

TEST_F(Microphone, MayBeMissing) {
    setenv("SDL_AUDIODRIVER", "none", 1);
    CRunLog log;
    CReverseAudioIngress ingress;
    EXPECT_EQ(ingress.Init(param), 0xA200u);
    // A failed Init leaves the object usable: later calls answer with an error or, like SetVolume,
    // still succeed.
    EXPECT_EQ(ingress.GetWaveInState(), 2);
    EXPECT_EQ(ingress.StartIngress(CBusiness()), 0xA100u);
    EXPECT_EQ(ingress.SetVolume(5), 0u);
    EXPECT_THAT(log.Read(), AllOf(HasSubstr("There's No WaveIn Device On Init WaveIn."),
                                  HasSubstr("Init WaveIn Error On Init ReverseAudioIngress. ErrorCode is 0xA200."),
                                  HasSubstr("ReverseAudioIngress hasn't Inited On Start ReverseAudioIngress.")));
}

TEST_F(Microphone, ThatCannotBeOpenedSaysSoAndMayBeTriedAgain) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1);
    CRunLog log;
    CReverseAudioIngress ingress;
    Prepare(ingress);
    // The recording does not exist yet. Init does not open the device, so the fault shows at the
    // start.
    EXPECT_EQ(ingress.StartIngress(CBusiness()), 0xA203u);
    EXPECT_THAT(log.Read(), AllOf(HasSubstr("waveInOpen Error On Open WaveIn. ErrorCode is 0x0002."),
                                  HasSubstr("Open WaveIn Error On Start ReverseAudioIngress. ErrorCode is 0xA203.")));

    PutFile(folder / "in.raw", std::string(32000, '\x10'));
    // Works without another Init, so the failed start must have left the ingress ready.
    ASSERT_EQ(ingress.StartIngress(CBusiness()), 0u);
    EXPECT_TRUE(Eventually([&] { return !reports.Frames().empty(); }));
}

// Calls the callback directly, as the capture would, to reach the checks that a working capture
// does not trigger.
TEST_F(Microphone, TheCaptureAndItsCallbackRefuseWhatTheyCannotServe) {
    CWaveIn waveIn;
    EXPECT_EQ(waveIn.Init(0), 0x20u);
    EXPECT_EQ(waveIn.Open(), 0x2001u);
    EXPECT_EQ(waveIn.Close(), 0xA201u);
    EXPECT_EQ(waveIn.RegisterCallBack({31, nullptr, nullptr}), 0x20u);

    CReverseAudioIngress ingress;
    const Bytes frame = Sound(640);
    NOTIFY_MEDIA_DATA body{0, frame.data(), static_cast<uint32_t>(frame.size())};
    UNIFY_CALLBACK_PARAM data{NOTIFY_TYPE_MEDIA_DATA, &body, sizeof body};
    EXPECT_EQ(CReverseAudioIngress::UnifyCallBack(&data, ingress.AsUserData()), 0x20u);  // nobody to report to yet
    ingress.SetIngressID(GRESS_PORT);
    ingress.RegisterCallBack(reports.Registration());
    UNIFY_CALLBACK_PARAM wrongType = data, shortBody = data;
    wrongType.ulNotifyType = NOTIFY_TYPE_WRITE_FILE_ERROR;
    shortBody.ulNotifyInfoLen = 8;
    for (UNIFY_CALLBACK_PARAM* pRefused : {&wrongType, &shortBody, static_cast<UNIFY_CALLBACK_PARAM*>(nullptr)}) {
        EXPECT_EQ(CReverseAudioIngress::UnifyCallBack(pRefused, ingress.AsUserData()), 0x20u);
    }
    // The user data points to a live object of the wrong class, so the callback has to check the
    // type before it uses the object.
    struct CStranger : CUlxObject {
    } stranger;
    EXPECT_EQ(CReverseAudioIngress::UnifyCallBack(&data, stranger.AsUserData()), 0x2001u);
    EXPECT_THAT(reports.Frames(), IsEmpty());
    // The capture's port of 0 becomes the ingress's own, which the receiver checks.
    EXPECT_EQ(CReverseAudioIngress::UnifyCallBack(&data, ingress.AsUserData()), 0u);
    EXPECT_THAT(reports.Frames(), ElementsAre(frame));
}

}  // namespace
