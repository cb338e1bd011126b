// The client's tests exercise the protocols. These check the instruments that those tests rely on.

#include <gmock/gmock.h>

#include "simulator/frames.h"
#include "simulator/net.h"
#include "simulator/platform.h"
#include "simulator/probes.h"
#include "simulator/remote_decoder.h"
#include "simulator/sound.h"
#include "tests/support/hex.h"
#include "tests/support/wait.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace sim {
namespace {

using testing::ElementsAre;

// Decodes what the simulator's encoders produce with independent means, talks to a simulated
// platform over real TCP connections, and compares one decoder packet with known bytes. Pictures
// are recognised by the mark drawn into them, sound by its measured tone, and synthetic frames by
// their running number. CViewer puts media packets back together into frames for the download and
// playback test, while the login test exchanges raw messages over its own socket.
constexpr Encoder ENCODERS[] = {Encoder::Gorsk, Encoder::Ketrel, Encoder::Sabrel};

// Decodes the bytes as a single packet. If any step from opening the codec to receiving the frame
// fails, the result is empty, and everything is freed either way.
std::vector<int16_t> DecodeSound(AVCodecID id, ByteView bytes) {
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(id));
    // These codecs have no header to read the format from, so it must be set before the codec is
    // opened.
    context->sample_rate = 8000;
    context->ch_layout.nb_channels = 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Allocates the zeroed padding that libavcodec's decoders may read beyond the data, which is
    // why the bytes are copied in and not just pointed to.
    av_new_packet(packet, static_cast<int>(bytes.size()));
    std::ranges::copy(bytes, packet->data);
    std::vector<int16_t> samples;
    if (avcodec_open2(context, nullptr, nullptr) == 0 && avcodec_send_packet(context, packet) == 0 &&
        avcodec_receive_frame(context, frame) == 0) {
        // Holds for the codecs used here, which all give interleaved 16-bit samples.
        std::copy_n(reinterpret_cast<int16_t*>(frame->data[0]), frame->nb_samples, std::back_inserter(samples));
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return samples;
}

/// A media connection over TCP.
class CViewer {
public:
    // The 34-byte reply has to be read in full, or NextFrame would take what is left of it for a
    // packet head.
    CViewer(const CPlatform& platform, uint32_t stream) {
        Bytes reply;
        EXPECT_TRUE(m_socket.Connect({.port = platform.MediaPort()}) &&
                    m_socket.Send(MakeMessage(MEDIA_REQUEST, 0, "", CWriter().Le32(stream).Zeros(8))) &&
                    m_socket.Receive(reply, 34));
    }

    /// No bytes at the end of a download or of the connection.
    Bytes NextFrame() {
        // Receive appends, so the frame lives across the packets while each head starts out empty.
        // Byte 8 of a head is 0xFF at the end, bytes 12 and 13 hold the length of what follows,
        // and byte 9 counts packets from 0 up to the total in byte 10: number 2 of 3 is the last.
        for (Bytes frame;;) {
            Bytes head;
            if (!m_socket.Receive(head, PACKET_HEAD_SIZE) || head[8] == 0xFF) return {};
            if (!m_socket.Receive(frame, CReader(head, 12).Le16())) return {};
            if (head[9] + 1 == head[10]) return {frame.begin() + STREAM_HEADER_SIZE, frame.end()};
        }
    }

