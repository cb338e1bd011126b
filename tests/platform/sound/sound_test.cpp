/*
 * Plays and records through SDL and checks the mixed samples, the captured blocks and where error
 * lines go. The tests choose SDL's driver through environment variables, which must be set before
 * a device is opened.
 */
#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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
    // One voice at half volume and 35 at full make 50 + 35 * 100 = 3550.
    outputs[0].SetVolume(VolumeFromPercent(50));
    EXPECT_TRUE(Eventually([&] { return speaker.Heard(10) == std::vector<int16_t>(10, 3550); }));
    // The sum is now 50 + 32000 + 34 * 100 = 35450, more than 16 bits hold, so it must stop at
    // 32767 and not wrap.
    outputs[1].Loop(std::vector<int16_t>(100, 32000));
    EXPECT_TRUE(Eventually([&] { return speaker.Heard(10) == std::vector<int16_t>(10, INT16_MAX); }));
}

TEST(Sound, CapturesWholeBlocksAtTheMicrophonesVolume) {
    const CTempDir folder;
    // Two bytes of 0x10 make one sample of 0x1010, which half volume turns into 0x0808.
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

TEST(Sound, TheSoundSystemsComplaintsGoToItsLogAlone) {
    // Static, because a lambda without captures can still reach it.
    static std::vector<std::string> lines;
    SetSoundSystemLog([](const char* line) { lines.emplace_back(line); });
    // ALSA's complaint about a card that is not there.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "hw:99", 1);
    const CTempDir folder;
    const int terminal = dup(STDERR_FILENO);
    const int file = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    const bool opened = CSoundOutput().Open();
    // The terminal is put back before the checks, so that their messages do not land in the file.
    dup2(terminal, STDERR_FILENO);
    close(file);
    close(terminal);
    unsetenv("AUDIODEV");
    SetSoundSystemLog(nullptr);
    // RTLD_NOLOAD loads nothing: it only tells whether ALSA is already in the process.
    if (opened || !dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD)) GTEST_SKIP() << "no ALSA here, or a card 99";
    EXPECT_EQ(FileContent(folder / "stderr"), "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("ALSA lib ", 0), 0u) << lines[0];
}
