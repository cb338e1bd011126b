/*
 * Tests how a platform page builds its tree from delivered lists, keeps counts and pictures in
 * step with status changes, and sorts, hides and reports. A list first goes into a node store
 * shared by all controls; items are made from it, and a refresh or an expansion can make them
 * again without asking the platform. Outlines show the online and total counts in parentheses,
 * open children in brackets, closed ones in braces and a plus where children have not been loaded.
 * Reading the events also empties their log, so each check sees what happened since the one
 * before.
 */
#include "tests/controls/device_tree/model/test_tree.h"

// Deliveries

TEST(PlatformPage, ShowsTheFirstListAndRefusesItsRepeat) {
    CTestTree tree;
    const std::string list = List({Group("A", "", "G"), Camera("B", "A", "東", "0x22")});
    EXPECT_TRUE(tree.SetTreeData(0, list));
    EXPECT_THAT(tree.Events(), ElementsAre("UnShowLoading()"));
    // The fields are parent, node type, device type, name and status; 0x22 is given as 34.
    EXPECT_EQ(tree.GetDeviceInfo(0, "B"), "A|8|1|東|34");
    EXPECT_EQ(tree.SelRootItem(), "0|A||2|0|G|33");

    EXPECT_FALSE(tree.SetTreeData(0, list));
    // Both reports come from the one refused list, since the check above has emptied the log.
    EXPECT_THAT(tree.Events(), ElementsAre("UnShowLoading()", "UnShowLoading()"));
    // A repeat is known by its second record, when the first has been taken: into the store, as from any refused list.
    EXPECT_FALSE(tree.SetTreeData(0, List({Group("Z", "", "new"), Camera("B", "A")})));
    EXPECT_EQ(tree.GetDeviceName(0, "Z"), "new");
    EXPECT_EQ(tree.Outline(), "G(0/1)[東]");

    // An answer for an item whose children are shown adds to them.
    EXPECT_TRUE(tree.SetTreeData(0, List({Group("A"), Camera("C", "A", "西")})));
    EXPECT_EQ(tree.Outline(), "G(1/2)[東 西]");
}

TEST(PlatformPage, ACameraAtTheTopLevelOffersToOpenButAsksNothing) {
    CTestTree tree;
    tree.Feed({Camera("T", "", "top"), Group("A", "", "G")});
    EXPECT_EQ(tree.Outline(), "top(0/0)+ G(0/0)+");
    tree.Expand("T");
    tree.Expand("A");
    // Both items show a plus, but expanding the camera "T" raises no question.
    EXPECT_THAT(tree.Events(), ElementsAre("GetChildDeviceInfo(0,2,A)"));
}

TEST(PlatformPage, ALookupGivesTheNewestNodeOfAnId) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("X", "A", "first"), Group("B")});
    tree.Feed({Group("B"), Camera("Y", "B"), Camera("X", "B", "second", "0x22")});
    // Both items named X stay in the tree, each under its own parent, while a lookup by ID gets
    // the later one.
    EXPECT_EQ(tree.GetDeviceInfo(0, "X"), "B|8|1|second|34");
    EXPECT_EQ(tree.Outline(), "A(1/1)[first] B(1/2)[Y second]");
}

TEST(PlatformPage, AsksOnceForChildrenThatDidNotCome) {
    // Every parent whose children came, at any depth, is delivered; an answer's first record, which comes without
    // its parent, is no new top-level node.
    CTestTree tree;
    tree.Feed({Group("A"), Group("N", "A"), Camera("n", "N"), Group("L", "A")});
    // The child of "N" came with the list, so expanding it asks nothing. "L" came without children
    // and has to ask.
    tree.Expand("N");
    tree.Expand("L");
    EXPECT_THAT(tree.Events(), ElementsAre("GetChildDeviceInfo(0,2,L)"));

    // As a platform answers: the group comes without its parent.
    tree.Feed({Group("L"), Camera("l", "L"), Group("M", "L"), Camera("m", "M", "", "0x22"), Camera("n", "L")});
    tree.Expand("L", false);
    // Opened a second time, "L" must not ask again, because its answer has arrived.
    tree.Expand("L");
    // Four cameras count for A: "n" under N, then "l", "m" and the second "n" under L. "m" is
    // offline, which makes 3 of 4.
    EXPECT_EQ(tree.Outline(), "A(3/4)[N(1/1)[n] L(2/3)[l M(0/1){m} n]]");

    EXPECT_EQ(tree.RefreshOtherTree(0), 0);
    // The refresh makes items for the first levels only, so nothing is counted until a group is
    // opened, and "l" cannot be selected yet.
    EXPECT_EQ(tree.Outline(), "A(0/0)[N(0/0)+ L(0/0)+]");
    EXPECT_FALSE(tree.SetItemSelected(0, "l"));
    tree.Expand("L");
    // The children of "L" come from the store without a question. "M" is still unopened, so its
    // "m" is missing from the total of 2.
    EXPECT_EQ(tree.Outline(), "A(2/2)[N(0/0)+ L(2/2)[l M(0/0)+ n]]");
    EXPECT_THAT(tree.Events(), IsEmpty());
}

