/*
 * Runs the ini parser alone and then the settings store on files in a temporary folder. Small
 * builders make the login answers that the store reads, and another turns its control characters
 * into punctuation, so expected texts stay readable. A test puts a file in place, calls the store,
 * then compares the returned code and the file's bytes, because a refused call must also leave the
 * old content. Updates return 0 when done, 710 for a refused access list and 711 for a refused
 * middleware setting.
 */
#include "controls/config/stores/settings_files.h"

#include <gmock/gmock.h>

#include <set>

#include "controls/config/stores/ini_file.h"
#include "platform/text/text.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// The name goes in unescaped, so a caller can pass XML entities or raw control characters and see
// how they are read.
std::string Entry(const std::string& name) {
    return "<accessInfo><accessName>" + name +
           "</accessName><zoneInfo>z</zoneInfo><accessIP>[::1]:80</accessIP><accessDesc>d</accessDesc></accessInfo>";
}

std::string LoginResult(const std::string& entries) {
    return "<loginResult><ret>0</ret><accessInfoList>" + entries + "</accessInfoList></loginResult>";
}

/// GetConfig's two separators made visible.
std::string Readable(std::string text) {
    // A field is followed by 0x03 and a finished entry by 0x04, so an entry reads as
    // "name1=a,id1=z,addr1=[::1]:80,desc1=d;".
    std::ranges::replace(text, '\x03', ',');
    std::ranges::replace(text, '\x04', ';');
    return text;
}

class SettingsFiles : public testing::Test {
protected:
    CTempDir root;
    // Takes its path from root, so root must be declared first. The middleware and language files
    // lie beside the controls folder, not in it.
    CSettingsFiles files{root / "controls"};
    const fs::path accessList = root / "controls/CAGConfig.ini";
    const fs::path middleware = root / "middle/conf/RAVO.ini";
};

TEST(IniFile, MatchesWholeNamesAndKeepsOtherLines) {
    // In GBK this character is the bytes 0x91 0x5D, and 0x5D alone is a closing bracket. A parser
    // that went byte by byte would end the section name in the middle of the character.
    const std::string name = Utf8ToGbk("慮");
    const std::string longLine = "long=" + std::string(400, 'v') + "\n";  // beyond what a line was read as
    // The line " k = 2=3 " splits at its first equals sign: the key is "k " without the leading
    // blank, and the value is " 2=3" without the trailing one. "xk" must not pass for "k", and
    // "ab" has no sign, so it is no key.
    const std::string text =
        "before\n[CAG10]\nk=10\n" + longLine + "[[ CAG1 =7] tail\nxk=0\n k = 2=3 \nab\n\n# note\n[" + name + "]\nx=a]b";
    CIniFile file("unused");
    file.Parse(text);
    EXPECT_EQ(file.Text(), text);
    // Names are compared as they are written, blanks beside the sign included.
    EXPECT_EQ(file.GetKey(" CAG1 ", "", "k ")->value, " 2=3");
    EXPECT_EQ(file.GetKey(" CAG1 ", "", "k"), nullptr);
    EXPECT_EQ(file.GetKey(name, "", "x")->value, "a]b");
    EXPECT_NE(file.FindSection(" CAG1 ", "7"), nullptr);
    EXPECT_EQ(file.FindSection(" CAG1 ", "8"), nullptr);
    EXPECT_EQ(file.FindSection("CAG1", ""), nullptr) << "neither CAG10 nor \" CAG1 \" is CAG1";

    // New keys go behind the section's last key line, hence before "ab". "k" is not "k ", so it
    // gets a line of its own. A missing section is appended, after a line end is added to "x=a]b",
    // which had none.
    file.SetValue(" CAG1 ", "", "n", "1");
    file.SetValue(" CAG1 ", "", "k", "4");
    file.SetValue("CAG", "5", "k", "2");
    EXPECT_EQ(file.GetKey("CAG10", "", "long")->value, std::string(400, 'v'));
    EXPECT_EQ(file.Text(), "before\n[CAG10]\nk=10\n" + longLine +
                               "[[ CAG1 =7] tail\nxk=0\n k = 2=3 \nn=1\nk=4\nab\n\n# note\n[" + name +
                               "]\nx=a]b\n[CAG=5]\nk=2\n");
}

