// What all three plug-ins have in common, then what is Ketrel's or Sabrel's own.

#include <random>

#include "tests/plugins/decoders/plugin.h"
#include "tests/support/hex.h"
#include "tests/support/speaker.h"

namespace {

// Feeds simulated camera payloads to the shipped decoder plug-ins through their exported
// functions, and judges them by what reaches the pane, the callback, the speaker or a saved
// bitmap. The parameterised tests run once for each of the three plug-ins on the fixture's own
// instance; the others load one plug-in by name. Pictures and sound may arrive after the inserting
// call has returned, so the tests poll for them instead of looking once.
constexpr int CAMERA = 7;

class Plugins : public testing::TestWithParam<std::string> {
protected:
    auto Stream(int pictures) {
        const sim::Encoder encoder = GetParam() == "gorsk"    ? sim::Encoder::Gorsk
                                     : GetParam() == "ketrel" ? sim::Encoder::Ketrel
                                                              : sim::Encoder::Sabrel;
        return Payloads(CAMERA, {.encoder = encoder, .width = 352, .height = 288}, pictures);
    }

    // Each call encodes afresh from picture 0, so the last mark after Play(5) is 4, and after a
    // further Play(2) it is 1.
    void Play(int pictures) {
        for (const auto& payload : Stream(pictures)) EXPECT_EQ(m_plugin.Insert(payload), 0);
    }

    // A pane without a picture gives an empty optional, which equals no mark, so polling just goes
    // on.
    bool Shows(int picture) {
        return Eventually([&] { return m_plugin.Shown() == sim::Mark{CAMERA, picture}; });
    }