TEST(PlatformPage, ShowsTheRestOfAListWithOrphansAndCircles) {
    CTestTree tree;
    // "P" has a parent that never comes, "S" is its own parent, "X" and "Y" are each other's, and
    // the second "A" would put A below its own child. "c" merely comes before its parent, which is
    // allowed.
    tree.Feed({Group("A"), Camera("orphan", "P"), Group("P", "absent"), Group("S", "S"), Group("X", "Y"),
               Group("Y", "X"), Camera("x", "X"), Camera("c", "B"), Group("B", "A"), Group("A", "B"),
               Device("", "", "no ID", 2, 0, "0x21"), Camera("", "A", "no ID")});
    EXPECT_EQ(tree.Outline(), "A(1/1)[B(1/1){c}]");
    // Rebuilds the tree from the store, where the rejected records must not lead to a different
    // result or an endless walk.
    tree.SetShowModeType(1, 0);
    EXPECT_EQ(tree.Outline(), "A(1/1)[B(1/1){c}]");

    tree.SetMyGroupInfo(List({Saved("g", "", "g")}));
    tree.Choose("加入 g", "A");
    EXPECT_EQ(tree.Outline(PLAT_ID_MY_GROUP), "我的分组[g[c]]");
}

TEST(PlatformPage, TakesAFullStoreNestedAsDeepAsItGoes) {
    CTestTree tree;
    std::string devices = Group("0");
    // Makes a chain of 14,998 groups, each the parent of the next. With "c" the store is full at
    // 14,999 nodes, and the camera after it finds no room.
    for (int i = 1; i < 14'998; ++i) devices += Group(std::to_string(i), std::to_string(i - 1));
    tree.Feed({devices, Camera("c", "14997"), Camera("no room", "0")});
    EXPECT_EQ(tree.Page().Label(tree.Item("0")), "0(1/1)");
    // Removing the second link must take everything below it along and leave the top group with
    // counts of zero.
    tree.ChangeDeviceStatus(0, "1", 0x30);
    EXPECT_EQ(tree.Outline(), "0(0/0)");
}

TEST(PlatformPage, StaysUsableAfterARefusedList) {
    CTestTree tree;
    // The line end after the list makes it invalid, but its nodes have reached the store by then.
    // They can be looked up although nothing is shown.
    EXPECT_FALSE(tree.SetTreeData(0, List({Group("A"), Camera("B", "A")}) + "\n"));
    EXPECT_EQ(tree.GetDeviceName(0, "B"), "B");
    EXPECT_EQ(tree.Outline(), "");

    tree.Feed({Group("A"), Camera("B", "A")});
    EXPECT_EQ(tree.RefreshOtherTree(0), 0);
    // The refused list and the good one delivered the same nodes, and each appears once.
    EXPECT_EQ(tree.Outline(), "A(1/1)[B]");
}

TEST(PlatformPage, RefreshTreeMakesWayForANewFirstList) {
    CTestTree tree(0, 2);
    tree.SelectTab(1);
    // An empty list already counts as the first one, so the list below is refused. RefreshTree
    // resets this and clears the platform's nodes, which makes "old" unknown (514).
    tree.Feed({}, 1);
    EXPECT_FALSE(tree.SetTreeData(1, List({Group("A"), Camera("old", "A")})));
    EXPECT_EQ(tree.RefreshTree(), 1);
    EXPECT_EQ(tree.GetDeviceStatus(1, "old"), 514);
    // Throws away what was reported so far, so the check below sees the new list alone.
    tree.Events();

    // Clicks on the new list go unreported until it has been shown whole.
    const auto click = [&] {
        tree.SetItemSelected(1, "new");
        tree.Page(1).OnTreeClickMsg(CDeviceTreePage::TREE_CLICK);
    };
    tree.handler = [&](std::string_view event, const EventArguments&) {
        // The question for "Z" is raised while the list is still being shown, so this click falls
        // into the silent period.
        if (event == "GetChildDeviceInfo") click();
    };
    EXPECT_TRUE(tree.SetTreeData(1, List({Group("A"), Camera("new", "A"), Group("Z")})));
    EXPECT_THAT(tree.Events(), ElementsAre("GetChildDeviceInfo(1,2,Z)", "DisplayFinish(1)", "UnShowLoading()"));
    EXPECT_EQ(tree.Outline(1), "A(1/1)[new] Z(0/0)");
    tree.handler = nullptr;
    click();
    EXPECT_THAT(tree.Events(), ElementsAre(testing::StartsWith("OnClickAll(1,")));
}

TEST(PlatformPage, ControlsShareTheirNodes) {
    auto first = std::make_unique<CTestTree>();
    first->Feed({Group("A"), Camera("B", "A"), Camera("C", "A")});
    // A control made later builds its tree from the shared store without any delivery of its own.
    CTestTree second(1);
    EXPECT_EQ(second.Outline(), "A[B C]");

    first->RefreshTree();
    first->Feed({Group("A"), Camera("C", "A"), Camera("B", "A", "renamed", "0x22")});
    // The store must outlive the control that filled it, as the second one still uses it.
    first.reset();
    EXPECT_EQ(second.GetDeviceName(0, "B"), "renamed");
    EXPECT_TRUE(second.SetItemSelected(0, "B"));
    second.Page().OnTreeClickMsg(CDeviceTreePage::TREE_CLICK);
    // The click goes to an item made before the refresh, but it reports the status of the renewed
    // node: 34, offline.
    EXPECT_THAT(second.Events(), ElementsAre("OnClickAll(0,34,1,8,B)"));
}

TEST(PlatformPage, ARefreshThatFindsTheStoreEmptyKeepsTheTreeAndSilencesIt) {
    using testing::Contains, testing::Not, testing::StartsWith;
    // The two kinds of page report a click by different events, so each is checked by the one that
    // falls silent.
    for (const auto& [npage, silenced] : {std::pair{1, "OnClickAll"}, {3, "OnClickDevice"}}) {
        CTestTree first;
        first.Feed({Group("A"), Camera("B", "A")});
        CTestTree second(static_cast<int16_t>(npage));
        const std::string shown = second.Outline();
        const auto click = [&](const std::string& id) {
            EXPECT_TRUE(second.SetItemSelected(0, id));
            second.Page().OnTreeClickMsg(CDeviceTreePage::TREE_CLICK);
            return second.Events();
        };
        EXPECT_THAT(click("B"), Contains(StartsWith(silenced))) << npage;

        first.RefreshTree();  // takes the platform's nodes out of the store
        // With nothing in the store the refresh returns 509. The old items stay visible, but their
        // clicks go unreported until a refresh succeeds.
        EXPECT_EQ(second.RefreshOtherTree(0), 509);
        EXPECT_EQ(second.Outline(), shown);
        EXPECT_THAT(click("A"), Not(Contains(StartsWith(silenced)))) << npage;

        first.Feed({Group("A"), Camera("B", "A")});
        EXPECT_EQ(second.RefreshOtherTree(0), 0);
        EXPECT_THAT(click("B"), Contains(StartsWith(silenced))) << npage;
    }
}

// Status

TEST(PlatformPage, CountsFollowTheCameras) {
    CTestTree tree;
    tree.Feed({Group("A", "", "Hall(2/3) "), Group("U", "A"), Camera("a", "U"), Camera("b", "U", "", "0x12"),
               Camera("c", "A")});
    // Any node takes the online or offline picture. One that is not a camera moves its parent's online count by
    // one as its picture changes, and its parent's total by one as it is removed; its cameras stay counted and loaded.
    const struct {
        const char* id;
        int state, status;
        const char* outline;
        // Stays at -1 in steps that do not check the picture.
        int image = -1;
    } steps[] = {
        {"b", 1, 0x11, "Hall(2/3)(2/3)[U(1/2){a b} c]", 3},
        {"b", 0x20, 0x21, "Hall(2/3)(3/3)[U(2/2){a b} c]", 2},
        {"b", 1, 0x21, "Hall(2/3)(3/3)[U(2/2){a b} c]"},
        {"a", 2, 0x22, "Hall(2/3)(2/3)[U(1/2){a b} c]"},
        {"U", 2, 0x22, "Hall(2/3)(1/3)[U(1/2){a b} c]", 3},
        {"U", 2, 0x22, "Hall(2/3)(1/3)[U(1/2){a b} c]", 3},
        {"A", 2, 0x22, "Hall(2/3)(1/3)[U(1/2){a b} c]", 1},
        {"U", 0x30, 0x30, "Hall(2/3)(1/2)[c]"},
        {"a", 1, 0x21, "Hall(2/3)(1/2)[c]"},
        {"U", 0x20, 0x30, "Hall(2/3)(1/2)[c]"},
    };
    // A state replaces one half of the status byte and 0x30 removes the node. "b" starts as 0x12:
    // state 1 makes it 0x11, still not counted online, and 0x20 makes it 0x21, counted. After its
    // removal "U" keeps 0x30 whatever comes. Each step builds on the one before, so their order
    // matters.
    for (const auto& [id, state, status, outline, image] : steps) {
        EXPECT_TRUE(tree.ChangeDeviceStatus(0, id, state));
        EXPECT_EQ(tree.GetDeviceStatus(0, id), status) << id << " " << state;
        EXPECT_EQ(tree.Outline(), outline) << id << " " << state;
        if (image >= 0) {
            EXPECT_EQ(tree.Page().Image(tree.Item(id)), image) << id << " " << state;
        }
    }
    // The search reads the store, where "a" and "b" remain although their group was removed from
    // the tree.
    tree.SearchDevice("");
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "搜索结果[c b a]");
}

