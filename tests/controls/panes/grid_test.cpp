/*
 * Tests the grid window, in which cells can be merged into larger panes. The fixture selects it
 * with SetDialog and starts from a layout of four. A layout text names for each cell, row by row,
 * the pane that covers it: with a side of 2, the text 1|1|3|4| puts pane 1 over cells 1 and 2.
 * InitLayOut reads such texts, and GetCombineData returns them with the side in front.
 * SingleToMulti toggles between the layout and one pane filling the window, and several tests
 * check what calls made in between lead to afterwards.
 */
#include "tests/controls/panes/panes_fixture.h"

namespace {

using testing::StartsWith;

struct GridTest : CPanesTest {
    GridTest() {
        Call("SetDialog", true);
        Call("SetWndNum", 4);
        Call("EnableRMenu", true);
    }
};

TEST_F(GridTest, ALayoutSurvivesMaximisingAndBadTexts) {
    const std::string fifth = Handle(5);
    // Cells 1, 2, 4 and 5 become one square of pane 1, so asking for the handle of 5 gives that of
    // 1.
    EXPECT_EQ(Call("InitLayOut", 3, "1|1|3|1|1|6|7|8|9|"), "0");
    EXPECT_EQ(Handle(5), Handle(1));
    EXPECT_EQ(Call("GetWidSequence", 6), "2");
    const std::string saved = Call("GetCombineData");
    EXPECT_THAT(saved, StartsWith("3+1|1|3|1|1|6|7|8|9|10|"));

    Call("SingleToMulti");
    EXPECT_EQ(Call("InitLayOut", 2, "0|99|"), "-1");
    EXPECT_EQ(Call("InitLayOut", 2, nullptr), "1");
    EXPECT_EQ(Call("GetCombineData"), saved);

    // The side and the plus sign are cut off; the entries after the ninth, which a side of 3 does
    // not need, are tolerated.
    EXPECT_EQ(Call("InitLayOut", 3, saved.substr(2)), "0");
    EXPECT_EQ(Call("IsMaxScreen"), "false");
    Call("SetWndNum", 36);
    EXPECT_EQ(Handle(5), fifth);
}

TEST_F(GridTest, ASelectionWhileMaximisedLeavesTheMaximisedPaneShown) {
    Play(1);
    Call("SingleToMulti");
    Events();
    const QRect whole = Extent(VIDEO);
    // The window is 600 high with 4 pixels of border at either end, which leaves 592, less the 18
    // rows of the strip.
    EXPECT_EQ(whole.height(), 592 - 18);

    EXPECT_EQ(Call("SelectWnd", 2, false), "true");
    EXPECT_EQ(Call("GetSelectedHwnd"), Handle(2));
    EXPECT_EQ(Call("IsMaxScreen"), "true");
    EXPECT_EQ(Extent(VIDEO), whole);
    // The strip and the border are the selected pane's, at its own place beneath the maximised picture: they are
    // seen only beside it.
    const QRect strip = Extent(0xA9D0D0);
    EXPECT_FALSE(strip.isEmpty());
    EXPECT_TRUE(QRect(402, 280, 394, 18).contains(strip));
    EXPECT_FALSE(strip.intersects(whole));
    const QRect border = Extent(0x2E59EF);
    EXPECT_FALSE(border.isEmpty());
    EXPECT_TRUE(QRect(398, 0, 402, 302).contains(border));
    // Only the selected pane is found, at its own place.
    EXPECT_EQ(Call("GetWinByPt", whole.center().x(), whole.center().y()), "-1");
    EXPECT_EQ(Call("GetWinByPt", PANE2.x(), PANE2.y()), "2");
    // Only the press on pane 2 is reported, since the other places belong to no pane for now.
    Click(PANE3);
    Click(PANE2);
    EXPECT_EQ(Events(), Texts{Event("LeftDownTwo", 2)});

    Call("SingleToMulti");
    EXPECT_EQ(Call("GetSelectedWndId"), "2");
    EXPECT_FALSE(Extent(VIDEO, {4, 4, 394, 276}).isEmpty());
    EXPECT_EQ(Extent(VIDEO, {402, 4, 394, 276}), QRect());
    EXPECT_FALSE(Extent(0xA9D0D0, {402, 280, 394, 18}).isEmpty());
}

TEST_F(GridTest, AMidStringForTheMaximisedPaneWaitsWhileAnotherIsSelected) {
    Play(1);
    Call("SingleToMulti");
    Call("SelectWnd", 2, false);
    const QRect whole = Extent(VIDEO);
    EXPECT_EQ(Call("SetWndMidStr", 1, "上墙"), "true");
    EXPECT_EQ(Extent(VIDEO), whole);
    Call("SingleToMulti");
    EXPECT_EQ(Extent(VIDEO, {4, 4, 394, 276}), QRect());
}

TEST_F(GridTest, DragsNeverSwapAndDoubleClicksNeedPermission) {
    Drag(PANE1, PANE2);
    Drag(PANE3, OUTSIDE);
    DoubleClick(PANE2);
    EXPECT_EQ(Events(),
              (Texts{Event("LeftDownTwo", 1), Event("LeftDownTwo", 3), Event("StopPlay", 3), Event("LeftDownTwo", 2)}));

    Call("EnableChoseWin", true);
    DoubleClick(PANE2);
    EXPECT_EQ(Events(), (Texts{Event("LeftDownTwo", 2), "SingleToMultiEvent()", "DblClickEventTwo()"}));
    // Pane 2 is found at the place of pane 3, which shows that it fills the window.
    EXPECT_EQ(Call("GetWinByPt", PANE3.x(), PANE3.y()), "2");

    // One pane has nothing to toggle, and the double click is reported all the same.
    Call("SetWndNum", 1);
    DoubleClick(PANE2);
    EXPECT_EQ(Events(), (Texts{Event("LeftDownTwo", 1), "DblClickEventTwo()"}));
}

TEST_F(GridTest, TheOperatorMergesMarkedCellsEvenAfterAReleaseOnALine) {
    Call("LOSetVideoOrPreVideo", true);
    Play(4);
    Click(PANE2);
    EXPECT_EQ(MenuAt(PANE2), "");

    Press(PANE2);
    Move(PANE4);
    // x = 400 lies on the line between the columns, which end at 397 and begin at 402; the cells
    // marked by the move must stay marked.
    Release({400, 449});
    EXPECT_EQ(Call("GetMultiWndOnWall"), "2|4|");
    Choose(PANE4, "合并");
    EXPECT_EQ(Events(), Texts{"GetCombineDataEvent(2,2|4)"});
    // Cell 4 now carries pane 2, so the video of pane 4 is no longer seen.
    EXPECT_THAT(Call("GetCombineData"), StartsWith("2+1|2|3|2|5|"));
    EXPECT_EQ(Extent(VIDEO, {402, 4, 394, 592}), QRect());
}

TEST_F(GridTest, TheMenuFollowsTheFunction) {
    EXPECT_EQ(MenuAt(PANE2), "(停止播放) | 单画面 (多画面) | 全屏 (取消全屏)");
    Call("SetWndFunc", 3);
    Choose(PANE2, "停止播放");
    EXPECT_EQ(Events(), Texts{"StartStopPreview(0,2," + Handle(2) + ')'});

    Call("InitLayOut", 2, "1|1|1|1|");
    Call("SetWndFunc", 2);
    Call("InternationRightMenu", "stop", "one", "all", "full", "back", "on", "off", "merge");
    // One pane covers the whole grid, so there is nothing to toggle and both entries stand in
    // brackets.
    EXPECT_EQ(MenuAt(PANE2), "(stop) | (one) (all) | full (back) | off");
    Choose(PANE2, "off");
    EXPECT_EQ(Events(), Texts{"StartStopPreview(2,1," + Handle(1) + ')'});
}

TEST_F(GridTest, AnAlarmBlinksBesideTheClassicOnesOnThePaneThatCoversItsCell) {
    const auto blinks = [&](const QRect& strip) {
        for (const uint32_t colour : {0xFF0000, 0xC0C0C0, 0xFF0000}) {
            if (!panes.RunUntil([&] { return !Extent(colour, strip).isEmpty(); })) return false;
        }
        return true;
    };
    Call("SetDialog", false);
    Call("Alarm", 1, 1);
    Call("SetDialog", true);
    Call("SingleToMulti");
    // An alarm raised while a pane fills the window is kept for the layout here, whereas the
    // classic window drops it.
    Call("Alarm", 2, 1);
    Call("SingleToMulti");
    const QRect second(402, 280, 394, 18);
    EXPECT_TRUE(blinks(second));
    Call("Alarm", 2, 0);
    EXPECT_TRUE(Extent(0xFF0000, second).isEmpty() && Extent(0xC0C0C0, second).isEmpty());

    Call("InitLayOut", 2, "1|1|3|4|");
    Call("Alarm", 2, 1);
    // Pane 1 covers cell 2 now, so the alarm shows in the strip of pane 1.
    EXPECT_TRUE(blinks({4, 280, 394, 18}));
}

TEST_F(GridTest, ANegativeSideGivesTheGridOfItsSizeAndARefusedOneTakesTheOrdinalsAway) {
    const QRect label(4, 280, 18, 18);
    // A single colour all over the label means that no ordinal is drawn there.
    const auto blank = [&] {
        const QImage image = panes.Window()->grab(label).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(0, 0)) return false;
            }
        }
        return true;
    };
    EXPECT_EQ(Call("InitLayOut", -2, "1|1|3|4|"), "0");
    EXPECT_THAT(Call("GetCombineData"), StartsWith("2+1|1|3|4|5|"));
    EXPECT_FALSE(blank());
    // A side of 7 would need 49 panes, and there are 36.
    EXPECT_EQ(Call("InitLayOut", 7, "1|1|3|4|"), "-1");
    EXPECT_TRUE(blank());
    EXPECT_THAT(Call("GetCombineData"), StartsWith("2+1|1|3|4|5|"));
}

