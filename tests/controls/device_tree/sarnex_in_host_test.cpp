// Sarnex in the real host, under a real pointer and keyboard. The rules themselves are tested in model/.

#include <gmock/gmock.h>

#include "tests/controls/device_tree/model/device_lists.h"
#include "tests/support/windows/host_session.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr int LABEL_X = 200;
constexpr int TABS_Y = 388;
constexpr int TAB_WIDTH = 65;

int RowY(int row) {
    return row * 20 + 10;
}

/// The middle of a row's expander (its depth), check box (one more) and so on.
int ColumnX(int column) {
    return column * 19 + 9;
}

class SarnexInHost : public testing::Test {
protected:
    /// Rows: Campus, Gate (online), Yard (offline), Annex (children unknown). Tabs: platform, analog, groups, search.
    void Open(int npage, const std::vector<std::string>& events) {
        host.Open(R"(<style>html { background: black }</style>
                     <object id="tree" classid="progid:SARNEX.SarnexCtrl.1" width="300" height="400"
                             style="display:block"></object>)");
        ASSERT_EQ(host.Eval("tree.GetConsoleID()"), "1");
        ASSERT_EQ(host.Eval("tree.Initialize(1, " + std::to_string(npage) + ", 1, 1, '" + TestFlag() + "')"), "true");
        host.Eval("tree.InternationTree('devlist:P|analogcamera:A|mygroup:G|search:S')");
        ASSERT_EQ(host.Eval("tree.SetTreeData(0, '" + campus + "')"), "true");
        host.Record("tree", events);
    }

    /// An orderly end, which leaves no shared memory behind.
    void TearDown() override {
        host.Begin("wendrel.exit(0)");
        EXPECT_EQ(host.WaitForExit(), 0) << host.Errors();
        EXPECT_FALSE(std::filesystem::exists("/dev/shm/wendrel." + std::to_string(geteuid()) + ".Sarnex" + TestFlag()));
    }

    void MoveTo(int x, int y) { host.Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
    void ClickTab(int position) { host.Click(position * TAB_WIDTH + 30, TABS_Y); }

    void DoubleClick(int row) {
        MoveTo(LABEL_X, RowY(row));
        host.Xdotool("click --repeat 2 --delay 1 1");
    }

    void Drag(int row, const std::string& to) {
        MoveTo(LABEL_X - 50, RowY(row));
        host.Xdotool("mousedown 1 sleep 0.05 mousemove 250 200 mousemove " + to + " mouseup 1");
    }

    /// Opens the row's menu, which shows beside the tree on the black page, and presses these keys in it.
    void UseMenu(int row, const std::string& keys) {
        const QPoint inMenu(LABEL_X + 110, RowY(row) + 40);
        ASSERT_TRUE(Eventually([&] { return host.Pixel(inMenu.x(), inMenu.y()) == 0; }));
        host.Click(LABEL_X + 90, RowY(row), 3);
        ASSERT_TRUE(Eventually([&] { return host.Pixel(inMenu.x(), inMenu.y()) != 0; }));
        host.Key(keys);
    }

    const std::string campus = List({Group("A", "", "Campus"), Camera("g", "A", "Gate"),
                                     Camera("y", "A", "Yard", "0x22"), Group("X", "A", "Annex")});
    CHostSession host;
};

}  // namespace

TEST_F(SarnexInHost, OpensAGroupWhoseChildrenThePageFetches) {
    Open(0, {"GetChildDeviceInfo", "OnClickAll", "DClickDevice"});
    host.Eval("tree.attachEvent('GetChildDeviceInfo', plat => tree.SetTreeData(plat, '" +
              List({Group("X"), Camera("x", "X", "東门")}) + "'))");
    host.Click(ColumnX(1), RowY(3));
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("GetChildDeviceInfo(0,2,X)"));
    DoubleClick(4);
    EXPECT_THAT(host.TakeEvents(3),
                ElementsAre("OnClickAll(0,33,1,8,x)", "DClickDevice(0,33,1,8,x)", "OnClickAll(0,33,1,8,x)"));
    EXPECT_EQ(host.Eval("tree.GetDeviceName(0, 'x')"), "東门");
}

TEST_F(SarnexInHost, DropsCamerasOutsideTheTree) {
    Open(0, {"DragDeviceToPlay", "DragAnalogCameraToPlay", "ChangePlat"});
    Drag(2, "600 300");  // offline
    Drag(1, "100 300");  // inside
    Drag(1, "600 310");
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("DragDeviceToPlay(0,1,g,600,310)"));
    ClickTab(1);
    Drag(3, "700 20");
    EXPECT_THAT(host.TakeEvents(2), ElementsAre("ChangePlat(102)", "DragAnalogCameraToPlay(1,102,700,20)"));
}

TEST_F(SarnexInHost, ADragThatThePageInterruptsLeavesNoImageBehind) {
    Open(0, {});
    for (const char* interruption : {"tree.SetCtrlActive(0)", "tree.SearchDevice('')"}) {
        host.Eval("tree.SetCtrlActive(1)");
        MoveTo(LABEL_X, RowY(1));
        host.Xdotool("mousedown 1 sleep 0.05 mousemove 600 300");
        ASSERT_TRUE(Eventually([&] { return host.Pixel(600, 295) != 0; }));
        host.Eval(interruption);
        EXPECT_TRUE(Eventually([&] { return host.Pixel(600, 295) == 0; })) << interruption;
        host.Xdotool("mouseup 1");
    }
}