TEST(PlatformPage, ADisplayModeTakesAwayAGroupThatGoesOffline) {
    CTestTree tree;
    tree.Feed({Group("A"), Group("U", "A"), Camera("a", "U"), Camera("b", "U"), Camera("c", "A")});
    tree.SetShowModeType(33, 0);
    // The group's own change adds one to the online count of A, which makes 4 for 3 cameras.
    tree.ChangeDeviceStatus(0, "U", 1);
    EXPECT_EQ(tree.Outline(), "A(4/3)[U(2/2){a b} c]");
    // Hiding the group takes one from each count, 4/3 to 3/2. Its two cameras are not subtracted.
    tree.ChangeDeviceStatus(0, "U", 2);
    EXPECT_EQ(tree.Outline(), "A(3/2)[c]");
    // It comes back closed, as one never opened, and counts what lies below it once that is shown again.
    tree.ChangeDeviceStatus(0, "U", 1);
    EXPECT_EQ(tree.Outline(), "A(3/2)[U(0/0)+ c]");
    // Loading the group's cameras again adds 2 to both counts, so 3/2 becomes 5/4.
    tree.Expand("U");
    EXPECT_EQ(tree.Outline(), "A(5/4)[U(2/2)[a b] c]");
    EXPECT_THAT(tree.Events(), IsEmpty());
}

