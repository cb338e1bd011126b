/*
 * Drives whole CTreeTabs controls through CTestTree: lists are delivered, tabs selected, searches
 * run, captions changed and analog matrix files loaded, and then result codes, events and outlines
 * are compared. Tabs stand in a fixed order, platforms first, then analog, my-group and search as
 * far as they are present, and the indexes given to SelectTab follow it. Trees made in one test
 * with the same flag share stored devices, which some tests rely on.
 */
#include "platform/text/text.h"
#include "tests/controls/device_tree/model/test_tree.h"

namespace {

std::vector<std::string> Labels(const CTreeTabs& tree) {
    std::vector<std::string> labels;
    for (const auto& tab : tree.Tabs()) labels.push_back(tab.label);
    return labels;
}

}  // namespace

TEST(TreeTabs, AnswersWithFailureCodesWhileThereIsNoPage) {
    const std::string list = List({Group("A")});
    // Braces are needed here: with parentheses the line would declare a function instead of a
    // tree.
    CTestTree tree{std::filesystem::path()};
    EXPECT_FALSE(tree.Initialize(25, 0, true, true, TestFlag()));
    EXPECT_FALSE(tree.Initialize(1, 4, true, true, TestFlag()));
    EXPECT_FALSE(tree.Initialize(1, 0, true, true, std::nullopt));
    EXPECT_EQ(tree.SetSortRule(1), 0);

    for (int round = 0; round < 2; ++round) {  // not initialised; then with no platforms
        EXPECT_FALSE(tree.SetTreeData(25, list));
        EXPECT_FALSE(tree.SetTreeData(0, std::nullopt));
        EXPECT_THAT(tree.Events(), IsEmpty());
        // A platform number within range but without a page still ends the loading display,
        // whereas the number 25 and a missing text above raise no event at all.
        EXPECT_FALSE(tree.SetTreeData(0, list));
        EXPECT_THAT(tree.Events(), ElementsAre("UnShowLoading()"));
        // The codes tell which call failed. The check state 4 is refused as such with 512, while
        // the valid state 1 gets as far as 513 because there is no item to set.
        EXPECT_THAT((std::array<int, 9>{tree.RefreshTree(), tree.RefreshOtherTree(0), tree.DeleteTree(0),
                                        tree.ChangeMyGroupAllItemState(), tree.SetItemCheckState(0, "A", 4),
                                        tree.SetAllItemhasCheck(0), tree.SetItemCheckState(0, "A", 1),
                                        tree.GetDeviceStatus(0, "A"), tree.SetSortRule(5)}),
                    ElementsAre(509, 509, 510, 511, 512, 512, 513, 514, 515));
        // The chain goes on only while the results are false, so a passing check means that all
        // four calls were made and refused.
        EXPECT_FALSE(tree.SearchDevice("a") || tree.SetMyGroupInfo(List({})) || tree.ReSetTree(true) ||
                     tree.ChangeDeviceStatus(0, "A", 1));
        EXPECT_EQ(tree.InternationTree(ENGLISH), round == 1) << "no page refuses it when there is none";
        EXPECT_EQ(tree.SelRootItem() + tree.GetMutiSelDeviceInfo() + tree.SaveMyGroupInfo() + tree.GetMUIDList(), "");
        EXPECT_TRUE(tree.Initialize(0, 0, true, true, TestFlag()));
        tree.SelectTab(1);
    }
    // The captions set in the second round survive the Initialize that follows them, and
    // initialising again leaves two tabs, not four.
    EXPECT_THAT(Labels(tree), ElementsAre("Mine", "Search"));
}

TEST(TreeTabs, ATabAsksForItsContentOnceUnlessTheStoreHasIt) {
    CTestTree tree(0, 3), other(1, 3);
    // Both trees use the same flag, so what one delivers for platform 2 is in the store when the
    // other first shows that tab.
    other.Feed({Group("A"), Camera("a", "A")}, 2);
    // Tab 1 asks once, tab 2 finds its content stored and does not ask, and tab 3, the my-group
    // page, asks with 100. Selecting tab 3 again while it is current raises nothing, and later
    // returns raise ChangePlat alone.
    for (const size_t tab : {1, 2, 3, 3, 1, 3, 4, 0}) tree.SelectTab(tab);
    EXPECT_THAT(tree.Events(), ElementsAre("GetChildDeviceInfo(1,3,)", "ChangePlat(1)", "ChangePlat(2)",
                                           "GetChildDeviceInfo(100,100,)", "ChangePlat(100)", "ChangePlat(1)",
                                           "ChangePlat(100)", "ChangePlat(101)", "ChangePlat(0)"));
    EXPECT_EQ(tree.Outline(2), "A(1/1)[a]");
}

