/*
 * Drives the page of the operator's own groups through a whole tree control and compares outlines,
 * saved text and reported events. The platform lists are fed first, because cameras are added to a
 * group from the platform pages and take their status from there. A member is known by platform
 * and ID together, so the tests use the same ID on two platforms. In an outline, square brackets
 * show an open item and braces a closed one.
 */
#include "tests/controls/device_tree/model/test_tree.h"

namespace {

// Platform 0 has nested groups, an offline camera "v" and an empty group "L". Platform 1 repeats
// the IDs "A" and "a", so that a lookup by ID alone would find the wrong node. One group, Day,
// exists from the start.
class MyGroups : public testing::Test {
protected:
    MyGroups() {
        tree.InternationTree(ENGLISH);
        tree.Feed({Group("A"), Camera("a", "A"), Group("U", "A"), Camera("u", "U"), Camera("v", "U", "", "0x22"),
                   Group("L", "A")});
        tree.Feed({Group("A"), Camera("a", "A", "twin")}, 1);
        tree.SetMyGroupInfo(List({day}));
    }

    std::string Outline() const { return tree.Outline(PLAT_ID_MY_GROUP); }
    // Chooses on the page of the groups; the tree's own Choose goes to a platform page unless told
    // otherwise.
    void Choose(const std::string& command, std::string_view id) { tree.Choose(command, id, PLAT_ID_MY_GROUP); }

    const std::string day = Saved("1", "", "Day");
    CTestTree tree{0, 2};
};

}  // namespace

TEST_F(MyGroups, SavesWhatItReadOnce) {
    // "c" comes before its group Night and is still placed in it. The two records without a usable
    // group are not shown, but they must be saved again.
    const std::string text = List({day, Saved("c", "2", "東 &quot;x&quot;", 33, 1), Saved("2", "", "Night"),
                                   Saved("lost", "gone", "lost"), Saved("self", "self", "self")});
    EXPECT_TRUE(tree.SetMyGroupInfo(text));
    // Reading the same text twice must not double its records.
    EXPECT_TRUE(tree.SetMyGroupInfo(text));
    EXPECT_EQ(tree.SaveMyGroupInfo(), text);
    EXPECT_EQ(Outline(), "Mine[Day Night{東 \"x\"}]");
    EXPECT_EQ(tree.Page(PLAT_ID_MY_GROUP).Tip(tree.Item("c", PLAT_ID_MY_GROUP)), "Devices 2 東 \"x\"");
    // An element in the form of a platform list has no platid, and the text is refused even though
    // a good group follows.
    EXPECT_FALSE(tree.SetMyGroupInfo(List({Camera("no platid", "1"), day})));
}

TEST_F(MyGroups, AddsEachCameraOnceAndReportsTheRest) {
    tree.Choose("Add to Day", "a");
    tree.Choose("Add to Day", "a", 1);
    EXPECT_THAT(tree.Events(), IsEmpty());
    tree.Choose("Add to Day", "a");
    tree.Choose("Add to Day", "L");
    // Adding a group takes the cameras at all depths below it, last child first: "v" and "u" from
    // U, then "a", which Day already holds and which causes the report 507.
    tree.Choose("Add to Day", "A");
    tree.Choose("Add to Day", "A");
    EXPECT_THAT(tree.Events(), ElementsAre("ShowError(506)", "ShowError(505)", "ShowError(507)", "ShowError(507)"));
    EXPECT_EQ(tree.SaveMyGroupInfo(), List({day, Saved("a", "1", "a", 33), Saved("a", "1", "twin", 33, 1),
                                            Saved("v", "1", "v", 34), Saved("u", "1", "u", 33)}));
    EXPECT_EQ(Outline(), "Mine[Day[a twin v u]]");
    tree.SetSortRule(1);
    EXPECT_EQ(Outline(), "Mine[Day[a twin u v]]") << "equal IDs stay, in the order in which they came";
}

