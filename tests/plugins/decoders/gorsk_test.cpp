extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "plugins/decoders/gorsk/colour.h"
#include "plugins/decoders/gorsk/deinterlacer.h"
#include "plugins/decoders/gorsk/voice.h"
#include "tests/plugins/decoders/plugin.h"
#include "tests/support/hex.h"
#include "tests/support/speaker.h"

using testing::Each;
using testing::ElementsAre;

namespace {

constexpr int WIDTH = 128;

/// An unpaced frame, stamped with its sequence number.
std::vector<uint8_t> Frame(uint32_t sequence, uint8_t type, ByteView data) {
    std::vector<uint8_t> frame;
    // The fields fill the 32 bytes that the tests cut off a simulated payload before wrapping its
    // data again. The stamp is written as sequence * 1000 and comes back in nStamp as the sequence
    // itself, which lets a test name pictures by frame.
    CByteWriter(frame)
        .U32(0)
        .U32(data.size())
        .U32(sequence)
        .U8(0)
        .U8(type)
        .U16(0)
        .U32(0)
        .U32(sequence * 1000)
        .Zeros(8)
        .Bytes(data);
    return frame;
}

/// A field whose luma is `luma(x, y)`.
CPicture Field(int lines, auto luma) {
    const auto bytes = std::make_shared<std::vector<uint8_t>>(2 * WIDTH * lines, 128);  // half of each row is padding
    for (int i = 0; i < WIDTH * lines; ++i) (*bytes)[i / WIDTH * 2 * WIDTH + i % WIDTH] = luma(i % WIDTH, i / WIDTH);
    // Both chroma planes point into the first row's padding with a stride of 0, so every chroma
    // line reads the same 128s.
    const uint8_t* grey = bytes->data() + WIDTH;
    return {{WIDTH, lines, {bytes->data(), grey, grey}, {2 * WIDTH, 0, 0}}, bytes};
}

CPicture Flat(uint8_t luma) {
    return Field(4, [=](int, int) { return luma; });
}

/// One interlaced H.264 key frame whose upper field is dark and whose lower field is bright.
std::vector<uint8_t> EncodeComb() {
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_encoder_by_name("libx264"));
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    context->width = context->height = frame->width = frame->height = WIDTH;
    frame->format = context->pix_fmt = AV_PIX_FMT_YUV420P;
    frame->interlaced_frame = frame->top_field_first = 1;
    context->time_base = {1, 25};
    context->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    context->thread_count = 1;
    av_log_set_level(AV_LOG_ERROR);
    // With zero latency the encoder holds no frame back, so one frame sent yields its packet on
    // the next call, without a flush.
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    avcodec_open2(context, context->codec, nullptr);
    av_frame_get_buffer(frame, 0);
    for (int y = 0; y < WIDTH; ++y) {
        memset(frame->data[0] + y * frame->linesize[0], y % 2 ? 200 : 40, WIDTH);
        // Chroma has half the lines, so each is written twice, once for each of its two luma
        // lines.
        for (const int plane : {1, 2}) memset(frame->data[plane] + y / 2 * frame->linesize[plane], 128, WIDTH / 2);
    }
    avcodec_send_frame(context, frame);
    avcodec_receive_packet(context, packet);
    std::vector<uint8_t> coded(packet->data, packet->data + packet->size);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return coded;
}

}  // namespace

TEST(Gorsk, DecodesNoPFrameWhoseBaseIsMissing) {
    const auto stream = Payloads(1, {.width = 176, .height = 144, .sound = false}, 3);
    const struct {
        std::vector<int> sequences;  // negative: an I-frame
        // The gap at 3 costs frames 4 and 5, and I-frame 6 starts anew; a stream that opens with
        // P-frames shows nothing until 12.
        std::vector<int> decoded;
    } cases[] = {{{-1, 2, 4, 5, -6, 7}, {1, 2, 6, 7}}, {{10, 11, -12}, {12}}};
    for (const auto& [sequences, expected] : cases) {
        CPlugin gorsk("gorsk");
        gorsk.Listen();
        ASSERT_EQ(CALL(gorsk, Start, 101), 0);
        for (const int n : sequences) {
            // An I-frame takes the stream's first payload and a P-frame its second, whatever the
            // number stamped on it.
            gorsk.Insert(
                Frame(std::abs(n), n < 0 ? GORSK_I_FRAME : GORSK_P_FRAME, ByteView(stream[n > 0]).subspan(32)));
        }
        std::vector<int> stamps;
        for (const auto& picture : gorsk.Await(expected.size())) stamps.push_back(picture.info.nStamp);
        EXPECT_EQ(stamps, expected);
    }
}