TEST(TreeTabs, AFurtherTabFirstShownKeepsWhatWasDeliveredBeforeIt) {
    CTestTree tree(0, 2);
    tree.Feed({Group("A"), Group("U", "A"), Camera("u", "U")}, 1);
    tree.SelectTab(1);
    EXPECT_THAT(tree.Events(), ElementsAre("ChangePlat(1)"));
    // The content came before the tab was first selected, so nothing is asked for. The top-level
    // group stands open and the group below it closed.
    EXPECT_EQ(tree.Outline(1), "A(1/1)[U(1/1){u}]");
}

TEST(TreeTabs, AnEmptyTextEndsADeliveryToo) {
    CTestTree tree;
    // This starts a delivery, which the first empty text then finishes with DisplayFinish. The
    // second empty text finds none under way and only ends the loading display, and both calls
    // return false.
    tree.RefreshTree();
    for (const auto& events : {std::vector<std::string>{"DisplayFinish(0)", "UnShowLoading()", "UnShowLoading()"},
                               {"UnShowLoading()", "UnShowLoading()"}}) {
        EXPECT_FALSE(tree.SetTreeData(0, ""));
        EXPECT_EQ(tree.Events(), events);
    }
}

TEST(TreeTabs, LocalisesAsFarAsTheTextGoes) {
    // Values end at the first '|' of the text as the page wrote it: 東, whose GBK form ends in that byte, stays whole.
    CTestTree tree(0, 2);
    EXPECT_FALSE(tree.InternationTree("devlist:東|search:검색"));
    // The call returns false because keys are missing, yet the captions it did contain are
    // applied. The my-group tab keeps its built-in one, and the last value counts although no "|"
    // follows it.
    EXPECT_THAT(Labels(tree), ElementsAre("東 1", "東 2", "我的分组", "검색"));
    EXPECT_FALSE(tree.InternationTree("searchret:a|unfinddev:b|nomalfinddev:c|idSort:d|namesort:e|ascsort:f"));
    tree.Feed({Group("A"), Camera("a", "A")});
    tree.SearchDevice("a");
    // This text stops after ascsort, so the descending entry keeps its built-in caption in both
    // submenus. The star shows that sorting by name, ascending, is in force from the start.
    EXPECT_EQ(MenuText(tree.RightClick("a", PLAT_ID_SEARCH)), "e[*f 降序1] d[f 降序1]");
}