TEST(PlatformPage, ACameraThatLeavesTakesAwayOnlyWhatItCounted) {
    CTestTree tree;
    tree.Feed({Group("A"), Group("U", "A"), Camera("c", "U", "", "0x22"), Camera("a", "A"), Camera("b", "A")});
    tree.Expand("U");
    tree.SetShowModeType(34, 7);  // noted, not shown yet
    // "c" goes online while the noted mode wants offline cameras, so it leaves. It was counted in
    // the total only: A goes from 2/3 to 2/2, with the online count untouched.
    tree.ChangeDeviceStatus(0, "c", 1);
    EXPECT_EQ(tree.Outline(), "A(2/2)[U(0/0) a b]");
}

TEST(PlatformPage, StatusReachesNoTopLevelItemNorAnEmptyPage) {
    CTestTree other(1, 2), tree(0, 2);
    other.Feed({Group("A"), Camera("a", "A")}, 1);
    tree.ChangeDeviceStatus(1, "a", 2);
    EXPECT_EQ(tree.GetDeviceStatus(1, "a"), 33) << "the page has nothing to change, the store neither";

    tree.Feed({Camera("T", "", "top"), Group("B"), Camera("b", "B")});
    tree.SetShowModeType(33, 0);
    // The status is stored as 34, but a top-level item keeps its place and its online picture even
    // though the mode would hide it.
    tree.ChangeDeviceStatus(0, "T", 2);
    EXPECT_EQ(tree.GetDeviceStatus(0, "T"), 34);
    EXPECT_EQ(tree.Outline(), "top(0/0)+ B(1/1)[b]");
    EXPECT_EQ(tree.Page().Image(tree.Item("T")), 2);
}