TEST(Gorsk, DropsFramesThatHoldLessThanTheySay) {
    const auto stream = Payloads(1, {.width = 176, .height = 144, .sound = false}, 1);
    CPlugin gorsk("gorsk");
    gorsk.Listen();
    ASSERT_EQ(CALL(gorsk, Start, 101), 0);
    const auto whole = Frame(1, GORSK_I_FRAME, ByteView(stream[0]).subspan(32));
    // One byte short of the header, then one byte short of the data: Insert still returns 0, and
    // the drop shows only in the absence of stamp 1.
    EXPECT_EQ(gorsk.Insert(ByteView(whole).first(31)), 0);
    EXPECT_EQ(gorsk.Insert(ByteView(whole).first(whole.size() - 1)), 0);
    EXPECT_EQ(gorsk.Insert(Frame(2, GORSK_I_FRAME, ByteView(stream[0]).subspan(32))), 0);
    EXPECT_EQ(gorsk.Await(1).at(0).info.nStamp, 2) << "the cut frame came first";
}

TEST(Gorsk, KeepsItsSequenceCheckAcrossARestart) {
    const auto stream = Payloads(1, {.width = 176, .height = 144, .sound = false}, 2);
    const auto frame = [&](uint32_t sequence, uint8_t type) {
        return Frame(sequence, type, ByteView(stream[type == GORSK_P_FRAME]).subspan(32));
    };
    CPlugin gorsk("gorsk");
    const auto total = [&] {
        uint32_t count = 0;
        CALL(gorsk, GetTotalFrames, &count);
        return count;
    };
    ASSERT_EQ(CALL(gorsk, Start, 101), 0);
    gorsk.Insert(frame(1, GORSK_I_FRAME));
    gorsk.Insert(frame(2, GORSK_P_FRAME));
    // Waiting here keeps Stop from overtaking the first two frames. The total is one less than the
    // frames decoded since Start: 2 - 1 = 1 here, and 5 - 3 = 2 after the restart.
    ASSERT_TRUE(Eventually([&] { return total() == 1; }));
    ASSERT_EQ(CALL(gorsk, Stop), 0);
    ASSERT_EQ(CALL(gorsk, Start, 101), 0);
    // Frame 3 follows frame 2; taken for a new stream's first frame, it would be refused.
    for (uint32_t sequence = 3; sequence <= 5; ++sequence) gorsk.Insert(frame(sequence, GORSK_P_FRAME));
    EXPECT_TRUE(Eventually([&] { return total() == 2; }));
}

TEST(Gorsk, PFramesAfterVideoThatWasNotAskedForWaitForAnIFrame) {
    const auto stream = Payloads(1, {.width = 176, .height = 144, .sound = false}, 2);
    const auto frame = [&](uint32_t sequence, uint8_t type) {
        return Frame(sequence, type, ByteView(stream[type == GORSK_P_FRAME]).subspan(32));
    };
    CPlugin gorsk("gorsk");
    gorsk.Listen();
    ASSERT_EQ(CALL(gorsk, SetDecCBStream, STREAM_AUDIO_ONLY), 0);
    ASSERT_EQ(CALL(gorsk, Start, 101), 0);
    gorsk.Insert(frame(1, GORSK_I_FRAME));
    gorsk.Insert(frame(2, GORSK_P_FRAME));
    ASSERT_EQ(CALL(gorsk, SetDecCBStream, STREAM_VIDEO_AND_AUDIO), 0);
    // Frame 3 follows frame 2 in the sequence, but builds on pictures that the decoder never had.
    for (const auto& [sequence, type] : {std::pair(3, GORSK_P_FRAME), {4, GORSK_I_FRAME}, {5, GORSK_P_FRAME}}) {
        gorsk.Insert(frame(sequence, type));
    }
    // Stamp 4 coming first means that frame 3 was refused. The total below is last minus first, 5
    // - 4 = 1.
    EXPECT_EQ(gorsk.Await(2).at(0).info.nStamp, 4);
    uint32_t count = 0;
    CALL(gorsk, GetTotalFrames, &count);
    EXPECT_EQ(count, 1u) << "counted from the first frame that the video thread took";
}

