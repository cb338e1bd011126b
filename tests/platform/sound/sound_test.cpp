#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>

#include "tests/support/speaker.h"
#include "tests/support/wait.h"

TEST(Sound, MixesMoreVoicesThanSdlHasDevicesEachAtItsVolume) {
    const CSpeaker speaker;
    std::deque<CSoundOutput> outputs(36);
    for (CSoundOutput& output : outputs) {
        ASSERT_TRUE(output.Open());
        output.Loop(std::vector<int16_t>(100, 100));
    }
    outputs[0].SetVolume(VolumeFromPercent(50));
    EXPECT_TRUE(Eventually([&] { return speaker.Heard(10) == std::vector<int16_t>(10, 3550); }));
    outputs[1].Loop(std::vector<int16_t>(100, 32000));
    EXPECT_TRUE(Eventually([&] { return speaker.Heard(10) == std::vector<int16_t>(10, INT16_MAX); }));
}

TEST(Sound, CapturesWholeBlocksAtTheMicrophonesVolume) {
    const CTempDir folder;
    PutFile(folder / "in.raw", std::string(64000, '\x10'));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1);
    CSoundInput::SetVolume(VolumeFromPercent(50));
    std::atomic<int> blocks = 0;
    CSoundInput input;
    ASSERT_TRUE(CSoundInput::HasDevice());
    ASSERT_TRUE(input.Open(16000, 640, [&](std::span<const int16_t> samples) {
        blocks += samples.size() == 640 && samples[639] == 0x1010 / 2;
    }));
    EXPECT_TRUE(Eventually([&] { return blocks >= 2; }));
}

TEST(Sound, NoDeviceIsHarmless) {
    setenv("SDL_AUDIODRIVER", "none", 1);
    CSoundOutput output;
    EXPECT_FALSE(output.Open());
    output.Play(std::vector<int16_t>(100));
    EXPECT_FALSE(CSoundInput::HasDevice());
    EXPECT_FALSE(CSoundInput().Open(16000, 640, {}));
}