TEST(PlatformPage, CountersPastNineLeaveTheNameAlone) {
    CTestTree tree;
    std::string cameras;
    for (int i = 0; i < 10; ++i) cameras += Camera("c" + std::to_string(i), "A");
    // The name itself ends like a counter. When the label changes from (10/10) to (9/9), the text
    // gets shorter and the name's own (2/3) must stay.
    tree.Feed({Group("A", "", "Hall(2/3)"), cameras});
    const auto label = [&] { return tree.Page().Label(tree.Item("A")); };
    EXPECT_EQ(label(), "Hall(2/3)(10/10)");
    tree.ChangeDeviceStatus(0, "c4", 0x30);
    EXPECT_EQ(label(), "Hall(2/3)(9/9)");
    // Sorting twice rebuilds the items twice; neither may add a second counter or bring the
    // removed camera back.
    tree.SetSortRule(3);
    tree.SetSortRule(3);
    EXPECT_EQ(label(), "Hall(2/3)(9/9)");
}

TEST(PlatformPage, ANodeThatIsDeliveredAgainIsRenewedInPlace) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("a", "A"), Camera("b", "A"), Camera("c", "A")});
    tree.SetShowModeType(33, 0);
    // In one delivery "a" gets a new name, "b" goes offline and is hidden by the mode, "c" turns
    // from a camera into a group, and "new" goes to the end though it is listed first.
    tree.Feed(
        {Group("A"), Camera("new", "A"), Camera("a", "A", "renamed"), Camera("b", "A", "", "0x22"), Group("c", "A")});
    EXPECT_EQ(tree.Outline(), "A(2/2)[renamed c(0/0) new]");
}

TEST(PlatformPage, RemovedNodesDoNotReturnFromTheStore) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("a", "A"), Group("U", "A"), Camera("u", "U"), Camera("v", "U")});
    // "a" is removed while it has an item. "u" below is removed when no item exists for it, and
    // opening its group must not bring it back.
    tree.ChangeDeviceStatus(0, "a", 0x30);
    tree.RefreshOtherTree(0);
    tree.ChangeDeviceStatus(0, "u", 0x30);  // only in the store by now
    tree.Expand("U");
    EXPECT_EQ(tree.Outline(), "A(1/1)[U(1/1)[v]]");
}

TEST(PlatformPage, ADisplayModeHidesCamerasAndTakesThemBackInOrder) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("1", "A", "c"), Camera("2", "A", "b", "0x22"), Camera("3", "A", "a")});
    tree.SetShowModeType(33, 0);
    EXPECT_EQ(tree.Outline(), "A(2/2)[c a]");
    tree.SetShowModeType(33, 3);
    // "b" becomes online under a name order, so it is inserted between "a" and "c", not added at
    // the end.
    tree.ChangeDeviceStatus(0, "2", 1);
    EXPECT_EQ(tree.Outline(), "A(3/3)[a b c]");
    tree.ChangeDeviceStatus(0, "3", 2);
    EXPECT_EQ(tree.Outline(), "A(2/2)[b c]");
    tree.SetShowModeType(34, 3);
    tree.ChangeDeviceStatus(0, "1", 0x10);  // neither online nor offline: a mode shows its own status only
    EXPECT_EQ(tree.Outline(), "A(0/1)[a]");
    // The status goes from 0x11 to 0x12, which is still not the 0x22 that mode 34 shows. The 0x20
    // below completes it, and the camera appears.
    tree.ChangeDeviceStatus(0, "1", 2);
    EXPECT_EQ(tree.Outline(), "A(0/1)[a]");
    tree.ChangeDeviceStatus(0, "1", 0x20);
    EXPECT_EQ(tree.Outline(), "A(0/2)[a c]");
}