TEST_F(GridTest, SelectingWhileEditingMarksTheCellAloneAndDropsAMergeMarkedBefore) {
    Call("LOSetVideoOrPreVideo", true);
    Drag(PANE1, PANE2);
    EXPECT_EQ(Call("GetMultiWndOnWall"), "1|2|");
    // Else the merge would take the pane where the drag began into this cell's square.
    Call("SelectWnd", 4, false);
    EXPECT_EQ(Call("GetMultiWndOnWall"), "4|");
    EXPECT_EQ(MenuAt(PANE4), "");
    // A drag that goes straight onto the pane marked last marks it but offers no merge.
    Drag(PANE3, PANE2);
    // Cells 3 and 2 lie on a diagonal, so the square between them takes in all four.
    EXPECT_EQ(Call("GetMultiWndOnWall"), "1|2|3|4|");
    EXPECT_EQ(MenuAt(PANE2), "");

    Call("InitLayOut", 2, "1|1|3|4|");
    Call("SelectWnd", 2, false);
    // Cell 2 belongs to pane 1 in this layout and cannot be marked under its own number.
    EXPECT_EQ(Call("GetMultiWndOnWall"), "");
}

TEST_F(GridTest, WhileAPaneFillsTheWindowOnlyTheSelectedCellsAlarmShows) {
    const auto alarmed = [&](const QRect& strip) {
        return panes.RunUntil([&] { return !(Extent(0xFF0000, strip) | Extent(0xC0C0C0, strip)).isEmpty(); });
    };
    Call("InitLayOut", 2, "1|1|3|4|");
    Call("Alarm", 2, 1);
    EXPECT_TRUE(alarmed({4, 280, 792, 18}));
    Call("SingleToMulti");
    const QRect whole(4, 578, 792, 18);
    // Pane 1 fills the window and is the selected one, so the alarm of cell 2 stays unseen until 2
    // is selected, although pane 1 covers that cell.
    EXPECT_FALSE(!(Extent(0xFF0000, whole) | Extent(0xC0C0C0, whole)).isEmpty());
    Call("SelectWnd", 2, false);
    EXPECT_TRUE(alarmed(whole));
}