TEST_F(MyGroups, FollowsStatusByPlatformAndId) {
    tree.SetMyGroupInfo(List({Saved("a", "1", "a", 33), Saved("a", "1", "twin", 33, 1), Saved("u", "1", "u", 33)}));
    tree.SetShowModeType(33, 0);
    // Opened before the camera is hidden, so its entry can still be chosen afterwards.
    const Menu menu = tree.RightClick("a", 1);
    tree.ChangeDeviceStatus(1, "a", 2);
    EXPECT_EQ(Outline(), "Mine[Day{a u}]");
    menu.front().action();  // a hidden camera is still a member
    EXPECT_THAT(tree.Events(), ElementsAre("ShowError(506)"));
    tree.ChangeDeviceStatus(1, "a", 1);
    EXPECT_EQ(Outline(), "Mine[Day{a twin u}]");
    tree.ChangeDeviceStatus(1, "u", 0x30);  // no such pair: the ID decides
    EXPECT_EQ(tree.SaveMyGroupInfo(), List({day, Saved("a", "1", "a", 33), Saved("a", "1", "twin", 33, 1)}));
}

TEST_F(MyGroups, AGroupThatTheModeTakesBackBringsItsMembers) {
    tree.SetMyGroupInfo(List({Saved("b", "1", "b", 33)}));
    tree.SetShowModeType(33, 0);
    // Each state replaces one half of the status byte: 0 becomes 0x02 and then 0x22, which is 34,
    // offline. The mode shows 33 only, so the group leaves with its member.
    for (const int state : {2, 0x20}) tree.ChangeDeviceStatus(0, "1", state);
    EXPECT_EQ(Outline(), "Mine");
    tree.ChangeDeviceStatus(0, "1", 1);
    EXPECT_EQ(Outline(), "Mine[Day{b}]");
}

TEST_F(MyGroups, TakesTheStoredStatusWhole) {
    tree.ChangeDeviceStatus(0, "v", 0x10);
    tree.ChangeDeviceStatus(0, "u", 0x30);
    // All three saved values differ from what the platform page knows: "v" was 0x22 and became
    // 0x12, "u" was marked 0x30. Here 0x30 is copied like any status and takes no member away.
    tree.SetMyGroupInfo(List({Saved("a", "1", "a"), Saved("v", "1", "v", 33), Saved("u", "1", "u", 33)}));
    EXPECT_EQ(tree.ChangeMyGroupAllItemState(), 0);
    EXPECT_EQ(tree.SaveMyGroupInfo(),
              List({day, Saved("a", "1", "a", 33), Saved("v", "1", "v", 0x12), Saved("u", "1", "u", 0x30)}));
}

TEST_F(MyGroups, CreatesUpToTenGroups) {
    // Day is the first group, so nine of these succeed and the tenth is reported.
    for (int i = 0; i < 10; ++i) Choose("New", SYNTHETIC_ROOT_ID);
    EXPECT_THAT(tree.Events(), ElementsAre("ShowError(500)"));

    CTestTree restarted;
    EXPECT_TRUE(restarted.SetMyGroupInfo(tree.SaveMyGroupInfo()));
    EXPECT_THAT(restarted.Outline(PLAT_ID_MY_GROUP), testing::MatchesRegex(R"(我的分组\[Day( [0-9]{17}){9}\])"));
}

TEST_F(MyGroups, ChecksANewName) {
    tree.Choose("Add to Day", "a");
    const NodePtr group = tree.Item("1", PLAT_ID_MY_GROUP).node;
    // Six names are tried in turn and three are reported. The last one is taken without the blanks
    // at its ends but with the one inside.
    for (const std::string& name : {std::string(136, 'n'), {"甲，乙"}, {"a"}, {"  "}, {"Day"}, {" 夜班 2 "}}) {
        tree.Page(PLAT_ID_MY_GROUP).OnEndLabelEdit(group, name);
    }
    EXPECT_THAT(tree.Events(), ElementsAre("ShowError(503)", "ShowError(504)", "ShowError(501)"));
    EXPECT_EQ(Outline(), "Mine[夜班 2[a]]");
}