TEST(PlatformPage, ADisplayModeShowsAtOnceAlsoInTheOrderOfArrival) {
    // Pages that keep the order of arrival would not rebuild for a sort rule, and so would go on showing what the
    // new mode hides.
    for (const int16_t npage : {1, 2, 3}) {
        CTestTree tree(npage);
        tree.Feed({Group("A"), Camera("1", "A", "lit"), Camera("2", "A", "dark", "0x22")});
        ASSERT_THAT(tree.Outline(), testing::HasSubstr("dark")) << npage;
        // The page keeps showing the dark camera for now, although the mode is already noted.
        tree.SetShowModeType(33, 5);  // no order: the mode waits for the next rebuild
        EXPECT_THAT(tree.Outline(), testing::HasSubstr("dark")) << npage;
        tree.SetShowModeType(33, 0);
        EXPECT_THAT(tree.Outline(), testing::AllOf(testing::HasSubstr("lit"), testing::Not(testing::HasSubstr("dark"))))
            << npage;
    }
}

// Order

TEST(PlatformPage, EachPageDecidesWhetherToSort) {
    // The operator's tree rebuilds on every rule but the first; the others on every rule that follows one that
    // leaves an order of arrival. Each page decides by the order that the page before it left.
    struct Step {
        // One step is a sort rule and the names then expected on the pages of platforms 0 and 1.
        int16_t type;
        const char *first, *second;
    };
    const std::pair<int16_t, std::vector<Step>> cases[] = {
        {0,
         {{3, "bca", "abc"},
          {3, "abc", "abc"},
          {4, "cba", "cba"},
          {0, "bca", "bca"},
          {0, "bca", "bca"},
          {1, "cba", "cba"}}},
        {1,
         {{3, "bca", "abc"},
          {3, "abc", "abc"},
          {2, "abc", "abc"},
          {0, "bca", "abc"},
          {1, "bca", "cba"},
          {4, "cba", "cba"}}},
    };
    // Leaves the letters a to c, in their order, so that brackets, counts and the group's capital
    // letter do not matter.
    const auto names = [](std::string outline) {
        std::erase_if(outline, [](char c) { return c < 'a' || c > 'c'; });
        return outline;
    };
    for (const auto& [npage, steps] : cases) {
        CTestTree tree(npage, 2);
        for (const int16_t platID : {0, 1}) {
            // Arrival gives b, c, a. Rule 1 sorts by ID upwards (02, 10, 11) and gives c, b, a;
            // rule 3 sorts by name.
            tree.Feed({Group("R"), Camera("10", "R", "b"), Camera("02", "R", "c"), Camera("11", "R", "a")}, platID);
        }
        for (const auto& [type, first, second] : steps) {
            // In the first step rule 3 follows the order of arrival, so platform 0 stays at "bca".
            // It leaves rule 3 as the current order, which makes platform 1 rebuild to "abc".
            EXPECT_EQ(tree.SetSortRule(type), 0);
            EXPECT_EQ(names(tree.Outline(0)), first) << npage << " " << type;
            EXPECT_EQ(names(tree.Outline(1)), second) << npage << " " << type;
        }
    }
}

TEST(PlatformPage, SortingKeepsWhatWasLoadedAndWhatTheOperatorOpened) {
    for (const auto& [npage, outline] :
         {std::pair(0, "R(2/2)[B(1/1){b} Z(1/1)[Y(1/1)[y]]] S(1/1){s}"), std::pair(3, "R[B{b+} Z{Y{y+}}] S[s+]")}) {
        CTestTree tree(npage);
        tree.Feed({Group("R"), Group("Z", "R"), Group("Y", "Z"), Camera("y", "Y"), Group("B", "R"), Camera("b", "B"),
                   Group("S"), Camera("s", "S")});
        tree.Expand("Z");
        tree.Expand("Y");
        // Top-level groups start open, so one is closed by hand to see that this survives as well.
        // "B" is never touched and must stay closed.
        tree.Expand("S", false);
        tree.SetShowModeType(1, 3);
        EXPECT_EQ(tree.Outline(), outline);
    }
}

// Input

