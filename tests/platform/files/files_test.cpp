/*
 * Replaces and reads files in a temporary folder and checks what is left on the disk afterwards.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"

namespace fs = std::filesystem;

TEST(Files, ReplacingKeepsPermissionsAndLinks) {
    const CTempDir folder;
    ASSERT_TRUE(ReplaceFile(folder / "real", "old", 0600));
    fs::create_symlink("real", folder / "link");
    ASSERT_TRUE(ReplaceFile(folder / "link", "new"));
    EXPECT_EQ(ReadWholeFile(folder / "real"), "new");
    EXPECT_EQ(fs::status(folder / "real").permissions(), fs::perms(0600));
}

TEST(Files, AFailedWriteLeavesTheOldFileAndNothingElse) {
    const CTempDir folder;
    PutFile(folder / "file", "old");
    {
        // The limit of 10 bytes makes the write of 100 fail.
        const CFileSizeLimit limit(10);
        EXPECT_FALSE(ReplaceFile(folder / "file", std::string(100, 'x')));
    }
    EXPECT_EQ(FileContent(folder / "file"), "old");
    // One entry means that no half-written helper file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
}

TEST(Files, OnlyRegularFilesAreTouched) {
    const CTempDir folder;
    // Opening a pipe can block until its other end is opened, so it has to be refused beforehand.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeFile(folder / "pipe"));
    EXPECT_FALSE(ReplaceFile(folder / "pipe", "x"));
}