TEST(Search, ListsTheCamerasOfThePlatformLastSearched) {
    CTestTree tree(0, 2);
    tree.InternationTree(ENGLISH);
    tree.SelectTab(1);
    // A top-level camera is no result: only what lies below the top level is searched.
    tree.Feed({Group("A", "", "cameras"), Camera("1", "A", "cam01"), Camera("2", "A", "xcam"), Camera("3", "A", "cam"),
               Device("4", "A", "cam mic", 8, 9, "0x21"), Camera("5", "", "cam top")},
              1);
    const auto search = [&](const char* condition) {
        EXPECT_TRUE(tree.SearchDevice(condition));
        return tree.Outline(PLAT_ID_SEARCH);
    };
    // "cam*" has to match from the start of the name, which leaves xcam out, and "cam mic" is not
    // a camera. The hits come sorted by name, not in the order of delivery.
    EXPECT_EQ(search("cam*"), "Found[cam cam01]");
    // The tabs are two platforms, my-group and search, so searching has moved to index 3. It did
    // so without a ChangePlat event, and RefreshTree now answers with the search page's ID, 101.
    EXPECT_EQ(tree.CurrentTab(), 3u);
    EXPECT_EQ(tree.RefreshTree(), 101);
    EXPECT_THAT(tree.Events(), IsEmpty());

    tree.SetShowModeType(33, 4);
    // The search tab is current now, so this and the next search go to platform 1 again, the one
    // searched last.
    EXPECT_EQ(search("none"), "Nothing");
    tree.InternationTree(ENGLISH);
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "Nothing") << "a new language still says that nothing was found";
    // Without a star the text may stand anywhere in the name, so xcam is found too. The order is
    // now descending by name, following the mode set above.
    EXPECT_EQ(search("cam"), "Results[xcam cam01 cam]");
    tree.ChangeDeviceStatus(1, "1", 2);
    tree.ChangeDeviceStatus(1, "2", 0x30);
    // This change names platform 0 while the hits belong to platform 1, so camera 3 stays listed.
    // The two changes before it take their cameras out of the results.
    tree.ChangeDeviceStatus(0, "3", 2);
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "Results[cam]");
    tree.ChangeDeviceStatus(1, "1", 1);
    // A hit that left the list returns when its status allows it, and takes its sorted place
    // before cam, not the end.
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "Results[cam01 cam]");

    tree.SelectTab(2);
    // My-group is current here, which is neither a platform tab nor the search tab, so there is
    // nothing to search.
    EXPECT_FALSE(tree.SearchDevice("cam"));
}

TEST(Search, ShowsEachHitAsItComesUntilAnOrderPlacesThemAgain) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("1", "A", "cam on"), Camera("2", "A", "cam off", "0x22"), Group("B")});
    tree.Feed({Group("B"), Camera("3", "B", "x"), Camera("1", "B", "cam on")});
    tree.SetShowModeType(33, 0);
    EXPECT_TRUE(tree.SearchDevice("cam"));
    // With mode 0 the hits stand in the order they are met, group by group, and a camera that lies
    // in two groups is listed twice.
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "搜索结果[cam on cam off cam on]");
    tree.SetSortRule(3);
    // Sorting fills the page anew: ID "1" comes back once instead of twice, camera 2 is no longer
    // shown, and the root gets another caption.
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "ff[cam on]");
}

TEST(TreeTabs, PlatformPagesServeTheNewestSearchAndGroupTabsOfTheProcess) {
    CTestTree first;
    first.Feed({Group("A"), Camera("a", "A", "cam")});
    first.SetMyGroupInfo(List({Saved("1", "", "Day")}));
    {
        CTestTree second;
        second.SetMyGroupInfo(List({Saved("2", "", "Night")}));
        // The menu of the first tree offers the group of the second, as the my-group page made
        // last serves the platform pages of both.
        EXPECT_THAT(MenuText(first.RightClick("a")), testing::StartsWith("加入 Night -"));
        first.SearchDevice("cam");
        EXPECT_EQ(second.Outline(PLAT_ID_SEARCH), "搜索结果[cam]");
        // The hits went to the newer tree's search page, so this one still looks as it did before
        // any search.
        EXPECT_EQ(first.Outline(PLAT_ID_SEARCH), "ff");
    }
    // The older tree does not take the role back when the newer one is gone: its menu stays empty,
    // and a search succeeds without filling its own page.
    EXPECT_THAT(first.RightClick("a"), IsEmpty());
    EXPECT_TRUE(first.SearchDevice("cam"));
    EXPECT_EQ(first.Outline(PLAT_ID_SEARCH), "ff");
}

TEST(Search, KeepsItsCaptionUntilALanguageNamesAllThree) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("1", "A", "cam")});
    EXPECT_TRUE(tree.SearchDevice("cam"));
    // The text ends before nomalfinddev, so the caption on show stays. The next search does take
    // the new word, as the last line expects.
    EXPECT_FALSE(tree.InternationTree("searchret:Found|unfinddev:None"));
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "搜索结果[cam]");
    EXPECT_EQ(tree.Page(PLAT_ID_SEARCH).Image(*tree.Page(PLAT_ID_SEARCH).Tree().FirstRoot()), 0) << "open, as ever";
    EXPECT_TRUE(tree.SearchDevice("cam"));
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "Found[cam]");
}