TEST(Gorsk, AFrameRefusedForAFullQueueBreaksTheSequence) {
    CSequenceCheck check;
    EXPECT_TRUE(check.Admits({.sequence = 1, .type = GORSK_I_FRAME}));
    // Sound shares its numbering with video, so P-frame 3 follows on from here. After a break
    // sound still passes, but a P-frame does not.
    EXPECT_TRUE(check.Admits({.sequence = 2, .type = GORSK_AUDIO_FRAME}));
    EXPECT_TRUE(check.Admits({.sequence = 3, .type = GORSK_P_FRAME}));
    check.Break();
    EXPECT_TRUE(check.Admits({.sequence = 4, .type = GORSK_AUDIO_FRAME}));
    EXPECT_FALSE(check.Admits({.sequence = 5, .type = GORSK_P_FRAME}));
}

TEST(Gorsk, PacesByTheQueuesFill) {
    // Rate, pictures queued and milliseconds to wait. A rate of 25 means 1000 / 25 = 40; a queue
    // of 50 stretches that to 60, one of 100 shortens it to 30 and one of 150 removes the wait.
    // Rates of 0 and 31 are not paced.
    const int cases[][3] = {{25, 50, 60}, {25, 51, 40}, {25, 100, 30}, {25, 150, 0}, {0, 1, 0}, {31, 1, 0}};
    for (const auto [rate, queued, ms] : cases) EXPECT_EQ(PictureInterval(rate, queued).count(), ms) << queued;
}

TEST(Gorsk, KeepsItsLastError) {
    CPlugin gorsk("gorsk");
    // The call under test is an argument, so it has run before the error is asked for; a success
    // gives 0, so that an older error is not reported.
    const auto error = [&](int32_t result) { return result == -1 ? CALL(gorsk, GetDecoderError) : 0; };
    EXPECT_EQ(error(CALL(gorsk, Stop)), 4);
    EXPECT_EQ(error(CALL(gorsk, CaptureBmpFile, nullptr)), 5);
    EXPECT_EQ(error(CALL(gorsk, Start, 101)), 0);
    EXPECT_EQ(error(CALL(gorsk, Start, 101)), 3);
}

TEST(Gorsk, AStartWhileRunningFailsYetTakesItsWindow) {
    const auto stream = Payloads(1, {.width = 176, .height = 144, .sound = false}, 10);
    CPlugin gorsk("gorsk");
    CSurfaceWindow other{[] {}};
    other.Resize({200, 150});
    ASSERT_EQ(CALL(gorsk, Start, gorsk.pane.Handle()), 0);
    for (int i = 0; i < 5; ++i) gorsk.Insert(stream[i]);
    // Mark numbers start from 0, so the fifth frame is 4. Waiting for it keeps the first half of
    // the stream out of the other window.
    ASSERT_TRUE(Eventually([&] { return gorsk.Shown() == sim::Mark{1, 4}; }));

    EXPECT_EQ(CALL(gorsk, Start, other.Handle()), -1);
    EXPECT_EQ(CALL(gorsk, GetDecoderError), 3);
    for (int i = 5; i < 10; ++i) gorsk.Insert(stream[i]);
    EXPECT_TRUE(Eventually([&] { return CPlugin::ShownIn(other) == sim::Mark{1, 9}; }));
}

TEST(Gorsk, HandsEachPictureToTheCallbackBeforeDrawingIt) {
    const auto stream = Payloads(1, {.width = 176, .height = 144, .sound = false}, 3);
    struct CSeen {
        std::mutex mutex;
        std::vector<std::optional<sim::Mark>> shown;  // what the pane showed as each picture reached the callback
        CPlugin gorsk{"gorsk"};                       // stopped first
    } seen;
    // The callback is a plain function pointer and cannot capture, so its state comes through the
    // user pointer. It runs while the pane still shows the previous picture, which is what gets
    // recorded.
    const DECODE_CALLBACK keep = [](int32_t, const uint8_t*, int32_t, const FRAME_INFO*, void* user, void*) {
        auto& self = *static_cast<CSeen*>(user);
        const std::lock_guard lock(self.mutex);
        self.shown.push_back(self.gorsk.Shown());
    };
    ASSERT_EQ(CALL(seen.gorsk, SetDecCallBack, keep, &seen), 0);
    ASSERT_EQ(CALL(seen.gorsk, Start, seen.gorsk.pane.Handle()), 0);
    for (const auto& frame : stream) seen.gorsk.Insert(frame);
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard lock(seen.mutex);
        return seen.shown.size() == stream.size();
    }));
    // Declared after seen and so released before the plugin is destroyed, when a last callback
    // could still want the mutex.
    const std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.shown[0], std::nullopt);
    EXPECT_EQ(seen.shown[1], (sim::Mark{1, 0}));
    EXPECT_EQ(seen.shown[2], (sim::Mark{1, 1}));
}