TEST_F(SettingsFiles, AccessListIsUpdatedAndListed) {
    EXPECT_EQ(files.GetConfig(), "CAGConfigNotExist");
    PutFile(accessList, "[CMSADD]\r\nCMSaddr=cms\r\n");
    std::string twelve;
    // Twelve entries come first so that the shorter list below leaves old sections behind. They
    // stay in the file, but the count of 2 keeps them out of the answer.
    for (int n = 1; n <= 12; ++n) twelve += Entry("old" + std::to_string(n));
    ASSERT_EQ(files.UpdateConfigFile(LoginResult(twelve)), 0);
    EXPECT_EQ(fs::status(accessList).permissions() & fs::perms::owner_write, fs::perms::none);

    // The file is read-only by now, and the update must still succeed. Entities are decoded, while
    // CR, LF and 0x04 each become a blank, so a name can neither start a line of its own nor end
    // its entry.
    ASSERT_EQ(files.UpdateConfigFile(LoginResult(Entry("A&amp;&lt;B") + Entry("x\r\nid1=forged\x04y"))), 0);
    EXPECT_EQ(Readable(*files.GetConfig()),
              "CMSaddr=cms;cagnumber=2;name1=A&<B,id1=z,addr1=[::1]:80,desc1=d;"
              "name2=x  id1=forged y,id2=z,addr2=[::1]:80,desc2=d;");
    EXPECT_THAT(FileContent(accessList), testing::HasSubstr("[CAG12]\r\nname12=old12\r\n"));
}

TEST_F(SettingsFiles, AccessListSurvivesBadInput) {
    const std::string good = LoginResult(Entry("a"));
    EXPECT_EQ(files.UpdateConfigFile(good), 710) << "no file";
    PutFile(accessList, "");
    EXPECT_EQ(files.UpdateConfigFile(good), 710) << "no section";

    const std::string content = "[CAGNUM]\ncagnumber=9999999999\n[CAG7]\nid7=z\n";
    PutFile(accessList, content);
    for (const auto& text : {std::string(), LoginResult(""), LoginResult(Entry("a") + "\n"),
                             LoginResult(Entry("a") + "<accessInfo>"), Entry("a") + LoginResult("")}) {
        EXPECT_EQ(files.UpdateConfigFile(text), 710) << text;
    }
    // The temporary limit lives until the end of the full expression. It therefore covers the
    // update and is lifted before the file is read back.
    const int32_t onFullDisk = (CFileSizeLimit(8), files.UpdateConfigFile(good));
    EXPECT_EQ(onFullDisk, 710);
    EXPECT_EQ(FileContent(accessList), content);
    // The huge count is given as it was written, and the listing still ends. Section 7 has an id
    // but no description, so its text stops after the field separator.
    EXPECT_EQ(Readable(*files.GetConfig()), "cagnumber=9999999999;id7=z,");
}