TEST_F(MyGroups, DeletesOnlyWhenTheScriptAgrees) {
    tree.Choose("Add to Day", "U");
    EXPECT_EQ(MenuText(tree.RightClick("u", PLAT_ID_MY_GROUP)), "Delete - Name[*up down] ID[up down]");
    Choose("Delete", "1");
    EXPECT_THAT(tree.Events(), ElementsAre("SureDelDev()"));
    // An answer uses up the question whether it is yes or no, so the second answer finds nothing
    // to delete.
    EXPECT_TRUE(tree.IsDelDev(false));
    EXPECT_FALSE(tree.IsDelDev(true));

    Choose("Delete", "u");
    // The item disappears between question and answer; the late yes must fail and not hit another
    // item.
    tree.ChangeDeviceStatus(0, "u", 0x30);
    EXPECT_FALSE(tree.IsDelDev(true));

    const Menu stillOpen = tree.RightClick("a");
    Choose("Delete", "1");
    // Sorting rebuilds the tree while the question is open, and the deletion must still find its
    // group.
    tree.SetSortRule(3);
    EXPECT_TRUE(tree.IsDelDev(true));
    // This menu was opened while Day existed. Its entry now refers to a deleted group and must do
    // nothing.
    stillOpen.front().action();
    EXPECT_EQ(Outline(), "Mine");
    EXPECT_EQ(tree.SaveMyGroupInfo(), "");
}

TEST_F(MyGroups, DeletesTheMemberItWasAskedFor) {
    tree.Choose("Add to Day", "a");
    tree.Choose("Add to Day", "a", 1);
    EXPECT_EQ(Outline(), "Mine[Day[a twin]]");
    // Both members have the ID "a". The first is chosen, the camera of platform 0, and the twin
    // must stay.
    Choose("Delete", "a");
    EXPECT_TRUE(tree.IsDelDev(true));
    EXPECT_EQ(tree.SaveMyGroupInfo(), List({day, Saved("a", "1", "twin", 33, 1)}));
}

TEST_F(MyGroups, ShowsAnAddedCameraLastUntilTheGroupsAreSortedAgain) {
    const Menu offline = tree.RightClick("v");
    tree.SetShowModeType(33, 0);
    // The camera is offline and the mode shows online ones, yet an added camera appears at once.
    // The next sorting takes it away, as the last outline shows.
    offline.front().action();
    tree.Choose("Add to Day", "a");
    EXPECT_EQ(Outline(), "Mine[Day[v a]]");

    // Where the groups are sorted again, the tree is built anew with only its root open.
    tree.SetSortRule(3);
    tree.SetMyGroupInfo(List({Saved("2", "", "Night"), Saved("n", "2", "n", 33)}));
    tree.Page(PLAT_ID_MY_GROUP).Expand(tree.Item("2", PLAT_ID_MY_GROUP));
    tree.Choose("Add to Day", "u");
    EXPECT_EQ(Outline(), "Mine[Day{a u} Night{n}]");
}

TEST_F(MyGroups, ReportsTheFirstCameraThatAGroupHoldsAtOnce) {
    tree.Choose("Add to Day", "u");
    std::vector<std::string> heldAtTheReport;
    tree.handler = [&](std::string_view event, const EventArguments&) {
        // Saves the groups from within the event, which records what Day held at the moment of the
        // report.
        if (event == "ShowError") heldAtTheReport.push_back(tree.SaveMyGroupInfo());
    };
    tree.Choose("Add to Day", "A");  // v, then u, which Day holds, then a
    // "v" is in already and "a" is not: the report comes at "u" itself, after which the walk goes
    // on and adds "a".
    EXPECT_THAT(heldAtTheReport, ElementsAre(List({day, Saved("u", "1", "u", 33), Saved("v", "1", "v", 34)})));
    EXPECT_THAT(Outline(), testing::HasSubstr("a"));
}

TEST_F(MyGroups, ARenameReachesTheMenuEntriesOfTheOldName) {
    tree.SetMyGroupInfo(List(
        {Saved("2", "", "Day"),
         R"(<deviceid="3"parentid="19841026688533621300"name="Odd"nodetype="05"devicetype="0"status="0"platid="0"/>)"}));
    EXPECT_EQ(Outline(), "Mine[Day Day]") << "node type 05 is no group";
    tree.Page(PLAT_ID_MY_GROUP).OnEndLabelEdit(tree.Item("1", PLAT_ID_MY_GROUP).node, "Morning");
    // Menu entries are matched by name, so both "Day" entries change although one group was
    // renamed. Each entry takes 15 characters with its blank, hence 30.
    EXPECT_EQ(MenuText(tree.RightClick("a")).substr(0, 30), "Add to Morning Add to Morning ");
    EXPECT_EQ(Outline(), "Mine[Morning Day]");
}