    uint32_t NextNumber() {
        const Bytes frame = NextFrame();
        return ReadSynthetic(CReader(frame, FRAME_HEADER_SIZE).Raw(frame.size() - FRAME_HEADER_SIZE)).value().number;
    }

private:
    CSocket m_socket{CSocket::Kind::Tcp, {}};
};

TEST(Simulator, EveryPictureOfEveryEncoderDecodesToItsMark) {
    for (const Encoder encoder : ENCODERS) {
        const auto marks = DecodeMarks(MakeFrames(37, {.encoder = encoder, .width = 176, .height = 144}, 110));
        ASSERT_EQ(marks.size(), 110u);
        for (int i = 0; i < 110; ++i) EXPECT_EQ(marks[i], (Mark{37, i % SCENE_PICTURES}));
    }
}

TEST(Simulator, FullSizeVideoHasTheRateOfARealCamera) {
    size_t bytes = 0;
    // Two seconds of video without sound, so bytes * 8 / 2 is bits per second. Between 1.2 and 1.8
    // million pass.
    for (const Bytes& frame : MakeFrames(1, {.sound = false}, 2 * FRAME_RATE)) bytes += frame.size();
    EXPECT_NEAR(bytes * 8 / 2, 1'500'000, 300'000);
}

TEST(Simulator, AKeyFrameRequestAndSteeringEachGiveAPictureThatDecodesAlone) {
    CFrameSource source(2, {.width = 176, .height = 144});
    for (int i = 0; i < 30; ++i) source.Next();
    // This picture builds on those before it, so on its own it decodes to nothing.
    EXPECT_THAT(DecodeMarks(source.Next()), ElementsAre());
    source.RequestKeyFrame();
    // 31 pictures have gone before, yet the one that answers the request is number 25 of the
    // scene.
    EXPECT_THAT(DecodeMarks(source.Next()), ElementsAre(Mark{2, 25}));
    // Steering needs no separate request: the next picture in order decodes alone and its mark
    // carries the flag.
    EXPECT_THAT(DecodeMarks(source.Next({-3.3, 0.4, 4})), ElementsAre(Mark{2, 26, true}));
}

TEST(Simulator, EachFormOfSoundHoldsTheCamerasTone) {
    // libavcodec's reader of this ADPCM cannot be given the block's first state, so it needs time to settle.
    const struct {
        Encoder encoder;
        AVCodecID codec;
        size_t headerSize;
    } forms[] = {{Encoder::Gorsk, AV_CODEC_ID_PCM_ALAW, 8},
                 {Encoder::Ketrel, AV_CODEC_ID_ADPCM_IMA_SSI, 16},
                 {Encoder::Sabrel, AV_CODEC_ID_PCM_MULAW, 5}};
    for (const auto& [encoder, codec, headerSize] : forms) {
        const Bytes block = SoundBlock(3, encoder);
        // Skips the maker's own header, which libavcodec does not know.
        const auto samples = DecodeSound(codec, ByteView(block).subspan(headerSize));
        ASSERT_EQ(samples.size(), 320u);
        const Tone tone = MeasureTone(samples);
        EXPECT_EQ(tone.hertz, ToneHertz(3));
        if (encoder != Encoder::Ketrel) {
            EXPECT_NEAR(tone.amplitude, TONE_AMPLITUDE, 200);
        }
    }
    // Silence measures as 0 Hz, so a test that waits for a camera's tone cannot pass on a quiet
    // speaker.
    EXPECT_EQ(MeasureTone(std::vector<int16_t>(8000)).hertz, 0);
}

TEST(Simulator, ADownloadIsWholeAndAPlaybackCanBeSoughtAfterItsEnd) {
    CPlatform platform({.video = {.source = Source::Synthetic, .sizes = {16, 1352, 1353, 9000}, .interval = {}}});
    CViewer download(platform, platform.OpenRecording(1, 20, FILE_DOWNLOAD));
    // 20 seconds of recording, with each frame present once and in order. After the last, the
    // stream reports its end, which NextFrame turns into an empty frame.
    for (uint32_t number = 0; number < 20 * FRAME_RATE; ++number) ASSERT_EQ(download.NextNumber(), number);
    EXPECT_TRUE(download.NextFrame().empty());

    const uint32_t stream = platform.OpenRecording(1, 2);
    CViewer playback(platform, stream);
    for (uint32_t number = 0; number < 2 * FRAME_RATE; ++number) ASSERT_EQ(playback.NextNumber(), number);
    // A seek sent earlier could reach a playback that is still running, which is not the case
    // meant here.
    ASSERT_TRUE(Eventually([&] { return platform.Stream(stream).finished; }));
    platform.Control(stream, {SEEK, 1});
    // Second 1 begins with the frame that follows the FRAME_RATE frames of second 0.
    EXPECT_EQ(playback.NextNumber(), uint32_t{FRAME_RATE});
}

TEST(Simulator, LoginChecksTheDigestAndRequestsCheckTheSession) {
    CPlatform platform;
    const CSocket link(CSocket::Kind::Tcp, {});
    ASSERT_TRUE(link.Connect({.port = platform.Port()}));
    // Reads the fixed header first, takes the length of the whole message from offset 6, and then
    // appends the remainder to the same bytes.
    const auto ask = [&](const Bytes& request) {
        Message answer;
        EXPECT_TRUE(link.Send(request) && link.Receive(answer.bytes, HEADER_SIZE) &&
                    link.Receive(answer.bytes, answer.At(6).Le16() - HEADER_SIZE));
        return answer;
    };
    const auto login = [&](const char* digest) {
        return ask(MakeMessage(LOGIN, 1, CWriter().Text(USER, 30).Text(digest, 64).Text(DOMAIN, 30).Zeros(9)));
    };
    EXPECT_EQ(login("9098b617171e5464c43a69093fed6963").At(30).Le32(), WRONG_PASSWORD);
    // The refused login before this one left no session behind, since the platform lists only this
    // one.
    const std::string session = login("5ebe2294ecd0e0f08eab7690d2a6ee69").At(8).Text(ID_SIZE);
    EXPECT_THAT(platform.Sessions(), ElementsAre(session));
    EXPECT_EQ(ask(MakeMessage(QUERY_PTZ_LEVEL, 2, session, {})).At(28).U8(), 5);
    EXPECT_EQ(ask(MakeMessage(QUERY_PTZ_LEVEL, 3, "another", {})).At(30).Le32(), NO_SESSION);
    // Only the request with a foreign session is a complaint; the wrong password is not.
    EXPECT_THAT(platform.Complaints(), ElementsAre("message 0x1C23: wrong session"));
}

TEST(Simulator, StartsAgainAtOnceOnThePortOfOneStoppedWithAClientAttached) {
    std::optional<CPlatform> platform(std::in_place);
    const uint16_t port = platform->Port();
    const CSocket link(CSocket::Kind::Tcp, {});
    ASSERT_TRUE(link.Connect({.port = port}));
    // A connection is complete for the client before the platform has accepted it. Without this
    // wait, the platform might stop with no client attached.
    ASSERT_TRUE(Eventually([&] { return platform->Links() == 1; }));
    // Its side of the connection is still closing, since the client has not closed its own.
    platform.reset();
    platform.emplace(Options{.port = port});
    EXPECT_EQ(platform->Port(), port);
}

TEST(Simulator, DecoderPacketsCarryTheKeyedDigest) {
    const Bytes id = DecoderAttribute(2, CWriter().Text("12345678901234567890"));
    // Numbers are big-endian here. The length 0x34 = 52 counts the 28 bytes of this header and the
    // 24 of the attribute, whose text takes 20. The digest holds only for this content and the key
    // "abc".
    const Bytes header = Hex("0001 0007 00000034 E5146A0A0EB0AB33CF8035EAC24971F5 01 01 0001");
    EXPECT_EQ(DecoderPacket(DECODER_HEARTBEAT, 7, id, "abc"), CWriter().Raw(header).Raw(id).Take());
}

}  // namespace
}  // namespace sim