    CPlugin m_plugin{GetParam()};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(, Plugins, testing::Values("gorsk", "ketrel", "sabrel"),
                         [](const auto& info) { return info.param; });

TEST_P(Plugins, ShowsSnapshotsRestartsAndLeavesThePaneBlankWithoutASoundDevice) {
    setenv("SDL_AUDIODRIVER", "none", 1);
    const CTempDir folder;
    const std::string file = folder / "shot.bmp";
    ASSERT_EQ(CALL(m_plugin, Start, m_plugin.pane.Handle()), 0);
    CALL(m_plugin, StartAudio);
    // The stream runs but no picture has come yet, so there is nothing to save.
    EXPECT_EQ(CALL(m_plugin, CaptureBmpFile, file.c_str()), -1);
    Play(5);
    ASSERT_TRUE(Shows(4));

    // Now there is a picture, so the refusal comes from the path: the plug-in does not create
    // missing folders.
    EXPECT_EQ(CALL(m_plugin, CaptureBmpFile, (folder / "absent/shot.bmp").c_str()), -1);
    ASSERT_EQ(CALL(m_plugin, CaptureBmpFile, file.c_str()), 0);
    const std::string bmp = FileContent(file);
    // 54 bytes of headers and 352 * 288 pixels of 4 bytes: 54 + 405504 = 405558.
    ASSERT_EQ(bmp.size(), 405558u);
    // Little-endian fields: 36300600 is the file size 405558, 36000000 the pixel offset 54,
    // 60010000 and 20010000 are 352 and 288, 2000 is 32 bits per pixel, and 00300600 is the 405504
    // bytes of pixels.
    EXPECT_THAT(Hex("424D 36300600 00000000 36000000 28000000 60010000 20010000 0100 2000 00000000 00300600"),
                testing::ElementsAreArray(AsBytes(bmp).first(38)));
    // A positive height in the header means that rows run bottom-up, so the top row, y = 0, is
    // stored as row 287. The + 1 picks green out of blue, green, red, which is also the channel
    // that ShownIn reads.
    const auto green = [&](int x, int y) { return uint8_t(bmp[54 + ((287 - y) * 352 + x) * 4 + 1]); };
    EXPECT_EQ(sim::ReadMark(352, 288, green), (sim::Mark{CAMERA, 4}));

    uint32_t count = 0;
    EXPECT_TRUE(Eventually([&] { return CALL(m_plugin, GetTotalFrames, &count) == 0 && count >= 5; }));
    EXPECT_EQ(CALL(m_plugin, GetTotalFrames, nullptr), -1);

    EXPECT_EQ(CALL(m_plugin, Stop), 0);
    // Sabrel's library has no way to stop, so its picture stays.
    EXPECT_EQ(CALL(m_plugin, CaptureBmpFile, file.c_str()), GetParam() == "sabrel" ? 0 : -1) << "a stopped stream";
    // The same instance must start again on the same pane. The first stream ended on picture 4, so
    // picture 1 as the last one shown comes from the second.
    ASSERT_EQ(CALL(m_plugin, Start, m_plugin.pane.Handle()), 0);
    Play(2);
    EXPECT_TRUE(Shows(1));
    // The handle is dead from here on, which the refused RefreshImage shows. The fixture's
    // destructor releases it once more and ignores the result.
    EXPECT_EQ(CALL(m_plugin, ReleaseInstance), 0);
    EXPECT_EQ(m_plugin.pane.Picture(), nullptr);
    EXPECT_EQ(CALL(m_plugin, RefreshImage), -1);
}

TEST_P(Plugins, SoundsTheCamerasToneAtTheChosenVolume) {
    const CSpeaker speaker;
    ASSERT_EQ(CALL(m_plugin, Start, m_plugin.pane.Handle()), 0);
    ASSERT_EQ(CALL(m_plugin, StartAudio), 0);
    for (const uint32_t percent : {100, 50}) {
        uint32_t volume = 0;
        ASSERT_EQ(CALL(m_plugin, SetAudioVolume, percent), 0);
        ASSERT_EQ(CALL(m_plugin, GetAudioVolume, &volume), 0);
        EXPECT_EQ(volume, percent);
        // 25 payloads of 320 samples each make one second of sound at 8000 Hz.
        Play(25);
        EXPECT_TRUE(Eventually([&] {
            const sim::Tone tone = sim::MeasureTone(speaker.Heard(2000));
            // At 50 percent, a measured amplitude between 42 and 58 percent of the camera's tone
            // passes.
            return tone.hertz == sim::ToneHertz(CAMERA) &&
                   std::abs(tone.amplitude * 100 / sim::TONE_AMPLITUDE - percent) < 8;
        })) << percent;
    }
}

TEST_P(Plugins, HandsOnlySoundToTheCallbackWhenSoAsked) {
    const CSpeaker speaker;
    CALL(m_plugin, SetDecCBStream, STREAM_AUDIO_ONLY);
    m_plugin.Listen();
    ASSERT_EQ(CALL(m_plugin, Start, 101), 0);
    ASSERT_EQ(CALL(m_plugin, StartAudio), 0);
    Play(3);
    for (const auto& [info, data] : m_plugin.Await(3)) {
        EXPECT_EQ(info.nType, DECODED_TYPE_AUDIO);
        EXPECT_EQ(info.nFrameRate, 8000);
        // 320 samples of 16 bits, which is 40 ms at the 8000 Hz that nFrameRate holds for sound.
        EXPECT_EQ(data.size(), 640u);
    }
}

TEST_P(Plugins, SurvivesDamagedPayloads) {
    const CSpeaker speaker;
    ASSERT_EQ(CALL(m_plugin, Start, m_plugin.pane.Handle()), 0);
    CALL(m_plugin, StartAudio);
    // Seeded by default, so each run does the same damage and a failure can be repeated.
    std::minstd_rand random;
    for (auto payload : Stream(25)) {
        // Cut to between 0 and 39 bytes. Whether damaged payloads are accepted or refused does not
        // matter, so these results are dropped.
        m_plugin.Insert(ByteView(payload).first(random() % 40));
        // One byte is overwritten anywhere and one within the first 48, so that the headers are
        // hit in every payload and not just by luck.
        for (const size_t reach : {payload.size(), size_t{48}}) payload[random() % reach] = random();
        m_plugin.Insert(payload);
    }
    // An intact stream from picture 0 must be accepted and shown after all that damage.
    Play(2);
    uint32_t count = 0;
    EXPECT_TRUE(Eventually([&] {
        return CALL(m_plugin, GetTotalFrames, &count) == 0 && m_plugin.Shown() == sim::Mark{CAMERA, 1};
    }));
}

TEST(Ketrel, DecodesAdpcmOnlyWithinTheFrame) {
    const CSpeaker speaker;
    CPlugin ketrel("ketrel");
    // No video, stamp 0x2A = 42, two sample pairs, and a decoder state of zero. The high nibble
    // comes first: with step 7, nibble 7 adds 11; step 16 and F take off 30, giving -19; step 34
    // and 1 add 12, giving -7; step 31 and 7 add 56, giving 49.
    const auto frame = Hex("00000000 00000000 2A000000 0100 0000  00000000 02000000 0000 0000 00 000000  7F17");
    EXPECT_EQ(ketrel.Insert(frame), -1);
    EXPECT_EQ(CALL(ketrel, SetAudioVolume, 10), -1);
    EXPECT_EQ(CALL(ketrel, GetDecoderError), -4);

    ketrel.Listen();
    CALL(ketrel, Start, 101);
    CALL(ketrel, StartAudio);
    // The block announces two bytes but holds one. The first block decoded below is the whole
    // frame's, so this one left nothing behind.
    EXPECT_EQ(ketrel.Insert(ByteView(frame).first(frame.size() - 1)), -1);
    EXPECT_EQ(ketrel.Insert(frame), 0);
    EXPECT_EQ(ketrel.Insert(Hex("00000000 00000000 2B000000 0100 0000  00000000 00000000 0000 0000 00 000000")), 0);
    const auto decoded = ketrel.Await(2);
    EXPECT_EQ(decoded.at(0).data, Hex("0B00 EDFF F9FF 3100"));  // 11, -19, -7, 49
    EXPECT_EQ(decoded.at(0).info.nStamp, 42);
    EXPECT_THAT(decoded.at(1).data, testing::IsEmpty()) << "an empty block is handed out too";
    EXPECT_EQ(decoded.at(1).info.nStamp, 43);
}

TEST(Ketrel, LooksAtTheSoundBlockOnlyWhileSoundIsOn) {
    const CSpeaker speaker;
    const auto stream = Payloads(1, {.encoder = sim::Encoder::Ketrel, .width = 176, .height = 144, .sound = false}, 1);
    // Drops the 16-byte header, because the lambda below writes its own with the size of this
    // video.
    const ByteView picture = ByteView(stream[0]).subspan(16);
    const auto frame = [&](uint32_t samplePairs, size_t sent) {
        std::vector<uint8_t> bytes;
        CByteWriter(bytes).U32(0).U32(picture.size()).U32(0).U16(1).U16(0).Bytes(picture);  // the header and video
        CByteWriter(bytes).U32(0).U32(samplePairs).Zeros(8).Bytes(std::vector<uint8_t>(sent, 0x17));  // and sound
        return bytes;
    };
    // 16384 pairs are the most accepted. One more is refused although all its bytes are there, and
    // so are two pairs of which only one byte was sent.
    const struct {
        uint32_t samplePairs;
        size_t sent;
        bool refusedWithSound;
    } cases[] = {{16384, 16384, false}, {16385, 16385, true}, {2, 1, true}};

    CPlugin ketrel("ketrel");
    ASSERT_EQ(CALL(ketrel, Start, 101), 0);
    uint32_t expected = 0, count = 0;
    for (const bool soundOn : {true, false}) {
        ASSERT_EQ(soundOn ? CALL(ketrel, StartAudio) : CALL(ketrel, StopAudio), 0);
        for (const auto& [samplePairs, sent, refusedWithSound] : cases) {
            const bool refused = soundOn && refusedWithSound;
            EXPECT_EQ(ketrel.Insert(frame(samplePairs, sent)), refused ? -1 : 0) << samplePairs << " " << soundOn;
            EXPECT_EQ(CALL(ketrel, GetDecoderError), refused ? -5 : 0);
            // A refused sound block takes the frame's intact video with it. With sound on, one of
            // the three frames counts; with sound off, all three do.
            expected += !refused;
            ASSERT_EQ(CALL(ketrel, GetTotalFrames, &count), 0);
            EXPECT_EQ(count, expected) << "its video is queued, or not";
        }
    }
}

TEST(Ketrel, KeepsAtMost200FramesForAPlayerThatFallsBehind) {
    const auto stream = [](int camera, int pictures) {
        return Payloads(camera, {.encoder = sim::Encoder::Ketrel, .width = 176, .height = 144, .sound = false},
                        pictures);
    };
    const auto first = stream(1, 250), last = stream(2, 1);
    // The player's first picture holds its thread in the pane's notice until the test lets it go.
    const auto tester = std::this_thread::get_id();
    std::atomic<bool> isHeld = false, isReleased = false;
    CSurfaceWindow pane([&] {
        // The test's own thread must pass, or it would wait here for a release that only it can
        // give. The exchange lets just the first notice from another thread block.
        if (std::this_thread::get_id() == tester || isHeld.exchange(true)) return;
        while (!isReleased) std::this_thread::yield();
    });
    pane.Resize({176, 144});
    // Declared after the pane, so the instance is released while the pane still exists.
    CPlugin ketrel("ketrel");
    ASSERT_EQ(CALL(ketrel, Start, pane.Handle()), 0);
    pane.Picture();
    ASSERT_EQ(ketrel.Insert(first[0]), 0);
    ASSERT_TRUE(Eventually([&] { return isHeld.load(); }));
    // With the player held on the first picture, 249 more go in. 200 are kept and 49 are dropped,
    // yet each insert reports success.
    for (size_t i = 1; i < first.size(); ++i) ASSERT_EQ(ketrel.Insert(first[i]), 0);
    isReleased = true;
    const auto published = [&] { return CSurface::Find(pane.Handle())->Counts().published; };
    ASSERT_TRUE(Eventually([&] { return published() > 1; }));  // there is room again
    ASSERT_EQ(ketrel.Insert(last[0]), 0);
    ASSERT_TRUE(Eventually([&] { return CPlugin::ShownIn(pane) == sim::Mark{2, 0}; }));
    // The held picture, the 200 kept and the one from camera 2.
    EXPECT_EQ(published(), 1u + 200 + 1);
}

TEST(Sabrel, RunsTheLibraryFromTheFirstInstanceToTheLast) {
    // The second round shows that the library can start again after its last instance has gone.
    for (int round = 0; round < 2; ++round) {
        CPlugin first("sabrel"), second("sabrel");
        second.Listen();
        EXPECT_EQ(CALL(first, ReleaseInstance), 0);
        EXPECT_EQ(CALL(first, StartAudio), -1);
        EXPECT_NE(CALL(second, GetDecoderError), 0) << "the last error is the whole plug-in's";

        CALL(second, Start, 101);
        CALL(second, Stop);
        second.Insert(
            Payloads(1, {.encoder = sim::Encoder::Sabrel, .width = 176, .height = 144, .sound = false}, 1)[0]);
        // A 4:2:0 picture: 25344 bytes of brightness and half as many of colour, 38016 in all. It
        // comes although the stream was stopped.
        EXPECT_EQ(second.Await(1).at(0).data.size(), 176u * 144 * 3 / 2);
        EXPECT_EQ(CALL(second, ReleaseInstance), 0);
    }
}

TEST(Ketrel, MeasuresFromTheFirstVideoFrameOn) {
    constexpr int PICTURES = 25;
    CPlugin ketrel("ketrel");
    ASSERT_EQ(CALL(ketrel, Start, 101), 0);
    // Set to 1 so that a call that succeeds without writing its result would fail the sum below.
    uint32_t rate = 1, bits = 1, count = 0;
    EXPECT_EQ(CALL(ketrel, GetFrameRate, &rate), 0);
    EXPECT_EQ(CALL(ketrel, GetBitRate, &bits), 0);
    EXPECT_EQ(rate + bits, 0u);

    const auto stream =
        Payloads(1, {.encoder = sim::Encoder::Ketrel, .width = 176, .height = 144, .sound = false}, PICTURES);
    for (const auto& payload : stream) ASSERT_EQ(ketrel.Insert(payload), 0);
    // Asked within the first second, which nothing can divide by.
    ASSERT_EQ(CALL(ketrel, GetFrameRate, &rate), 0);
    EXPECT_LE(rate, uint32_t(PICTURES));
    ASSERT_EQ(CALL(ketrel, GetBitRate, &bits), 0);
    EXPECT_GT(bits, 8 * (stream.back().size() - 16)) << "all the bytes count, not the last frame's";
    ASSERT_EQ(CALL(ketrel, GetTotalFrames, &count), 0);
    EXPECT_EQ(count, uint32_t(PICTURES));
    EXPECT_EQ(CALL(ketrel, GetBitRate, nullptr), -1);
    EXPECT_EQ(CALL(ketrel, GetDecoderError), -5);
}