TEST(Search, FindsNoRemovedCamera) {
    CTestTree tree;
    tree.InternationTree(ENGLISH);
    tree.Feed({Group("A"), Camera("1", "A", "cam01"), Camera("2", "A", "cam02")});
    tree.ChangeDeviceStatus(0, "2", 0x30);
    EXPECT_TRUE(tree.SearchDevice("cam"));
    EXPECT_EQ(tree.Outline(PLAT_ID_SEARCH), "Found[cam01]");
}

TEST(Search, WithoutItsTabRunsAndHidesThePages) {
    CTestTree tree{std::filesystem::path()};
    tree.Initialize(2, 0, false, false, TestFlag());
    EXPECT_TRUE(tree.SearchDevice("cam"));
    // With no search page to turn to, the search leaves no tab current. Calls that work on the
    // current platform then return empty text, and a second search fails until a tab is selected
    // again.
    EXPECT_EQ(tree.CurrentTab(), CTreeTabs::NO_TAB);
    EXPECT_EQ(tree.GetMutiSelDeviceInfo() + tree.SelRootItem(), "") << "no platform tab is current";
    EXPECT_FALSE(tree.SearchDevice("cam"));
    tree.SelectTab(0);
    EXPECT_THAT(tree.Events(), ElementsAre("ChangePlat(0)"));
    EXPECT_EQ(tree.SetSortRule(2), 515);
}

TEST(TreeTabs, MarksACameraBoldWhereverItShowsFirst) {
    CTestTree tree;
    tree.Feed({Group("A"), Camera("cam", "A"), Group("B"), Camera("CAM", "B")});
    tree.SetMyGroupInfo(List({Saved("1", "", "g"), Saved("cam", "1", "cam")}));
    // An empty condition matches both cameras, so the search page holds "cam" and "CAM" when the
    // mark is set.
    tree.SearchDevice("");
    EXPECT_FALSE(tree.SetDeviceBrightly(0, "absent", true));
    EXPECT_TRUE(tree.SetDeviceBrightly(0, "Cam", true));
    // IDs are matched in any case, and only the first item that matches is marked.
    EXPECT_TRUE(tree.Item("cam").bright);
    EXPECT_FALSE(tree.Item("CAM").bright);
    EXPECT_TRUE(tree.Item("cam", PLAT_ID_MY_GROUP).bright);
    // Either of the two may come first in the results, so the check asks only that exactly one of
    // them is bright.
    EXPECT_NE(tree.Item("cam", PLAT_ID_SEARCH).bright, tree.Item("CAM", PLAT_ID_SEARCH).bright);
}

