/*
 * Loads small INI files and compares lookups, and the files after good and failed saves, with
 * exact text.
 */
#include <gtest/gtest.h>

#include "middleware/runtime/ini_config.h"
#include "tests/support/files.h"

TEST(Ini, KeepsBlanksCutsCommentsAndSavesSorted) {
    const CTempDir folder;
    PutFile(folder / "a.ini", "x=1\r\n[B]\nz=0\nz=a=b\nnoise\n[A]\r\n\tk = v#c\r\n;p=q\r\n#n=1");
    CINIConfig config;
    EXPECT_EQ(config.Load(folder / "absent.ini"), INI_ERR_OPEN);
    ASSERT_EQ(config.Load(folder / "a.ini"), 0);

    std::string value;
    EXPECT_EQ(config.GetValue("A", "k ", value), 0);
    EXPECT_EQ(config.GetValue("a", "k ", value), INI_ERR_NO_SECTION);
    EXPECT_EQ(config.GetValue("A", "k", value), INI_ERR_NO_KEY);
    // The two failed lookups left the first one's value alone.
    EXPECT_EQ(value, " v");

    config.SetValue("B", "y", "2");
    ASSERT_EQ(config.Save(), 0);
    // The second z replaces the first and is split at its first equals sign; ;p=q counts as a key,
    // while noise and #n=1 are dropped.
    EXPECT_EQ(FileContent(folder / "a.ini"), "x=1\n\n[A]\n;p=q\nk = v\n\n[B]\ny=2\nz=a=b\n\n");
}

TEST(Ini, AFailedSaveLeavesTheFileWhole) {
    const CTempDir folder;
    PutFile(folder / "a.ini", "[Section]\nkey=value\n");
    CINIConfig config;
    config.Load(folder / "a.ini");
    {
        // The file needs 20 bytes, so the write fails partway.
        const CFileSizeLimit limit(5);
        EXPECT_EQ(config.Save(), INI_ERR_WRITE);
    }
    EXPECT_EQ(config.Save(folder / "absent/a.ini"), INI_ERR_OPEN);
    EXPECT_EQ(FileContent(folder / "a.ini"), "[Section]\nkey=value\n");
}
