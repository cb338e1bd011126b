/*
 * Tests the stores that each user has below a common root, and the export that carries equipment
 * records from one user to another. CheckDir chooses the user and makes the folders, so it must
 * succeed before settings or equipment can be saved, while the last-login store works without a
 * user. The export tests load a store into a table, write chosen records to a file, load that file
 * and import from it into whichever user is current. Records are framed by the marks 0x07 and
 * 0x08, which is why texts holding them are refused or need care.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "controls/config/stores/loaded_settings.h"
#include "controls/config/stores/parsing.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class UserFiles : public testing::Test {
protected:
    // Runs after the members below are built, so the store exists by then. Each test body starts
    // with ann chosen and her folders made, but without any store file.
    UserFiles() { files.CheckDir("ann"); }

    CTempDir root;
    // Must stand before the store, which is constructed with it.
    CPwdScrambler scrambler{"abcd"};
    CUserFiles files{root.Path(), scrambler};
    const fs::path settings = root / "UserInfo/ann/CurFile/Config/userCfg";
    const fs::path equipment = root / "UserInfo/ann/CurFile/Config/equipInfo";
};

TEST_F(UserFiles, SettingsKeepTheirFormatAndArePrivate) {
    EXPECT_TRUE(files.SaveString("k", "v"));
    EXPECT_EQ(FileContent(settings), "070B67681668");
    EXPECT_TRUE(files.SaveString("k", "`")) << "the key byte itself";
    // A value byte equal to the key turns into 00 in the file, where "v" gave 16 above. It must
    // not be taken for the end of the text.
    EXPECT_EQ(FileContent(settings), "070B67680068");
    EXPECT_EQ(files.GetString("k"), "`");
    EXPECT_EQ(files.GetError(), 2003);

    EXPECT_EQ(fs::status(settings).permissions(), fs::perms(0600));
    for (const char* folder : {"UserInfo", "UserInfo/ann"}) {
        EXPECT_EQ(fs::status(root / folder).permissions(), fs::perms(0700));
    }
}

TEST_F(UserFiles, SettingsChangeOneRecordOrNothing) {
    // The key "a" is also the start of "ab", so deleting "ab" shows whether whole keys are
    // compared. The blank and the line end around each value are dropped on reading: " c!\r\n"
    // comes back as "c!".
    for (const std::string key : {"a", "ab", "c"}) ASSERT_TRUE(files.SaveString(key, " " + key + "!\r\n"));
    EXPECT_TRUE(files.DelString("ab"));
    // 4999 characters is the longest value taken; 5000 is among the refused ones below.
    EXPECT_TRUE(files.ModString("a", std::string(4999, 'x')));
    const std::string before = FileContent(settings);

    EXPECT_FALSE(files.DelString("ab"));
    EXPECT_FALSE(files.ModString("ab", "new"));
    // Too long, empty, or holding one of the marks that frame a record. Changing and saving must
    // refuse them alike, and the file is compared with its earlier bytes afterwards.
    for (const std::string& bad : {std::string(5000, 'x'), std::string(), std::string("\x07"), std::string("a\x08")}) {
        EXPECT_FALSE(files.ModString("c", bad));
        EXPECT_FALSE(files.SaveString("c", bad));
    }
    EXPECT_FALSE(files.SaveString("a\x07", "v"));
    EXPECT_EQ(FileContent(settings), before);
    EXPECT_EQ(files.GetString("c"), "c!");
    EXPECT_EQ(files.GetString("a"), std::string(4999, 'x'));
    EXPECT_EQ(files.GetError(), 0);
}

TEST_F(UserFiles, TheLastLoginTakesNoTextThatItsRecordCannotHold) {
    ASSERT_TRUE(files.SaveLastInfo("k", "old"));
    using namespace std::string_literals;
    // The s suffix keeps the length of each literal. Without it, "a\0b" would end at its zero byte
    // and arrive as a harmless "a".
    for (const std::string& bad : {""s, "\x07"s, "a\x08"s, "a\0b"s}) {
        EXPECT_FALSE(files.SaveLastInfo("k", bad));
        EXPECT_FALSE(files.SaveLastInfo(bad, "v"));
    }
    EXPECT_EQ(files.GetLastInfo("k"), "old");
}

TEST_F(UserFiles, DamagedStoresStayUsable) {
    // A whole record for "k", as the format test above writes it, followed by a damaged one.
    PutFile(settings, "070B67681668070167680102");
    EXPECT_TRUE(files.SaveString("n", "new"));
    EXPECT_EQ(files.GetString("k"), "v");
    EXPECT_EQ(files.GetString("n"), "new");
    EXPECT_EQ(files.GetString("a"), std::nullopt);
    // The new record was put in front of the damaged tail, which stays as it was. Behind that tail
    // it could be read as part of the broken record.
    EXPECT_TRUE(FileContent(settings).ends_with("070167680102"));

    // Written by another program, which kept a key mark in a value.
    const std::string value = std::string("a") + KEY_MARK + "b";
    PutFile(equipment, MarkedRecord("marked", value) + MarkedRecord("plain", "1"));
    EXPECT_EQ(files.GetContent("marked"), value);
    // The deletion has to reach the end of the value. Stopping at the key mark inside it would
    // leave a fragment in front of the next record.
    EXPECT_TRUE(files.DelContent("marked"));
    EXPECT_EQ(FileContent(equipment), MarkedRecord("plain", "1"));
}

TEST_F(UserFiles, FailedWritesAreReportedAndLeaveTheOldFile) {
    ASSERT_TRUE(files.SaveString("a", "1") && files.SaveString("b", "2") && files.SaveLastInfo("k", "old"));
    ASSERT_TRUE(files.SaveContent("a", "1", true) && files.SaveContent("b", "2", true));
    // The calls are joined by "or", which stops at the first success, so a false result proves
    // that every one of them failed.
    const auto anyChange = [&] {
        return files.SaveString("a", "3") || files.ModString("a", "3") || files.DelString("a") ||
               files.SaveContent("a", "3", false) || files.SaveContent("a", "", true) || files.DelContent("a");
    };
    bool changed = false;
    {
        // The limit holds until the end of this block. The lock test below then runs with normal
        // writing, so its failures come from the lock alone.
        const CFileSizeLimit fullDisk(2);
        changed = anyChange() || files.SaveLastInfo("k", "new");
        EXPECT_FALSE(files.SaveContent("new", "1", true));
        EXPECT_EQ(files.GetError(), 2006) << "a failed append sets no code of its own";
    }
    EXPECT_FALSE(changed);
    // A flock belongs to the open file description, so a second open of the folder conflicts with
    // the store's own lock even within one process. The descriptor lives to the end of the test,
    // which means the three reads below succeed while the lock is held.
    const CFileDescriptor otherClient(open(settings.parent_path().c_str(), O_RDONLY));
    ASSERT_EQ(flock(otherClient.Get(), LOCK_EX), 0);
    EXPECT_FALSE(anyChange());

    EXPECT_EQ(files.GetString("a"), "1");
    EXPECT_EQ(files.GetContent("a"), "1");
    EXPECT_EQ(files.GetLastInfo("k"), "old");
}

TEST_F(UserFiles, OnlyPlainNamesBecomeUsers) {
    CUserFiles fresh(root.Path(), scrambler);
    // Nothing, the two dot names, both kinds of path separator and a drive colon: none may become
    // a folder name.
    for (const char* name : {"", ".", "..", "../x", "a\\b", "c:"}) fresh.CheckDir(name);
    EXPECT_EQ(fresh.GetString("k"), std::nullopt);
    EXPECT_EQ(fresh.GetError(), 2002);
    EXPECT_FALSE(fresh.SaveString("k", "v") || fresh.SaveContent("k", "v", true));
    EXPECT_TRUE(fresh.SaveLastInfo("k", "v"));

    // A valid user without a store gives 2001, whereas no user at all gave 2002.
    fresh.CheckDir("bob");
    EXPECT_EQ(fresh.GetString("k"), std::nullopt);
    EXPECT_EQ(fresh.GetError(), 2001);
}

TEST_F(UserFiles, AUserWhoseFoldersCannotBeMadeHasNoStores) {
    ASSERT_TRUE(files.SaveString("k", "v") && files.SaveContent("k", "v", true) && files.SaveLastInfo("k", "v"));
    const std::string before = FileContent(settings);
    files.CheckDir("lastInfo");  // where the last-login file stands
    // "k" exists in ann's stores, so these calls would succeed if the failed CheckDir had left her
    // chosen.
    EXPECT_FALSE(files.SaveString("k", "w") || files.SaveContent("k", "w", true) || files.DelString("k"));
    EXPECT_EQ(files.GetString("k"), std::nullopt);
    EXPECT_EQ(files.GetContent("k"), std::nullopt);
    EXPECT_EQ(FileContent(settings), before) << "the user before is no longer chosen";
    EXPECT_EQ(files.GetLastInfo("k"), "v");
}

TEST_F(UserFiles, SavedUsersAreFoundByPrefixAndType) {
    const auto user = [](const std::string& name, const std::string& type, const std::string& domain) {
        return "<user><userName>" + name + "</userName><password>p</password><loginType>" + type +
               "</loginType><isSavePwd>1</isSavePwd><domain>" + domain + "</domain><ip>i</ip><port>1</port></user>";
    };
    // Holds two names that differ by case, an "adm" of the other type, a second "admin" with the
    // same domain as the first, a GBK name and an entry that never ends.
    const std::string list = "<userList>" + user("admin", "1", "d1") + user("Admin", "1", "d2") +
                             user("adm", "2", "d1") + user("admin", "2", "d1") + user("\x91\x41", "1", "d1") +
                             "<user>unfinished</userList>";
    ASSERT_TRUE(files.SaveLastInfo("users", list));
    EXPECT_EQ(files.SelectUser("adm", "1"), "");
    EXPECT_EQ(files.GetLastInfo("users"), list);
    EXPECT_EQ(files.GetLastInfo("other"), std::nullopt);

    // The prefix is compared without regard to case. "adm" matches it too but has type 2, so it is
    // left out.
    EXPECT_EQ(files.SelectUser("ADM", "1"),
              "<users>" + user("Admin", "1", "d2") + user("admin", "1", "d1") + "</users>");
    EXPECT_EQ(files.SelectUser("admin", "2"), "") << "the later twin is dropped";
    // 0x91 0x41 is one GBK character whose second byte looks like "A". Lowering that byte to 0x61
    // would make the search below find a different character.
    EXPECT_NE(files.SelectUser("\x91\x41", "1"), "");
    EXPECT_EQ(files.SelectUser("\x91\x61", "1"), "") << "another character, not another case";
}

TEST_F(UserFiles, EquipmentValuesAreAppendedReplacedAndRemoved) {
    EXPECT_FALSE(files.SaveContent("k", "", false));
    EXPECT_EQ(files.GetError(), 2001) << "the store is read first, and there is none yet";
    // An empty value with the flag set means removal, and removing a key that is not there counts
    // as done.
    EXPECT_TRUE(files.SaveContent("absent", "", true));
    // Without the flag a value is added to what the key holds, each piece led by 0x06. With the
    // flag it replaces the whole value.
    EXPECT_TRUE(files.SaveContent("k", "x", false) && files.SaveContent("k", "y", false));
    EXPECT_EQ(files.GetContent("k"), "\x06x\x06y");
    EXPECT_TRUE(files.SaveContent("m", "1", true) && files.SaveContent("n", "2", true) &&
                files.SaveContent("k", "z", true));
    EXPECT_EQ(files.GetError(), 2006);
    EXPECT_FALSE(files.SaveContent("k", "", false) || files.SaveContent("k", "\x08", true) ||
                 files.DelContent("absent"));
    EXPECT_TRUE(files.SaveContent("n", "", true));
    // "k" was saved first but stands last, because a replaced record is written anew at the end.
    // The literal is split so that the hex escape before "1" does not take in that digit.
    EXPECT_EQ(FileContent(equipment),
              "\x07m\x07\x08"
              "1\x08\x07k\x07\x08z\x08");
}

// Starts with three records stored out of order and loaded into the table; the list of keys comes
// back sorted.
class Export : public UserFiles {
protected:
    Export() {
        PutFile(equipment, MarkedRecord("b", "2") + MarkedRecord("a", "1") + MarkedRecord(barInside, "3"));
        EXPECT_EQ(loaded.LoadStore(equipment), "a|b|" + barInside);
    }
    // The path goes in as a callback, as from a dialog that asks for a place. An empty path stands
    // for a cancelled dialog and gives -1.
    int32_t ExportTo(const std::string& keys, const fs::path& path) {
        return loaded.Export(keys, [&] { return path; });
    }

    // The second byte is the bar that parts keys in a list, so a list must be split by characters
    // and not by bytes.
    const std::string barInside = "\x81|";  // One GBK character.
    const fs::path file = root / "out.cfg";
    CLoadedSettings loaded{scrambler};
};

TEST_F(Export, ReachesAnotherUser) {
    ASSERT_EQ(ExportTo(barInside + "|a", file), 0);
    files.CheckDir("bob");
    // Bob has no equipment file yet. The records imported below come from the exported file, which
    // is loaded next.
    EXPECT_EQ(loaded.LoadStore(files.EquipmentFile()), "FiledOpenError");
    ASSERT_EQ(loaded.LoadExport(file), "a|" + barInside);
    // A list with an empty part is refused before anything is stored. With "a|zz" the list is well
    // formed, so "a" is imported before the unknown key gives 709.
    EXPECT_EQ(loaded.Import("a|", files), 709);
    EXPECT_EQ(files.GetContent("a"), std::nullopt);
    EXPECT_EQ(loaded.Import("a|zz", files), 709);
    EXPECT_EQ(files.GetContent("a"), "1");
    EXPECT_EQ(loaded.Import(barInside, files), 0);
    EXPECT_EQ(files.GetContent(barInside), "3");
}

TEST_F(Export, RefusesBadListsAndPlaces) {
    // Export checks the whole list first: "a|zz" writes nothing here, although an import of the
    // same list takes "a".
    for (const char* keys : {"", "a|", "|a", "a||b", "a|zz"}) EXPECT_EQ(ExportTo(keys, file), 705) << keys;
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(ExportTo("a", root / "no/folder.cfg"), 705);
    EXPECT_EQ(ExportTo("a", "/proc/no-space.cfg"), 713);
    EXPECT_EQ(ExportTo("a", {}), -1);
    EXPECT_EQ(ExportTo("a", file), 705) << "cancelling emptied the table";
}

TEST_F(Export, NoticesAlteredFiles) {
    // Local time 2024-06-30 23:59:58. Five seconds later it is already July, so the delay must be
    // measured in seconds and not by comparing the parts of a date. The negative tm_isdst lets
    // mktime work out summer time.
    std::tm stamp{
        .tm_sec = 58, .tm_min = 59, .tm_hour = 23, .tm_mday = 30, .tm_mon = 5, .tm_year = 124, .tm_isdst = -1};
    const std::time_t then = std::mktime(&stamp);
    // The stamp takes 14 characters, and the stated length covers it and the records, but not the
    // trailer.
    const auto content = [](const std::string& records, int length, int count) {
        return "20240630235958" + records + Format("##WendrelCfgLength#%d\x08##WendrelCfgCounts#%d", length, count);
    };
    // Six characters: a mark, the key, two marks, the value and a mark. With the stamp this makes
    // the length of 20 that the good cases state.
    const std::string record = MarkedRecord("a", "1");
    // Text, seconds from the stamp to the file's last write, and the expected answer. A write up
    // to 5 s late or any time early passes. In the edited cases, offset 39 is 20 plus the 19
    // characters of the first label, where the length begins, and offset 42 is where the second
    // label begins.
    const std::tuple<std::string, int, const char*> cases[] = {
        {content(record, 20, 2), 5, "a"},
        {content(record, 20, 2), -999, "a"},
        {content(record, 20, 2), 6, "FiledIsMondify"},
        {"2024", 0, "FiledIsMondify"},
        {content(record, 21, 2), 0, "FiledIsDestroy"},
        {content(record, 20, 4), 0, "FiledIsDestroy"},
        // Only the two numbers are read: a line end that a copy added after them, or a leading zero, is harmless.
        {content(record, 20, 2) + "\r\n", 0, "a"},
        {content(record, 20, 2).replace(39, 0, "0"), 0, "a"},
        {content(record, 20, 2).replace(42, 19, std::string(19, '#')), 0, "FiledIsDestroy"},
        {content(MarkedRecord("a", ""), 19, 2), 0, "FiledIsDestroy"},
        {content("", 14, 0), 0, "FiledIsDestroy"},
        // The marks pair up, but the key lacks its own and the value holds one: written again, it would not read.
        {content("\a2x2\b\a1t\b", 23, 2), 0, "FiledIsDestroy"},
        {"20240630235958" + record, 0, "FiledIsDestroy"},
    };
    for (const auto& [text, delay, result] : cases) {
        EXPECT_EQ(loaded.ParseExport(scrambler.Scramble(text), {std::chrono::seconds(then + delay)}), result) << text;
    }
}

TEST_F(Export, RefusesACopyThatKeptTheLastWriteOfItsOriginal) {
    ASSERT_EQ(ExportTo("a", file), 0);
    struct statx status {};
    ASSERT_EQ(statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &status), 0);
    // The mask tells whether the file system filled in the birth time; without that bit the field
    // has no meaning.
    if (!(status.stx_mask & STATX_BTIME)) GTEST_SKIP() << "this file system keeps no birth time";
    // Sets the time of the last write relative to the birth and leaves the access time alone.
    const auto writtenAt = [&](int64_t afterBirth) {
        const timespec times[] = {{0, UTIME_OMIT}, {status.stx_btime.tv_sec + afterBirth, 0}};
        return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    };
    ASSERT_TRUE(writtenAt(-10));  // as a copy made 10 s after its original was written
    EXPECT_EQ(loaded.LoadExport(file), "FiledIsMondify");
    // One second after birth is a normal order of times, and still within the delay allowed after
    // the stamp.
    ASSERT_TRUE(writtenAt(1));
    EXPECT_EQ(loaded.LoadExport(file), "a");
}

TEST_F(Export, AFileThatIsRefusedLeavesNothingLoaded) {
    // Records before the damage could otherwise be imported from a file that was reported as damaged.
    PutFile(equipment, MarkedRecord("a", "1") + MarkedRecord("", "2"));
    // The second record has no key, so the store is refused after "a" was read. The table that the
    // fixture had loaded is gone too, as the import and the export show.
    ASSERT_EQ(loaded.LoadStore(equipment), "FiledIsDestroy");
    EXPECT_EQ(loaded.Import("a", files), 709);
    EXPECT_EQ(ExportTo("a", file), 705);
    EXPECT_FALSE(exists(file));
}

TEST_F(Export, LoadsOnlyWholeStoresOfLimitedSize) {
    // A record with a key of one character adds 5 bytes to its value. The first case is thus
    // exactly 5242880 bytes long and accepted, and the second is one byte longer and refused.
    const std::pair<std::string, const char*> cases[] = {
        {MarkedRecord("a", std::string(5242880 - 5, 'x')), "a"},
        {MarkedRecord("a", std::string(5242880 - 4, 'x')), "FiledIsDestroy"},
        {MarkedRecord("a", "1") + "\x07unfinished", "FiledIsDestroy"},
        {MarkedRecord("", "1"), "FiledIsDestroy"},
        {"\aab\b\a1\b", "FiledIsDestroy"},
        {"", "FiledIsDestroy"},
    };
    for (const auto& [content, result] : cases) {
        PutFile(equipment, content);
        EXPECT_EQ(loaded.LoadStore(equipment), result) << content.size();
    }
}

}  // namespace