TEST(PlatformPage, ReportsOnlyTheDropOfAnOnlineCamera) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("on", "A"), Camera("off", "A", "", "0x22"), Camera("back", "A", "", "0x12")});
    // A group, an offline camera and one with status 0x12 are dragged before the online one; none
    // of the three may be reported.
    for (const char* id : {"A", "off", "back", "on"}) tree.Page().OnItemDragged(*tree.Item(id).node, 300, -20);
    EXPECT_THAT(tree.Events(), ElementsAre("DragDeviceToPlay(0,1,on,300,-20)"));

    // The stored status follows every change, even one that leaves the image as it was.
    tree.ChangeDeviceStatus(0, "back", 1);
    // From 0x12 the two states lead over 0x11 to 0x21, which is 33, and from then on the drag is
    // reported.
    tree.ChangeDeviceStatus(0, "back", 0x20);
    EXPECT_EQ(tree.GetDeviceStatus(0, "back"), 33);
    tree.Page().OnItemDragged(*tree.Item("back").node, 1, 2);
    EXPECT_THAT(tree.Events(), ElementsAre("DragDeviceToPlay(0,1,back,1,2)"));
}

TEST(PlatformPage, TheMenuFollowsGroupsLanguageAndSettings) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("c", "A")});
    EXPECT_TRUE(tree.InternationTree(ENGLISH));
    for (const auto& [id, text] : {std::pair(0, "Show"), {1, "all"}, {33, "on"}, {34, "off"}, {2, "IDs"}}) {
        tree.InternationShowIDAndShowMode(id, text);
    }
    const Menu menu = tree.RightClick("c");
    EXPECT_EQ(MenuText(menu), "Name[*up down] ID[up down] - Show[*all on off] - IDs");
    // Separators count as entries: the submenu for the ID has index 1, the first line index 2 and
    // the display mode index 3.
    menu[1].submenu[1].action();
    menu[3].submenu[1].action();
    EXPECT_THAT(tree.Events(), ElementsAre("SortEvent(2)", "ShowModeType(33,0)"));

    tree.SetSortRule(2);
    tree.SetMyGroupInfo(List({Saved("1", "", "Day")}));
    tree.RMenuCanUse(0, false);
    // Parentheses mark an entry that cannot be used, and the star marks the current choice. "on"
    // has the star because its action ran above.
    EXPECT_EQ(MenuText(tree.RightClick("c")), "(Add to Day) - Name[up down] ID[up *down] - Show[all *on off] - IDs");
}

TEST(PlatformPage, AHandlerMayRebuildTheTreeDuringAnyEvent) {
    for (const int16_t npage : {0, 1, 2, 3}) {
        CTestTree tree(npage);
        tree.SetMyGroupInfo(List({Saved("g", "", "g")}));
        bool busy = false;
        tree.handler = [&](std::string_view, const EventArguments&) {
            // The calls below raise events themselves. Without this guard the handler would call
            // itself again without end.
            if (std::exchange(busy, true)) return;
            tree.DeleteTree(0);
            tree.SetShowModeType(1, 4);
            busy = false;
        };
        tree.Feed({Group("A"), Camera("a", "A"), Group("U", "A"), Group("X"), Group("Y")});
        tree.Expand("U");
        tree.SetSortRule(1);
        EXPECT_TRUE(tree.SetItemSelected(0, "a"));
        // The handler sorts by name downwards, so "Y" is the first top-level item, not "A".
        EXPECT_EQ(tree.SelRootItem(), "0|Y||2|0|Y|33");
        // Items are looked up anew for each call, because the handler may have replaced them
        // during the one before.
        tree.Page().OnKey(&tree.Item("a"));
        tree.Page().OnItemDoubleClicked(*tree.Item("a").node);
        tree.RightClick("a");
        // Still "a" and "U", once each, after all the rebuilding.
        EXPECT_EQ(tree.Item("A").children.size(), 2u);
    }
}

// The variants

