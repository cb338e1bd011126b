// What only the real host and a real display can show: input as X11 delivers it, menus, focus and full screen.

#include <gmock/gmock.h>

#include "tests/support/windows/host_session.h"

namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The tests look for this colour at the edges of a pane to learn where the selection is.
constexpr uint32_t SELECTED_LINE = 0x2E59EF;
constexpr uint32_t EMPTY_PANE = 0xC5CAD1;
// Ten pixels right of and twelve below the point that OpenMenu clicks, so that an open menu covers
// it.
constexpr QPoint IN_MENU{710, 162};

struct InHostTest : testing::Test {
    InHostTest() {
        host.Open(R"(<object id="panes" classid="progid:KORVANE.KorvaneCtrl.1"
                             style="display:block;width:800px;height:600px"></object>)");
        host.Eval("panes.SetDialog(false); panes.SetWndNum(4)");
    }
    // Polls, because the host paints in its own time and a single reading could come too early.
    [[nodiscard]] bool Shows(int x, int y, uint32_t colour) {
        return Eventually([&] { return host.Pixel(x, y) == colour; });
    }
    /// On the top right pane, in full screen too.
    void OpenMenu() {
        // The pane must be seen empty first; otherwise the change of colour below would not prove
        // that a menu opened.
        ASSERT_TRUE(Shows(IN_MENU.x(), IN_MENU.y(), EMPTY_PANE));
        host.Click(700, 150, 3);
        ASSERT_TRUE(Eventually([&] { return host.Pixel(IN_MENU.x(), IN_MENU.y()) != EMPTY_PANE; }));
    }

    CHostSession host;
};

TEST_F(InHostTest, ASwapSurvivesFullScreenWhichKeysLeave) {
    host.Record("panes", {"SwapWin", "FullEvent", "ExitFullEvent", "TabEvent", "KeyMessage"});
    const std::string handle = host.Eval("panes.GetWndHwnd(1)");
    // The drag runs from the top left pane to the top right one. Tab raises no event outside full
    // screen, so the two messages for Left (37) follow SwapWin directly.
    host.Xdotool("mousemove 200 150 mousedown 1 mousemove 400 150 mousemove 600 150 mouseup 1 key Tab key Left");
    EXPECT_THAT(host.TakeEvents(3), ElementsAre("SwapWin(1,2,2,1)", "KeyMessage(true,37)", "KeyMessage(false,37)"));

    host.Eval("panes.SetWinMax()");
    ASSERT_TRUE(Shows(1278, 100, SELECTED_LINE));
    OpenMenu();
    host.Key("Escape");  // closes the menu only
    ASSERT_TRUE(Shows(IN_MENU.x(), IN_MENU.y(), EMPTY_PANE));
    // Pane 1 is now second in the order 2-1-3-4, so Tab selects pane 3. With no menu open, Escape
    // now leaves full screen.
    host.Key("Tab Escape");
    EXPECT_THAT(host.TakeEvents(3), ElementsAre("FullEvent()", "TabEvent(3)", "ExitFullEvent()"));
    EXPECT_TRUE(Shows(1, 598, SELECTED_LINE));
    EXPECT_EQ(host.Eval("panes.GetAllWid()"), "2-1-3-4");
    EXPECT_EQ(host.Eval("panes.GetWndHwnd(1)"), handle);

    host.Key("minus");
    EXPECT_THAT(host.TakeEvents(2), ElementsAre("KeyMessage(true,189)", "KeyMessage(false,189)"));
}

TEST_F(InHostTest, TheCameraStopsWhenTheReleaseGoesToAnotherWindow) {
    host.Record("panes", {"KeyMessage", "CloudData"});
    host.Click(200, 150);
    // The click lands outside the 800 x 600 control while Left is still down, so the control has
    // to report the release of the key without receiving it.
    host.Xdotool("keydown Left mousemove 900 700 click 1");
    EXPECT_TRUE(Eventually([&] { return std::ranges::count(host.TakeEvents(), "KeyMessage(false,37)") > 0; }));
    host.Xdotool("keyup Left");

    host.Eval("panes.StartVideoReal(1, true)");
    // The point is above the centre of pane 1, and up is direction 7 when counted clockwise from
    // the right.
    host.Xdotool("mousemove 201 100 mousedown 1");
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("CloudData(true,7)"));
    // Begin does not wait for the result, as the call lasts until the box is closed; Finish
    // collects it afterwards.
    const int box = host.Begin("panes.AboutBox()");
    host.WaitForFocus("About Korvane Control");
    host.Xdotool("mouseup 1 key Return");
    host.Finish(box);
    EXPECT_THAT(host.TakeEvents(1), ElementsAre("CloudData(false,0)"));
}

TEST_F(InHostTest, TheHandlerOfTheRightPressChoosesTheMenu) {
    host.Record("panes", {"StopPlay"});
    // The full menu would not offer to stop during a patrol.
    host.Eval("panes.LunXunStatus(true); panes.attachEvent('CurRWinDown', () => panes.EnableRMenu(true))");
    // The handler runs during the right press, so its choice must already hold when the menu is
    // built.
    OpenMenu();
    host.Key("Down Return");
    EXPECT_THAT(host.TakeEvents(1), ElementsAre(StartsWith("StopPlay(2,")));
}

TEST_F(InHostTest, TheControlCanBeRemovedInItsOwnEventInFullScreen) {
    // Read before full screen covers this point, to show later that removing the control uncovers
    // it again.
    const uint32_t outside = host.Pixel(1278, 100);
    host.Eval("panes.SetDialog(true); panes.SetWinMax(); panes.attachEvent('LeftDownTwo', () => panes.remove())");
    ASSERT_TRUE(Shows(1278, 100, SELECTED_LINE));
    host.Click(300, 300);
    EXPECT_TRUE(Shows(1278, 100, outside));
    host.Begin("wendrel.exit(0)");
    EXPECT_EQ(host.WaitForExit(), 0);
}

}  // namespace