TEST_F(GridTest, ACaptionTooWideForItsFieldIsCentredThereAndBegunInTheClassicWindow) {
    // Only the two ends leave ink. Centred, both fall outside the field; begun at the left, the
    // first one shows.
    const QString text = "■" + QString(200, ' ') + "■";
    const QRect strip(24, 280, 374, 18);
    Call("SetWndCaption", 1, 1, text.toStdString());
    EXPECT_EQ(Extent(0x000000, strip), QRect());
    Call("SetDialog", false);
    Call("SetWndNum", 4);
    Call("SetWinInfo", 1, text.toStdString(), 1);
    EXPECT_FALSE(Extent(0x000000, strip).isEmpty());
}

TEST_F(GridTest, MidStringsSetBeforeOrWhileMaximisedShowInTheirColoursAfterwards) {
    Call("SetOnWallWndColor", 0, 0xFF, 0, 1);
    Call("SetWndMidStr", 1, "上墙");
    Call("SingleToMulti");
    // 0x1FF does not fit a byte and comes out as 0xFF on the screen.
    Call("SetOnWallWndColor", 0x1FF, 0, 0xFF, 4);
    EXPECT_EQ(Call("SetWndMidStr", 4, "上墙"), "true");
    EXPECT_EQ(Extent(0xFF00FF), QRect());
    // Leaving with another pane selected loses neither text; selected beneath, that pane still waits unseen.
    Call("SelectWnd", 4, false);
    EXPECT_EQ(Extent(0xFF00FF), QRect());
    Call("SingleToMulti");
    // QRect::contains is false for a null rectangle, so these lines also prove that the colours
    // are there at all.
    EXPECT_TRUE(QRect(402, 302, 394, 294).contains(Extent(0xFF00FF)));
    EXPECT_TRUE(QRect(4, 4, 394, 294).contains(Extent(0x00FF00)));
}

}  // namespace
