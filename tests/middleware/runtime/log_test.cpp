#include "middleware/runtime/log.h"

#include <gmock/gmock.h>

#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace {

class Log : public testing::Test {
protected:
    Log() { SetLogPath(m_file.native()); }
    ~Log() override { StopLogModule(); }

    /// Three times what the ring holds.
    static void Flood() {
        for (int i = 0; i < 3000; ++i) LOG_INFO("flood %1000d", i);
    }

    const CTempDir m_folder;
    const fs::path m_file = m_folder / "logs/test.log";
};

}  // namespace

TEST_F(Log, WritesWantedLinesInTheHouseForm) {
    LOG_ERROR("early");
    ASSERT_TRUE(StartLogModule());
    EXPECT_FALSE(StartLogModule());
    errno = ENOENT;
    LOG_WARNING("number %d", 7);
    LOG_WARNING("no call since");
    errno = EINVAL;
    LOG_DEBUG("hidden %d", (ADD_FAILURE() << "evaluated", 0));
    LOG_WARNING("a hidden line takes its error along");
    EXPECT_EQ(errno, EINVAL);
    SetLogLevel(LOG_LEVEL_DEBUG);
    SetLogLevel(-1);
    DumpHexToLog(std::vector<uint8_t>(17, 0xAB));
    LOG_INFO("%3000s", "cut");
    StopLogModule();

    const std::string text = FileContent(m_file);
    EXPECT_THAT(text, ContainsRegex(R"([0-9-]{10} [0-9:]{8}\.[0-9]{3}\[ WARNING\| {8}log_test.cpp:[0-9]{5}\|)"
                                    R"(PID:0x[0-9A-F]+\|TID:0x[0-9A-F]+\|Err:0x0002\]    number 7)"));
    // Logging leaves errno alone, and a line below the level does too.
    EXPECT_THAT(text, HasSubstr("|Err:0x0002]    no call since"));
    EXPECT_THAT(text, HasSubstr("|Err:0x0016]    a hidden line takes its error along"));
    EXPECT_THAT(text, HasSubstr("   16:  AB \n"));
    EXPECT_THAT(text, HasSubstr("Qiv Log Module Stop!"));
    EXPECT_THAT(text, Not(ContainsRegex("early|cut")));
}

TEST_F(Log, RotatesAndLosesNothingThoughTheRingOverflows) {
    SetLogMaxSize(2048);
    ASSERT_TRUE(StartLogModule());
    Flood();
    StopLogModule();

    std::string text;
    for (const auto& entry : fs::directory_iterator(m_file.parent_path())) text += FileContent(entry);
    EXPECT_EQ(std::ranges::count(text, '['), 3002);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_file.parent_path()), {}), 2);
}

TEST_F(Log, KeepsOnlyTheNewestRenamedFiles) {
    SetLogMaxSize(100);
    SetLogKeepFiles(2);
    ASSERT_TRUE(StartLogModule());
    Flood();
    StopLogModule();

    EXPECT_EQ(std::distance(fs::directory_iterator(m_file.parent_path()), {}), 3);
    // The last line is in the file of the moment, or in the newest renamed one when it filled that up.
    std::string kept;
    for (const auto& entry : fs::directory_iterator(m_file.parent_path())) kept += FileContent(entry);
    EXPECT_THAT(kept, HasSubstr("Qiv Log Module Stop!"));
}

TEST_F(Log, LetsAFewLinesOfAKindThroughEachSecondAndCountsTheRest) {
    SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(StartLogModule());
    const auto stranger = [](int i) { LOG_LIMITED(LOG_LEVEL_WARNING, "refused %d", i); };
    for (int i = 0; i < 2000; ++i) {
        stranger(i);
        LOG_DEBUG("own %d", i);
    }
    ASSERT_TRUE(Eventually([&] {
        stranger(-1);
        LOG_DEBUG("sync");
        return FileContent(m_file).find("repeated") != std::string::npos;
    }));
    StopLogModule();

    const std::string text = FileContent(m_file);
    EXPECT_THAT(text, ContainsRegex("]    [.]{3} repeated [1-9],[0-9]{3} times\n[^\n]*]    refused -1\n"));
    EXPECT_THAT(text, HasSubstr("refused 4\n"));
    EXPECT_THAT(text, Not(HasSubstr("refused 5\n")));
    EXPECT_THAT(text, HasSubstr("own 1999\n"));
}

TEST_F(Log, AFullDiskHoldsNobodyUpAndLoggingResumesWhenThereIsRoom) {
    fs::create_symlink("/dev/full", m_file);
    ASSERT_TRUE(StartLogModule());
    fs::remove(m_file);
    EXPECT_TRUE(Eventually([&] {
        LOG_INFO("resumed");
        return FileContent(m_file).find("resumed") != std::string::npos;
    }));
    StopLogModule();

    // Lines that wait for room in the ring when the disk is found full are dropped, as no writer makes room.
    SetLogPath("/dev/full");
    ASSERT_TRUE(StartLogModule());
    std::atomic<int> flooded = 0;
    {
        const std::jthread first([&] { Flood(), ++flooded; }), second([&] { Flood(), ++flooded; });
        EXPECT_TRUE(Eventually([&] { return flooded == 2; }));
        if (flooded < 2) StopLogModule();  // releases them
    }
}

TEST_F(Log, AFullDiskIsLookedAtByEveryLineAndAgainAtOnceAfterEnoughRoom) {
    SetLogLevel(LOG_LEVEL_WARNING);
    fs::create_directories(m_file.parent_path());
    fs::create_symlink("/dev/full", m_file);
    ASSERT_TRUE(StartLogModule());
    LOG_WARNING("meets the full disk");
    // The disk has room, but the file cannot be opened: that look does not put off the next one.
    fs::remove(m_file);
    fs::create_directory(m_file);
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
         std::chrono::steady_clock::now() < end;) {
        LOG_DEBUG("below the level");
    }
    fs::remove(m_file);
    // Lines below the level look too; well within the 10 s that a look finding too little room waits.
    EXPECT_TRUE(Eventually(
        [&] {
            LOG_DEBUG("below the level");
            return fs::is_regular_file(m_file);
        },
        std::chrono::seconds(5)));
}

TEST_F(Log, AFullDiskWhoseFolderIsGoneIsLookedAtAgain) {
    fs::create_directories(m_file.parent_path());
    fs::create_symlink("/dev/full", m_file);
    ASSERT_TRUE(StartLogModule());  // its own line meets the full disk
    fs::remove_all(m_file.parent_path());
    // Lines while the folder is gone: the look for room that they make fails, and is made again later.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
         std::chrono::steady_clock::now() < end;) {
        LOG_INFO("lost");
    }
    fs::create_directories(m_file.parent_path());
    EXPECT_TRUE(Eventually([&] {
        LOG_INFO("resumed");
        return FileContent(m_file).find("resumed") != std::string::npos;
    }));
}

TEST_F(Log, MayStopWhileOthersLog) {
    const std::jthread first(Flood), second(Flood);
    for (int i = 0; i < 20; ++i) {
        SetLogPath(m_file.native());
        EXPECT_TRUE(StartLogModule());
        StopLogModule();
    }
}
