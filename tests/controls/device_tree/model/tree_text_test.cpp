#include "controls/device_tree/model/tree_text.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "tests/controls/device_tree/model/device_lists.h"

TEST(TreeText, RefusesAMalformedListAndKeepsWhatCameBefore) {
    const std::string a = Group("A"), b = Camera("B", "A");
    const struct {
        std::string text;
        bool accepted;
        size_t records;
    } cases[] = {
        {List({}), true, 0},
        {"<?xml?>" + List({a, "\n ", b}), true, 2},
        {List({a, b}) + "\n", false, 2},
        {List({a, "\n"}), false, 1},
        {"<devicelist>" + a, false, 0},
        {a + "</devicelist>", false, 0},
        {List({a, R"(<device id="C" name="c" parentid="A" nodetype="8" devicetype="1" status="0x21" />)", b}), false,
         1},
        {List({R"(<device id="C" parentid="A" name="c" nodetype="8" devicetype="1" />)", b}), false, 0},
        {List({R"(<device id="C" parentid="A" name="c" nodetype="8" devicetype="1" status="0x21)"}), false, 0},
    };
    for (const auto& [text, accepted, records] : cases) {
        const NodeList list = ReadDeviceList(text, 0);
        EXPECT_EQ(list.accepted, accepted) << text;
        EXPECT_EQ(list.records.size(), records) << text;
    }
}

TEST(TreeText, AStatusIsHexadecimalWithItsPrefixOrElseZero) {
    for (const auto& [text, status] : std::initializer_list<std::pair<const char*, uint32_t>>{
             {"0x21", 33}, {"0X1f", 31}, {"33", 0}, {"0x", 0}, {"0xG1", 0}, {"", 0}, {"0x100000021", 33}}) {
        EXPECT_EQ(ReadDeviceList(List({Camera("B", "A", "c", text)}), 0).records.at(0).status, status) << text;
    }
}

TEST(TreeText, NoNameCanReachAnotherField) {
    const std::string name = R"(a" nodetype="1" /> <device & more)";
    const auto record = ReadDeviceList(List({Camera("B", "A", XmlEscape(name))}), 3).records.at(0);
    EXPECT_EQ(record.Name(), name);
    EXPECT_TRUE(record.IsCamera());
    EXPECT_EQ(ReadMyGroupText(WriteMyGroupText({record})).records.at(0).Name(), name);
    EXPECT_TRUE(ReadDeviceList(List({Camera("B", "A", "nodetype=2 />")}), 0).records.at(0).IsCamera());

    const std::string longName = std::string(134, 'n') + Utf8ToGbk("東");
    const auto cut = ReadDeviceList(List({Device(std::string(300, '7'), "A", longName, 8, 1234, "0x21")}), 0);
    EXPECT_EQ(cut.records.at(0).Id(), std::string(20, '7'));
    EXPECT_EQ(cut.records.at(0).Name(), std::string(134, 'n'));
    EXPECT_EQ(cut.records.at(0).DeviceType(), 12);
}

TEST(TreeText, SearchesByCharacter) {
    // In GBK 東 ends in '|', 丄 in 'A' and 乤 in 'a'.
    const struct {
        const char *name, *condition;
        bool matches;
    } cases[] = {{"cam01", "cam*", true},  {"xcam", "cam*", false}, {"cam01", "*01", true}, {"1", "*01", false},
                 {"xcamx", "*cam*", true}, {"xcamx", "cam", true},  {"Cam", "cam", false},  {"a*b", "a*b", true},
                 {"axb", "a*b", false},    {"x", "", true},         {"x", "*", true},       {"東门", "|", false},
                 {"门東", "*|", false},    {"東门", "*门", true},   {"丄", "A", false}};
    for (const auto& [name, condition, matches] : cases) {
        EXPECT_EQ(MatchesCondition(Utf8ToGbk(name), Utf8ToGbk(condition)), matches) << name << " " << condition;
    }
}

TEST(TreeText, GroupNames) {
    // The marks are sought by character: the bytes of 啊啊 hold those of “ across the two.
    for (const char* name : {"一号楼 2_b", "東", "—", "啊啊"}) EXPECT_TRUE(IsValidGroupName(Utf8ToGbk(name))) << name;
    for (const char* name : {"a?", "a-b", "甲，乙", "甲——乙", "《", "한"}) {
        EXPECT_FALSE(IsValidGroupName(Utf8ToGbk(name))) << name;
    }
}

TEST(TreeText, TimeStampsAreLocal) {
    setenv("TZ", "CST-8", 1);
    tzset();
    const auto time = std::chrono::system_clock::from_time_t(1236208089) + std::chrono::milliseconds(12);
    EXPECT_EQ(MakeTimeStamp17(time), "20090305070809012");
    EXPECT_EQ(MakeTimeStamp20(time), "20090305070809000012");
}