TEST(Gorsk, ConvertsEveryPixelWithItsOwnFactors) {
    const uint8_t cases[][6] = {{81, 90, 240, 0, 0, 254},
                                {128, 129, 129, 132, 128, 131},
                                {0, 128, 128, 0, 0, 0},
                                {235, 128, 128, 255, 255, 255}};
    constexpr int ODD_WIDTH = 531;
    for (const auto [y, u, v, b, g, r] : cases) {
        // One row each, read three times because the strides are 0; an odd width needs 531 / 2 + 1
        // = 266 chroma samples.
        const std::vector<uint8_t> luma(ODD_WIDTH, y), blue(ODD_WIDTH / 2 + 1, u), red(ODD_WIDTH / 2 + 1, v);
        std::vector<uint32_t> pixels(ODD_WIDTH * 3);
        ConvertGorskColours({ODD_WIDTH, 3, {luma.data(), blue.data(), red.data()}, {}},
                            reinterpret_cast<uint8_t*>(pixels.data()), ODD_WIDTH * 4);
        EXPECT_THAT(pixels, Each(0xFF000000 | r << 16 | g << 8 | b));
    }
}

TEST(Gorsk, ConvertsEachPixelWithTheChromaOfItsOwnBlock) {
    // A fixed-point product, rounded down even below zero before any sums are made. Luma 81 gives
    // (65 * 8 * 9576) >> 16 = 75, and a chroma offset of -38 gives (-38 * 8 * 16591) >> 16 = -77,
    // not -76.
    const auto product = [](int sample, int factor) { return (sample * 8 * factor) >> 16; };
    const auto byte = [](int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
    // Widths around the converter's steps, so that each pixel is reached by a whole step, an overlapping last step
    // or on its own.
    for (const int width : {5, 16, 31, 34, 531}) {
        constexpr int HEIGHT = 5;
        const int chromaWidth = (width + 1) / 2;
        std::vector<uint8_t> luma(width * HEIGHT), blue(chromaWidth * 3), red(chromaWidth * 3);
        for (size_t i = 0; i < luma.size(); ++i) luma[i] = i * 37 % 256;
        for (size_t i = 0; i < blue.size(); ++i) blue[i] = i * 53 % 256, red[i] = (i * 29 + 91) % 256;
        std::vector<uint32_t> pixels(width * HEIGHT);
        ConvertGorskColours({width, HEIGHT, {luma.data(), blue.data(), red.data()}, {width, chromaWidth, chromaWidth}},
                            reinterpret_cast<uint8_t*>(pixels.data()), width * 4);

        for (int i = 0; i < width * HEIGHT; ++i) {
            // A chroma sample covers two by two pixels: in width 5, pixel 17 is row 3, column 2
            // and takes sample 1 * 3 + 1 = 4.
            const int chroma = i / width / 2 * chromaWidth + i % width / 2;
            const int y = product(std::max<int>(luma[i], 16) - 16, 9576), u = blue[chroma] - 128, v = red[chroma] - 128;
            const uint32_t expected = 0xFF000000 | byte(y + product(v, 13123)) << 16 |
                                      byte(y + product(u, -3218) + product(v, -6686)) << 8 |
                                      byte(y + product(u, 16591));
            ASSERT_EQ(pixels[i], expected) << "width " << width << ", pixel " << i;
        }
    }
}

TEST(Gorsk, DeinterlacesAlongEdges) {
    CDeinterlacer deinterlacer;
    const CPicture slope = Field(4, [](int x, int y) { return x < 60 + 2 * y ? 200 : 20; });
    // Nothing comes out until the next field arrives, so the first frame is returned by the second
    // call.
    EXPECT_FALSE(deinterlacer.Run(slope, false));
    const CPicture frame = deinterlacer.Run(Flat(0), true).value();
    EXPECT_THAT(std::vector(frame.view.planes[0] + 3 * WIDTH + 61, frame.view.planes[0] + 3 * WIDTH + 65),
                ElementsAre(200, 200, 20, 20));
}

TEST(Gorsk, WeavesAnInterlacedStreamOnceItHasBeenStillInItsWindow) {
    CPlugin gorsk("gorsk");
    gorsk.Listen();
    ASSERT_EQ(CALL(gorsk, Start, 101), 0);
    const auto comb = EncodeComb();
    for (int i = 0; i < 5; ++i) gorsk.Insert(Frame(i, GORSK_I_FRAME, comb));
    ASSERT_EQ(gorsk.Await(5).size(), 5u);
    // A start while running moves the stream to another window, where its still areas must be still anew.
    EXPECT_EQ(CALL(gorsk, Start, 102), -1);
    for (int i = 5; i < 10; ++i) gorsk.Insert(Frame(i, GORSK_I_FRAME, comb));

    std::vector<bool> woven;
    for (const auto& [info, data] : gorsk.Await(10)) {
        ASSERT_EQ(info.nHeight, WIDTH);
        EXPECT_NEAR(data[10 * WIDTH + 64], 40, 10);
        // Row 11 belongs to the lower field: about 200 when the fields are woven, about 40 when it
        // is filled in from the upper field. The fifth still frame in a window is the first woven,
        // and the count restarts with the move.
        woven.push_back(data[11 * WIDTH + 64] > 128);
    }
    EXPECT_THAT(woven, ElementsAre(false, false, false, false, true, false, false, false, false, true));
}

TEST(Gorsk, SoundsAWholeLongVoiceFrame) {
    const CSpeaker speaker;
    CPlugin gorsk("gorsk");
    ASSERT_EQ(CALL(gorsk, Start, 101), 0);
    ASSERT_EQ(CALL(gorsk, StartAudio), 0);
    std::vector<uint8_t> data;
    // The frame count and the length come before the bytes; A-law gives one sample for each byte,
    // so 1000 are expected.
    CByteWriter(data).U32(1).U32(1000).Bytes(std::vector<uint8_t>(1000, 0xD5));  // A-law 8
    gorsk.Insert(Frame(1, GORSK_AUDIO_FRAME, data));
    std::vector<int16_t> heard;
    EXPECT_TRUE(Eventually([&] { return !(heard = speaker.Heard(1000)).empty(); }));
    EXPECT_THAT(heard, Each(8));
}

TEST(Gorsk, SkipsVoiceFramesThatDoNotDecodeAndStopsAtABadLength) {
    // Length 13 in little-endian order, a first byte for the lowest mode with its quality bit set,
    // and 12 bytes of speech.
    const std::string amr = "0D000000 04" + std::string(24, '1');
    const struct {
        uint8_t codec, packing;
        std::string data;
        // Counts follow from the bits that a sample takes: 2 bytes at 4 bits give 4 samples, 5
        // bytes give 20 at 2 bits and 8 at 5 bits. A length beyond the data ends the list, while a
        // frame that does not decode is only skipped; a count of FFFFFFFF yields nothing.
        std::vector<size_t> sampleCounts;
    } cases[] = {
        {1, 0, "03000000 02000000 D5D5 01000000 D5 00000000", {2, 1}},
        {2, 0, "FFFFFF7F 01000000 FF 02000000 FF", {1}},
        {3, 0, "01000000 02000000 7F17", {4}},
        {4, 0, "01000000 05000000 0102030405", {20}},
        {7, 0, "01000000 05000000 0102030405", {8}},
        {8, 0, "03000000" + amr + "01000000 48" + amr, {160, 160}},    // an invalid type
        {9, 0, "03000000" + amr + "02000000 0411" + amr, {160, 160}},  // shorter than its type
        {8, 3, "01000000" + amr, {}},
        {10, 0, "01000000 01000000 D5", {}},
        {1, 0, "FFFFFFFF 01000000 D5", {}},
    };
    // One voice serves all the cases, so it must change decoders whenever the codec changes.
    CGorskVoice voice;
    for (const auto& test : cases) {
        std::vector<size_t> counts;
        voice.Decode({{.amrPacking = test.packing, .audioCodec = test.codec}, Hex(test.data)},
                     [&](std::span<const int16_t> samples) { counts.push_back(samples.size()); });
        EXPECT_EQ(counts, test.sampleCounts) << test.data;
    }
}