TEST(CheckBoxPage, CarriesChecksUpAndDown) {
    CTestTree tree(2);
    // A top-level node has a box once its children are known, a camera at the top level too.
    tree.Feed({Group("A"), Group("U", "A"), Camera("1", "U", "東"), Camera("2", "U"), Camera("3", "A"), Group("L", "A"),
               Camera("T", "")});
    const auto toggle = [&](const char* id) {
        tree.Page().Tree().ToggleCheck(tree.Item(id));
        return tree.Outline();
    };
    // An underscore is an empty box, x a checked one and a tilde a partly checked one. "L" has no
    // box before its children are known, so toggling it changes nothing.
    EXPECT_EQ(toggle("L"), "_A[_U{_東 _2} _3 L+] T+");
    EXPECT_EQ(toggle("1"), "~A[~U{x東 _2} _3 L+] T+");
    EXPECT_EQ(toggle("2"), "~A[xU{x東 x2} _3 L+] T+");
    // Lists checked cameras as ID, name and platform; the checked group "U" is left out.
    EXPECT_EQ(tree.GetMutiSelDeviceInfo(), "1,東,0|2,2,0|");
    EXPECT_EQ(toggle("A"), "xA[xU{x東 x2} x3 L+] T+");

    tree.Feed({Group("L"), Camera("4", "L")});
    // With its answer "L" gets an empty box, and that turns the checked "A" back into a partly
    // checked one.
    EXPECT_EQ(tree.Outline(), "~A[xU{x東 x2} x3 _L{_4}] T+");
    // State 0 takes the box away, so the camera drops out of the selection although it was
    // checked.
    tree.SetItemCheckState(0, "3", 0);
    tree.SetItemCheckState(0, "4", 3);
    EXPECT_EQ(tree.GetMutiSelDeviceInfo(), "1,東,0|2,2,0|");
    EXPECT_TRUE(tree.ReSetTree(true));
    EXPECT_EQ(tree.Outline(), "_A[_U{_東 _2} _3 _L{_4}] T+");
}

TEST(CheckBoxPage, CarriesABoxTakenAwayUpToo) {
    CTestTree tree(2);
    tree.Feed({Group("P"), Camera("c", "P"), Camera("d", "P"), Group("Q"), Camera("q", "Q")});
    EXPECT_EQ(tree.Outline(), "_P[_c _d] _Q[_q]");
    tree.SetItemCheckState(0, "c", 0);
    tree.SetItemCheckState(0, "q", 0);
    // One child of "P" still has a box, so "P" is partly checked. "Q" had a single child and loses
    // its box along with it.
    EXPECT_EQ(tree.Outline(), "~P[c _d] Q[q]");
}

TEST(SubDevicePage, OpensCamerasAndReportsSelections) {
    CTestTree tree(3);
    tree.Feed({Group("A"), Camera("c", "A"), Device("horn", "", "", 8, 11, "0x22")});
    EXPECT_EQ(tree.Page().Image(tree.Item("horn")), 3) << "a camera at the top level has the camera's pictures";
    // On this page a camera can have children of its own, so opening it asks, with node type 8
    // instead of the 2 of a group.
    tree.Expand("c");
    EXPECT_THAT(tree.Events(), ElementsAre("GetChildDeviceInfo(0,8,c)"));
    tree.Feed({Camera("c", ""), Device("mic", "c", "", 8, 9, "0x21")});
    EXPECT_EQ(tree.Outline(), "A[c[mic]] horn+");
    // The device type decides the first picture, until a status change replaces it.
    EXPECT_EQ(tree.Page().Image(tree.Item("mic")), 20);
    tree.ChangeDeviceStatus(0, "mic", 2);
    EXPECT_EQ(tree.Page().Image(tree.Item("mic")), 3) << "a status change gives the camera's pictures";

    tree.SetItemSelected(0, "mic");
    EXPECT_THAT(tree.Events(), ElementsAre("OnClickDevice(0,34,9,8,mic)"));
    // A key that moves the selection reports the move, and then every key reports a click and a selection.
    for (const bool moves : {true, false}) {
        tree.Page().OnKey(&tree.Item("c"));
        std::vector<std::string> expected{"OnClickAll(0,33,1,8,c)", "OnClickDevice(0,33,1,8,c)"};
        if (moves) expected.insert(expected.begin(), "OnClickDevice(0,33,1,8,c)");
        EXPECT_EQ(tree.Events(), expected) << moves;
    }
    // After this the items still exist and can receive a key, but nothing may be reported any
    // more.
    tree.Free();
    tree.Page().OnKey(&tree.Item("c"));
    EXPECT_THAT(tree.Events(), IsEmpty());
}