// The file repeats one trunk, one lens, one unit and one camera ID. The first use wins, so the
// second unit 1 is dropped and camera 100 stays with the first unit, leaving just E in the last
// one.
TEST(AnalogMatrix, ShowsTheUnitsAndReportsRepeats) {
    const CTempDir folder;
    // In GBK whatever it declares: read as UTF-8, the lead byte of 嗨 would swallow the quote after it.
    PutFile(folder / "matrix.xml", Utf8ToGbk(R"(<?xml version="1.0" encoding="UTF-8"?><mulist ConsoleID="7">
        <mu id="1" name="东楼">
          <LensList><trunk id="10" lensid="L1"/><trunk id="10" lensid="L2"/><trunk id="11" lensid="L1"/>
                    <trunk id="11" lensid="123456789012345678901"/>
                    <trunk id="12" lensid="aaaaaaaaaaaaaaaaaaa东"/><trunk id="13" lensid="aaaaaaaaaaaaaaaaaaa西"/></LensList>
          <AnalogCameraList><AnalogCamera id="100" name="门"/></AnalogCameraList></mu>
        <mu id="1" name="again"/>
        <mu id="3" name="aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa东"/>
        <mu id="2" name="嗨">
          <AnalogCameraList><AnalogCamera id="100" name="D"/><AnalogCamera id="1" name="E"/></AnalogCameraList></mu>
        </mulist>)"));
    CTestTree tree(folder / "matrix.xml");
    EXPECT_EQ(tree.GetConsoleID(), 7);
    tree.Initialize(1, 0, true, false, TestFlag());
    EXPECT_THAT(Labels(tree), ElementsAre("设备列表 1", "模拟镜头", "我的分组"));
    // A name keeps whole characters: 127 bytes would end in half of 东.
    EXPECT_EQ(tree.Outline(PLAT_ID_ANALOG), "模拟镜头[东楼[门] " + std::string(126, 'a') + " 嗨{E}]");
    // Open or not, the root and the units keep their closed pictures.
    for (const auto& [id, image] : {std::pair(SYNTHETIC_ROOT_ID, 0), {"1", 4}, {"2", 4}}) {
        EXPECT_EQ(tree.Page(PLAT_ID_ANALOG).Image(tree.Item(id, PLAT_ID_ANALOG)), image) << id;
    }
    EXPECT_EQ(tree.GetMUIDList(), "1|3|2");
    // Trunk 10 keeps L1. Trunk 11 with L1 is refused for its lens, which leaves the number free
    // for the next entry. Lens IDs are cut to 20 bytes, so the 21 digits lose one, and a two-byte
    // character split at the limit reads as "?". The last two still count as different, because
    // their remaining bytes differ.
    EXPECT_EQ(tree.GetTrunkInfoListByMUID(1),
              "L1,10|12345678901234567890,11|aaaaaaaaaaaaaaaaaaa?,12|aaaaaaaaaaaaaaaaaaa?,13");
    EXPECT_EQ(tree.GetMUIDByAnalogCameraID(100), 1);
    EXPECT_EQ(tree.GetMUIDByAnalogCameraID(2), -1);
    EXPECT_EQ(tree.GetErrorDescription(1),
              "Error 1:   trunk id( 10 ) repeated.\nError 2:   lens id( L1 ) repeated.\n"
              "Error 3:   mu id( 1 ) repeated.\nError 4:   AnalogCamera id( 100 ) repeated.");
    // Reading the errors also clears them, so a second call returns nothing.
    EXPECT_EQ(tree.GetErrorDescription(1), "");

    // Double-clicking the unit raises no event. The camera reports its unit first and then its own
    // ID.
    for (const char* id : {"2", "100"})
        tree.Page(PLAT_ID_ANALOG).OnItemDoubleClicked(*tree.Item(id, PLAT_ID_ANALOG).node);
    EXPECT_THAT(tree.Events(), ElementsAre("DClickAnalogCamera(1,100)"));
}

TEST(AnalogMatrix, AFaultyFileGivesNoUnits) {
    const CTempDir folder;
    // A missing file gives -2, which differs from the -1 of a file that exists but cannot be used.
    EXPECT_EQ(CTestTree(folder / "matrix.xml").GetConsoleID(), -2);
    // In the last two cases the console ID is good and is kept, but one faulty entry, a unit
    // without a name or a trunk ID that is no number, costs all units, even a good one before it.
    // The last case also shows that the root element may have another name.
    for (const auto& [xml, consoleID] : std::initializer_list<std::pair<const char*, int>>{
             {"", -1},
             {R"(<mulist ConsoleID="1"><mu id="1" name="A">)", -1},
             {R"(<mulist ConsoleID="-3"><mu id="1" name="A"/></mulist>)", -1},
             {R"(<mulist ConsoleID="x"><mu id="1" name="A"/></mulist>)", -1},
             {R"(<mulist ConsoleID="0"><mu id="1" name="A"/><mu id="2"/></mulist>)", 0},
             {R"(<m ConsoleID="1"><mu id="1" name="A"><LensList><trunk id="x" lensid="L"/></LensList></mu></m>)", 1}}) {
        PutFile(folder / "matrix.xml", xml);
        // The file is read during construction, so it must be written first, and each case needs a
        // new tree.
        CTestTree tree(folder / "matrix.xml");
        EXPECT_EQ(tree.GetConsoleID(), consoleID) << xml;
        tree.Initialize(1, 0, false, false, TestFlag());
        // The analog tab depends on the console ID, not on the units: with 0 or 1 it is there
        // beside the platform tab although no unit was loaded.
        EXPECT_EQ(tree.Tabs().size(), consoleID < 0 ? 1u : 2u) << xml;
        EXPECT_EQ(tree.GetMUIDList(), "") << xml;
    }
}