TEST_F(SettingsFiles, OnlyTwoMiddlewareSettingsCanBeChanged) {
    EXPECT_EQ(files.UpdateMiddleConfig("QualityOfService", "QualityType", "3"), 711);
    EXPECT_EQ(files.GetMiddleConfig("QualityOfService", "QualityType"), "GetFileError");
    // The commented line holds the same key and must survive the updates; the line below it is the
    // one that changes.
    const std::string start = "[FUNTIONTYPE_CFG]\n#FunctionType=0x00\n";
    PutFile(middleware, start + "FunctionType=0x00\nx=a]b\n");
    EXPECT_EQ(files.GetMiddleConfig("QualityOfService", "QualityType"), "FileNotExist");
    fs::permissions(middleware, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(files.GetMiddleConfig("FUNTIONTYPE_CFG", "FunctionType"), "GetFileError");
    EXPECT_NE(fs::status(middleware).permissions() & fs::perms::owner_write, fs::perms::none) << "made writable first";

    EXPECT_EQ(files.UpdateMiddleConfig("FUNTIONTYPE_CFG", "FunctionType", "1"), 0);
    EXPECT_EQ(files.UpdateMiddleConfig("QualityOfService", "QualityType", "3"), 0);
    EXPECT_EQ(files.UpdateMiddleConfig("FUNTIONTYPE_CFG", "FunctionType", "2"), 711);
    // Stored as it stands, this value would open a section X in the file.
    EXPECT_EQ(files.UpdateMiddleConfig("QualityOfService", "QualityType", "1\n[X]"), 711);
    EXPECT_EQ(files.UpdateMiddleConfig("EncoderType_SoftDecoder", "0x30", "evil.so"), 711);
    const int32_t onFullDisk = (CFileSizeLimit(8), files.UpdateMiddleConfig("QualityOfService", "QualityType", "4"));
    EXPECT_EQ(onFullDisk, 711);
    EXPECT_EQ(FileContent(middleware), start + "FunctionType=0x01\nx=a]b\n[QualityOfService]\nQualityType=3\n");
    EXPECT_EQ(files.GetMiddleConfig("QualityOfService", "QualityType"), "3");
}

TEST_F(SettingsFiles, NumbersAreTheDigitsThatAValueBeginsWith) {
    PutFile(middleware, "[FUNTIONTYPE_CFG]\nFunctionType=0x00\n");
    const std::pair<const char*, const char*> functions[] = {{"1x", "0x01"}, {" 1", "0x00"}, {"01", "0x01"},
                                                             {"+1", "0x00"}, {"-1", "0x00"}, {"abc", "0x00"}};
    for (const auto& [value, stored] : functions) {
        // Each pass starts from the file that the pass before left. " 1" follows "1x", so finding
        // 0x00 shows that a number without a leading digit was written as zero, not skipped.
        ASSERT_EQ(files.UpdateMiddleConfig("FUNTIONTYPE_CFG", "FunctionType", value), 0) << value;
        EXPECT_EQ(FileContent(middleware), "[FUNTIONTYPE_CFG]\nFunctionType=" + std::string(stored) + "\n") << value;
    }
    // Thirty nines fit no integer type, and such a value is refused, not cut to size.
    EXPECT_EQ(files.UpdateMiddleConfig("FUNTIONTYPE_CFG", "FunctionType", std::string(30, '9')), 711);

    for (const char* count : {" 1", "+1"}) {
        PutFile(accessList, std::string("[CAGNUM]\ncagnumber=") + count + "\n[CAG1]\nname1=a\n");
        EXPECT_EQ(Readable(*files.GetConfig()), "cagnumber=" + std::string(count) + ";") << "no entry is listed";
    }
}

TEST(SettingsFilesInADeepFolder, AreReadAndWrittenAtTheirWholePaths) {
    const CTempDir top;
    fs::path root = top.Path();
    // Each folder name stays below the usual limit of 255 bytes, while the whole path passes 300.
    for (const char part : {'a', 'b', 'c'}) root /= std::string(100, part);
    const CSettingsFiles files(root / "controls");
    const fs::path middleware = root / "middle/conf/RAVO.ini", accessList = root / "controls/CAGConfig.ini";
    ASSERT_GT(middleware.string().size(), 300u);
    PutFile(middleware, "[QualityOfService]\nQualityType=1\n");
    PutFile(accessList, "[CMSADD]\nCMSaddr=cms\n");

    EXPECT_EQ(files.UpdateMiddleConfig("QualityOfService", "QualityType", "2"), 0);
    EXPECT_EQ(FileContent(middleware), "[QualityOfService]\nQualityType=2\n");
    EXPECT_EQ(files.GetMiddleConfig("QualityOfService", "QualityType"), "2");
    EXPECT_EQ(files.UpdateConfigFile(LoginResult(Entry("a"))), 0);
    EXPECT_EQ(Readable(*files.GetConfig()), "CMSaddr=cms;cagnumber=1;name1=a,id1=z,addr1=[::1]:80,desc1=d;");
    // Collects every regular file below the top folder, so a file written at a shortened path, or
    // a temporary one left behind, would show up.
    std::set<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(top.Path())) {
        if (entry.is_regular_file()) written.insert(entry.path());
    }
    EXPECT_EQ(written, (std::set{middleware, accessList}));
}

TEST_F(SettingsFiles, LanguageFilesAreGbkUnlessMarked) {
    PutFile(root / "Lsrc/plain.properties", Utf8ToGbk("a=慮\nx=]2\n"));
    // The literal is split because a hex escape takes in all hex digits that follow, and "a" is
    // one.
    PutFile(root / "Lsrc/marked.properties",
            "\xEF\xBB\xBF"
            "a=慮");
    // Exists one level above the language folder, so "../secret" must fail for its name and not
    // for a missing file.
    PutFile(root / "secret.properties", "a=1");
    EXPECT_EQ(files.LanguageText("plain"), "a=慮\nx=]2\n");
    // The answer is the text behind the match. A search in the GBK bytes would hit the second byte
    // of the character in the first line and return too much.
    EXPECT_EQ(files.LanguageText("plain", "]"), "2\n");
    EXPECT_EQ(files.LanguageText("marked"), "a=慮");
    EXPECT_EQ(files.LanguageText("marked", "慮"), std::nullopt);
    EXPECT_EQ(files.LanguageText("marked", "b="), std::nullopt);
    for (const char* name : {"", "missing", "../secret"}) EXPECT_EQ(files.LanguageText(name), std::nullopt) << name;
}

TEST_F(SettingsFiles, SeedIsASettingThatCannotSwitchScramblingOff) {
    // The bitwise AND of w, x, y and z (0x77 to 0x7A) is 0x70, the key expected here. For the two
    // seeds with "@" it is 0, which would leave text unchanged under XOR, and 0x60 is expected
    // instead.
    for (const auto& [seed, key] : {std::pair("wxyz", 0x70), {"abc", 0x60}, {"@ @ ", 0x60}, {"@0@0", 0x60}}) {
        PutFile(accessList, std::string("[SCRAMBLER]\nSeed=") + seed);
        EXPECT_EQ(files.Scrambler().Key(), key) << seed;
    }
}

}  // namespace