TEST_F(SarnexInHost, ShowsAStatusChange) {
    Open(0, {});
    const auto isGreen = [&](int row) { return host.Pixel(ColumnX(2) - 2, RowY(row)) == 0x168A42; };
    EXPECT_TRUE(Eventually([&] { return isGreen(1) && !isGreen(2); }));
    host.Eval("tree.ChangeDeviceStatus(0, 'g', 2); tree.ChangeDeviceStatus(0, 'y', 1)");
    EXPECT_TRUE(Eventually([&] { return !isGreen(1) && isGreen(2); }));
    host.Eval("tree.ChangeDeviceStatus(0, 'g', 0x30)");
    EXPECT_TRUE(Eventually([&] { return isGreen(1) && !isGreen(2); }));
}

TEST_F(SarnexInHost, TheOperatorMakesNamesFillsAndDeletesAGroup) {
    Open(0, {"ShowError"});
    host.Eval("tree.SetSortRule(3); tree.attachEvent('SureDelDev', () => tree.IsDelDev(1))");
    ClickTab(2);
    UseMenu(0, "Down Return");
    ASSERT_TRUE(host.Becomes("tree.SaveMyGroupInfo() != ''"));
    UseMenu(1, "Down Return");
    host.Key("N i g h t s s BackSpace Left Right Return");
    ASSERT_TRUE(host.Becomes("tree.SaveMyGroupInfo().includes('\"Nights\"')")) << host.Eval("tree.SaveMyGroupInfo()");

    ClickTab(0);
    UseMenu(0, "Down Return");
    EXPECT_TRUE(host.Becomes("/Gate/.test(tree.SaveMyGroupInfo()) && /Yard/.test(tree.SaveMyGroupInfo())"));
    ClickTab(2);
    UseMenu(1, "Down Down Return");
    EXPECT_TRUE(host.Becomes("tree.SaveMyGroupInfo() == ''"));
    EXPECT_THAT(host.TakeEvents(), IsEmpty());
}

TEST_F(SarnexInHost, TheMenuSortsAndListsIds) {
    Open(0, {"SortEvent"});
    host.Eval("tree.InternationShowIDAndShowMode(5, 'Device IDs')");
    UseMenu(0, "Down Down Right Down Return");
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("SortEvent(2)"));
    UseMenu(0, "Up Return");
    host.WaitForWindow("Device IDs");

    // The list, shown again for another row, keeps the title that it was first shown with.
    host.Eval("tree.InternationShowIDAndShowMode(5, 'Other IDs')");
    UseMenu(1, "Up Return");
    ASSERT_TRUE(Eventually([&] { return host.Pixel(LABEL_X + 110, RowY(1) + 40) == 0; }));
    host.Eval("0");  // the command has run
    EXPECT_TRUE(host.HasWindow("Device IDs"));
    EXPECT_FALSE(host.HasWindow("Other IDs"));
}

TEST_F(SarnexInHost, CheckBoxesTakeClicksWhileTheControlIsActive) {
    Open(2, {"OnClickAll"});
    host.Click(ColumnX(1), RowY(0));
    EXPECT_TRUE(host.Becomes("tree.GetMutiSelDeviceInfo() == 'g,Gate,0|y,Yard,0|'"));
    host.TakeEvents(1);

    EXPECT_EQ(host.Eval("tree.SetCtrlActive(0)"), "true");
    host.Click(ColumnX(2), RowY(1));
    MoveTo(600, 600);
    ASSERT_TRUE(host.Becomes("document.querySelector(':hover') != null"));  // so the click has been through
    host.Eval("tree.SetCtrlActive(1)");
    host.Click(ColumnX(2), RowY(2));
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("OnClickAll(0,34,1,8,y)"));
    EXPECT_EQ(host.Eval("tree.GetMutiSelDeviceInfo()"), "g,Gate,0|");
}

TEST_F(SarnexInHost, ADoubleClickOnACheckBoxChecksItOnceAndReportsTheRow) {
    Open(2, {"DClickDevice"});
    MoveTo(ColumnX(2), RowY(1));
    host.Xdotool("click --repeat 2 --delay 1 1");
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("DClickDevice(0,33,1,8,g)"));
    EXPECT_EQ(host.Eval("tree.GetMutiSelDeviceInfo()"), "g,Gate,0|");
}

TEST_F(SarnexInHost, KeysMoveTheSelectionAndOpenItems) {
    Open(3, {"OnClickDevice", "GetChildDeviceInfo"});
    host.Click(LABEL_X, RowY(2));
    host.Key("Up Right Left");
    EXPECT_THAT(host.TakeEvents(7),
                ElementsAre("OnClickDevice(0,34,1,8,y)", "OnClickDevice(0,33,1,8,g)", "OnClickDevice(0,33,1,8,g)",
                            "GetChildDeviceInfo(0,8,g)", "OnClickDevice(0,33,1,8,g)", "OnClickDevice(0,33,0,2,A)",
                            "OnClickDevice(0,33,0,2,A)"));
}

TEST_F(SarnexInHost, HandlersMayRebuildOrRemoveTheTreeUnderThePointer) {
    Open(0, {"DragDeviceToPlay", "DClickDevice"});
    host.Eval(R"(var control = tree;
                 control.attachEvent('OnClickAll', () => control.SetShowModeType(1, 0));
                 control.attachEvent('DragDeviceToPlay', () => control.refreshOtherTree(0));
                 control.attachEvent('DClickDevice', () => control.remove()))");
    Drag(1, "600 300");
    DoubleClick(1);
    EXPECT_THAT(host.TakeEvents(2), ElementsAre(HasSubstr("DragDeviceToPlay"), "DClickDevice(0,33,1,8,g)"));
    EXPECT_TRUE(host.Becomes("!document.getElementById('tree')"));
}
