/*
 * Tests the classic window with its up to 16 video panes and, at the end, the camera steering that
 * it shares with the grid. Call invokes a method by name, Click, Drag and Choose act as the user,
 * Events hands over what was raised since it was last asked, and Extent gives the rectangle that a
 * colour takes up on the painted window. PANE1 to PANE4 are places on the screen, whereas methods
 * and events speak of pane numbers; SwapWin makes the two differ. The control keeps its state
 * between calls, so their order within a test matters.
 */
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "controls/panes/split_wnd.h"
#include "tests/controls/panes/panes_fixture.h"
#include "tests/support/files.h"

namespace {

using testing::AllOf;
using testing::Contains;
using testing::EndsWith;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;

struct ClassicTest : CPanesTest {
    ClassicTest() {
        Call("SetDialog", false);
        Call("SetWndNum", 4);
        // Colours are passed with blue in the high byte: 0xEF592E is looked for on the screen as
        // 0x2E59EF.
        Call("SetLineColor", 0x101010, 0xEF592E);
    }
};

TEST_F(CPanesTest, CallsReachTheClassicWindowUntilSetDialog) {
    EXPECT_EQ(Call("SetWndNum", 6), "true");
    // 210 is the answer for a pane that does not exist: the classic window has 16 panes, the grid
    // 36.
    EXPECT_EQ(Handle(17), "210");
    const std::string classic = Handle(16);
    EXPECT_EQ(Call("GetWndId", classic), "16");

    Call("SetDialog", 2);
    EXPECT_EQ(Call("GetWndNum"), "1");
    EXPECT_EQ(Call("GetWndId", classic), "-1");
    EXPECT_EQ(Call("GetWndId", Handle(36)), "36");
    EXPECT_EQ(Handle(37), "210");
}

// Calls the methods in both windows with awkward values in one place at a time and sound ones in
// the rest. It passes if nothing crashes or throws anything but std::invalid_argument; the answers
// are not looked at. Left out are DDeletefile and the methods whose modal dialogs nobody would
// close here.
TEST_F(CPanesTest, NoArgumentOfAnyMethodDoesHarm) {
    const Texts modal = {"AboutBox", "SaveAsFile", "GetPath", "GetLogoPath", "GetFileCom", "GetFiles", "GetBmp"};
    const QJsonValue values[] = {
        INT32_MIN, -1, 0, 1, 4, 17, 36, 37, INT32_MAX, QJsonValue::Null, QString(1 << 20, 'x')};
    for (const bool grid : {false, true}) {
        for (const CMethod& method : WendrelControlClass().methods) {
            if (method.name == "DDeletefile" || std::ranges::count(modal, method.name)) continue;
            const auto accepts = [&](const QJsonArray& arguments) {
                try {
                    // Set before each call, because an earlier one may have switched the window:
                    // SetDialog is itself among the methods.
                    Call("SetDialog", grid);
                    panes.Invoke(method.name, arguments);
                    return true;
                } catch (const std::invalid_argument&) {
                    return false;
                }
            };
            QJsonArray sound;
            // Finds the number of arguments by trying: a method of three throws for none, one and
            // two, then takes three. Eight is the most that the loop reaches.
            for (; !accepts(sound); sound.append(1)) ASSERT_LT(sound.size(), 8) << method.name;
            for (qsizetype place = 0; place < sound.size(); ++place) {
                for (const QJsonValue& value : values) {
                    QJsonArray arguments = sound;
                    arguments[place] = value;
                    accepts(arguments);
                }
            }
            panes.Window()->grab();
        }
    }
}

TEST_F(ClassicTest, VideoFillsItsRectangleUnlessSomethingReplacesIt) {
    Call("SetWndNum", 6);
    Play(1);
    // The picture keeps 4:3 in the field above the 18-pixel strip: 374 rows give 498 columns,
    // centred in 526, so it starts at x = 4 + 14 = 18.
    EXPECT_EQ(Extent(VIDEO), QRect(QPoint(18, 4), QPoint(515, 377)));
    Call("SetWndMidStr", 1, "no signal");
    EXPECT_EQ(Extent(VIDEO), QRect());
    Call("SetWndMidStr", 1, "");
    Call("SwapWin", 1, 2);
    EXPECT_EQ(Extent(VIDEO), QRect(QPoint(547, 4), QPoint(780, 179)));
    Call("SetVideoScale", 3);
    Choose(PANE1, "隐藏信息栏");
    // Scale 3 gives up the ratio and fills all 261 columns, and hiding the strip adds its 18 rows
    // to the 176 there were.
    EXPECT_EQ(Extent(VIDEO), QRect(534, 4, 261, 194));
    Call("SwapWin", 1, 16);
    Call("SwapShow", 1);
    EXPECT_EQ(Extent(VIDEO), QRect());

    const CTempDir folder;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(0x00FF00);
    logo.save((folder / "logo.bmp").c_str());
    EXPECT_EQ(Call("SetBackGroundImage", (folder / "logo.bmp").string()), "false");
    EXPECT_EQ(Extent(0x00FF00, {4, 4, 526, 392}), QRect(247, 181, 40, 20));

    // A pane swapped out of the layout shows nowhere, not even where its new position lay in an earlier layout:
    // that place is another pane's now.
    Call("SetWndNum", 16);
    Call("SetWndNum", 4);
    Call("SwapWin", 1, 16);
    Call("SwapShow", 1);
    EXPECT_EQ(Extent(VIDEO), QRect());
}

TEST_F(ClassicTest, ADragSwapsStopsOrDrops) {
    Drag(PANE1, PANE2);
    EXPECT_EQ(Events(), (Texts{"FocusWndId(1)", Event("CurWinDown", 1), Event("CurWinUp", 2), "SwapWin(1,2,2,1)"}));
    EXPECT_EQ(Call("SetWndNum", 5), "false");
    EXPECT_EQ(Call("GetAllWid"), "2-1-3-4");

    // A press with Ctrl or Shift drags its own pane, not the one pressed plainly before it.
    modifiers = Qt::ControlModifier;
    Drag(PANE3, BORDER);
    EXPECT_EQ(Events(), (Texts{"GetMultiChoiceEvent()", Event("StopPlay", 3)}));
    modifiers = Qt::ShiftModifier;
    Press(PANE3);
    modifiers = {};
    Move(PANE4);
    Release(PANE4);
    EXPECT_EQ(Events(), (Texts{"GetMultiChoiceEvent()", Event("CurWinUp", 4), "SwapWin(3,4,4,3)"}));

    // A release without a press counts as a drop from elsewhere and is reported for the pane now
    // lying there, which is 3 after the swap.
    Release(PANE4);
    EXPECT_EQ(Events(), Texts{Event("DragOn", 3)});
    // A disabled window takes no press, so a click there is a drop.
    Call("EnableWin", false);
    Click(PANE2);
    EXPECT_EQ(Events(), Texts{Event("DragOn", 1)});
}

TEST_F(ClassicTest, APaneSwappedIntoTheLayoutIsNeitherSteeredNorUnderTheCursor) {
    // A static member that is not set back, so the short time also holds for tests that run later
    // in the same process.
    CSplitWnd::s_ptzHoldTime = std::chrono::milliseconds(1);
    const auto hold = [&](QPoint at) {
        Press(at - QPoint(0, 50));
        bool held = false;
        QTimer::singleShot(CSplitWnd::s_ptzHoldTime, Qt::PreciseTimer, [&] { held = true; });
        EXPECT_TRUE(panes.RunUntil([&] { return held; }));
        Release(at - QPoint(0, 50));
        Texts events = Events();
        std::erase_if(events, [](auto& e) { return !e.starts_with("CloudData"); });
        return events;
    };
    // Pane 10 takes the first place in a layout of four. GetWinByPt still finds it, but as its
    // number is above the pane count it is not steered, and GetCurScreenID answers 0 for it just
    // as it does outside.
    Call("SwapWin", 1, 10);
    Call("StartVideoReal", 10, true);
    Call("StartVideoReal", 2, true);
    EXPECT_THAT(hold(PANE1), IsEmpty());
    EXPECT_EQ(hold(PANE2), (Texts{"CloudData(true,7)", "CloudData(false,0)"}));

    EXPECT_EQ(Call("GetWinByPt", PANE1.x(), PANE1.y()), "10");
    QCursor::setPos(panes.Window()->mapToGlobal(PANE1));
    EXPECT_EQ(Call("GetCurScreenID"), "0");
    QCursor::setPos(panes.Window()->mapToGlobal(PANE2));
    EXPECT_EQ(Call("GetCurScreenID"), "2");
    QCursor::setPos(panes.Window()->mapToGlobal(OUTSIDE));
    EXPECT_EQ(Call("GetCurScreenID"), "0");
}

TEST_F(ClassicTest, ASwapLeavesTheWindowFilledAndTheFilledPlaceToThePaneSwappedIn) {
    const QRect whole(17, 4, 765, 574);
    Play(1);
    DoubleClick(PANE1);
    Call("SwapWin", 1, 2);
    EXPECT_EQ(Call("GetWidForSingle"), "1");
    EXPECT_EQ(Extent(VIDEO), whole);
    // Pane 2 had a place of its own in the layout, pane 10 has none: only such a pane takes over
    // the filled window.
    Call("SwapWin", 1, 10);
    EXPECT_EQ(Call("GetWidForSingle"), "10");
    Play(10);
    EXPECT_EQ(Extent(VIDEO), whole);
}

TEST_F(ClassicTest, InFullScreenAPaneCountKeepsTheArrangementAndTheChosenPanes) {
    Call("SwapWin", 1, 2);
    Click(PANE1);
    modifiers = Qt::ControlModifier;
    Click(PANE4);
    Call("SetWinMax");
    EXPECT_EQ(Call("SetWndNum", 1), "true");
    EXPECT_EQ(Call("GetMultiWinWndId"), "2 4  ");
    EXPECT_EQ(Call("SetWndNum", 4), "true");
    EXPECT_EQ(Call("GetAllWid"), "2-1-3-4");

    Call("SetWinMax");
    modifiers = {};
    DoubleClick(PANE1);
    Call("SetWinMax");
    // With a pane maximised in full screen the answer is true although the count stays 4; outside
    // full screen the same call answers false.
    EXPECT_EQ(Call("SetWndNum", 9), "true");
    EXPECT_EQ(Call("GetWndNum"), "4");
}

TEST_F(ClassicTest, AWindowInFullScreenKeepsTheScreenWhenTheControlIsResized) {
    Call("SetWinMax");
    panes.Window()->resize(400, 300);
    // The window is now 400 by 300 and this point lies beyond it, so finding pane 4 here proves
    // that the layout still spans the screen. The new size applies once full screen ends.
    EXPECT_EQ(Call("GetWinByPt", PANE4.x(), PANE4.y()), "4");
    Call("SetWinMax");
    EXPECT_EQ(Call("GetWinByPt", PANE4.x(), PANE4.y()), "-1");
    EXPECT_EQ(Call("GetWinByPt", 300, 225), "4");
}

TEST_F(ClassicTest, ReportsSeveralChosenPanes) {
    Click(PANE1);
    modifiers = Qt::ControlModifier;
    Click(PANE3);
    Events();
    const std::string handles = Handle(1) + '$' + Handle(3) + '$';
    // Asking is what raises MultiChoice, and only while several panes are chosen: with none or
    // one, as further down, no event comes.
    EXPECT_EQ(Call("GetMultiWin"), "1^3^" + handles);
    EXPECT_EQ(Events(), Texts{"MultiChoice(2,1^3^," + handles + ')'});
    EXPECT_EQ(Call("GetMultiWinWndId"), "1 3  ");
    EXPECT_EQ(Extent(0x2E59EF), QRect(0, 0, 402, 600));

    Call("UnchoseWin");
    EXPECT_EQ(Call("GetMultiWin"), "-1^0$");
    EXPECT_EQ(Call("GetMultiWinHwnd"), "0 ");
    EXPECT_THAT(Events(), IsEmpty());

    // A pane count refused while a pane is maximised leaves that pane the only one chosen.
    modifiers = {};
    Click(PANE2);
    Choose(PANE1, "单画面");
    modifiers = Qt::ShiftModifier;
    Click(PANE1);
    modifiers = {};
    EXPECT_EQ(Call("SetWndNum", 4), "false");
    Events();
    EXPECT_EQ(Call("GetMultiWin"), "1^" + Handle(1) + '$');
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(ClassicTest, MaximisingPutsTheOtherPanesAlarmsAndLampsAsideUntilTheLayoutComesBack) {
    const QRect second(402, 280, 394, 18), third(4, 578, 394, 18);
    // Waits for red, grey and red again, since a single sight of red would also fit a strip that
    // does not blink.
    const auto blinks = [&](const QRect& strip) {
        for (const uint32_t colour : {0xFF0000, 0xC0C0C0, 0xFF0000}) {
            if (!panes.RunUntil([&] { return !Extent(colour, strip).isEmpty(); })) return false;
        }
        return true;
    };
    Call("SetWinInfo", 2, "■■■■■■", 0);
    Call("Alarm", 2, 1);
    Call("VideoFlag", 2, 1, 0);
    EXPECT_TRUE(blinks(second));
    // The word blinks over the pane's first text, which stays.
    EXPECT_FALSE(Extent(0x000000, second).isEmpty());

    DoubleClick(PANE1);
    EXPECT_EQ(Events().back(), "DblClickEvent()");
    EXPECT_EQ(Call("SetWndNum", 9), "false");
    EXPECT_THAT(MenuAt(PANE1), EndsWith(" 隐藏信息栏"));
    // Raised while another pane fills the window, this alarm locks the hide entry but is gone when
    // the layout comes back, unlike that of pane 2, which was raised before.
    Call("Alarm", 3, 1);
    EXPECT_THAT(MenuAt(PANE1), EndsWith(" (隐藏信息栏)"));
    QApplication::activePopupWidget()->close();
    DoubleClick(PANE1);
    EXPECT_EQ(Events().back(), "SingleToMultiEvent()");

    EXPECT_TRUE(blinks(second));
    EXPECT_FALSE(Extent(0x2E9E4F, second).isEmpty());
    EXPECT_TRUE(Extent(0xFF0000, third).isEmpty() && Extent(0xC0C0C0, third).isEmpty());
    Call("Alarm", 2, 0);
    EXPECT_TRUE(Extent(0xFF0000, second).isEmpty() && Extent(0xC0C0C0, second).isEmpty());
}

TEST_F(ClassicTest, AnAlarmThatComesBackWithTheLayoutHasRoomForItsStrip) {
    const QRect second(402, 280, 394, 18);
    Play(2);
    Call("Alarm", 2, 1);
    DoubleClick(PANE1);
    // The entry can be chosen because maximising has put the alarm of pane 2 aside. On the way
    // back that alarm needs the strip again and takes the room from the video.
    Choose(PANE1, "隐藏信息栏");
    DoubleClick(PANE1);
    EXPECT_EQ(Extent(VIDEO, second), QRect());
    EXPECT_TRUE(panes.RunUntil([&] { return !Extent(0xFF0000, second).isEmpty(); }));
}

TEST_F(ClassicTest, TheMenuFollowsTheStateAndThePagesChoice) {
    // The text has brackets round the entries that do not fit the present state, here the two that
    // lead back.
    EXPECT_EQ(MenuAt(PANE2), "停止播放 | 单画面 (多画面) | 全屏 (取消全屏) 视频信息 隐藏信息栏");
    EXPECT_EQ(MenuAt(BORDER), "");
    Choose(PANE2, "单画面");
    EXPECT_EQ(Events(), Texts{"MaxEvent()"});
    Choose(PANE1, "停止播放");
    EXPECT_EQ(Events(), Texts{Event("StopPlay", 2)});

    Call("LunXunStatus", true);
    Call("ShowInfoArea", false);
    Call("SetInternationalText", "hide", 202);
    EXPECT_EQ(Call("ModifyPopStr", "x", "x", "", "x", "x"), "false");
    Call("ModifyPopStr", "stop", "one", "all", "full", "back");
    EXPECT_EQ(MenuAt(PANE1), "(stop) | (one) all | full (back) 视频信息 (hide)");
    Call("AsBofangqi");
    EXPECT_EQ(MenuAt(PANE1), "(stop) | full (back)");

    // The event is raised before the menu is put together, so what a handler changes applies to
    // the same right click.
    panes.On("CurRWinDown", [&](auto&) { Call("EnableRMenu", true); });
    EXPECT_EQ(MenuAt(PANE1), "停止播放");
    panes.On("CurRWinDown", [&](auto&) { Call("EnableRightMenu", false); });
    EXPECT_EQ(MenuAt(PANE1), "");
}

TEST_F(ClassicTest, SingleToMultiBeforeAnyRightClickKeepsTheSelection) {
    Click(PANE2);
    Call("SingleToMulti");
    EXPECT_EQ(Call("GetSelectedWndId"), "2");
    EXPECT_EQ(Call("IsMaxScreen"), "false");
}

TEST_F(ClassicTest, TheStatisticsDialogShowsItsOwnPaneWithSoundLossRates) {
    Call("SwapWin", 1, 2);
    Call("SetWindowTransparence", 5);
    Choose(PANE2, "视频信息");
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // The title names the place, 2, while the figures are those of pane 1, which was swapped into
    // it: the call for pane 2 below leaves them alone.
    EXPECT_EQ(dialog->windowTitle(), "视频信息 : 窗口2");
    const auto shown = [&] {
        Texts texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
        return texts;
    };

    // The loss is (200 - 150) / 200 = 25%; 101 out of 100 would make it negative and shows as 0.
    Call("SetVideoInfo", 1, 7, 200, 150, 100, 101, 0, 5.5);
    Call("SetVideoInfo", 2, 1, 9, 9, 9, 9, 9, 9);
    Call("SetInternationalText", "Loss", 215);
    EXPECT_THAT(shown(), IsSupersetOf({"未识别协议", "25.00%", "0.00%", "5.50 Kbps", "0.00Kbps", "Loss"}));
    // Two lost out of three show as 66.66, cut off rather than rounded. The rate takes 4000000000
    // as it is and gives 75%, while its label shows it as a signed 32-bit number: 4000000000 -
    // 4294967296 = -294967296.
    Call("SetVideoInfo", 1, 1, 3, 1, 4'000'000'000u, 1'000'000'000, 0, 0);
    EXPECT_THAT(shown(), IsSupersetOf({"TCP", "66.66%", "75.00%", "-294967296", "1000000000"}));
    // An empty text blanks a label at once, and leaves the default for the next opening.
    Call("SetInternationalText", "", 215);
    EXPECT_THAT(shown(), AllOf(Not(Contains("Loss")), Not(Contains("丢包率"))));

    dialog->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(Call("GetWindowTransparence"), "20");
    Choose(PANE2, "视频信息");
    // Read through the pointer taken at the first opening, so the dialog object must survive being
    // closed and be used again.
    EXPECT_THAT(shown(), Contains("丢包率"));
    dialog->findChild<QAbstractButton*>()->click();
}

TEST_F(ClassicTest, OnlyPlayingPanesUpToTheCountHaveTheStatisticsSpot) {
    constexpr uint32_t SPOT = 0x2E59EF;
    const QRect strip(10, 280, 380, 18);
    EXPECT_EQ(Extent(SPOT, strip), QRect());
    Call("WindowPlayVideo", 1, true);
    EXPECT_EQ(Extent(SPOT, strip), QRect(337, 283, 12, 12));

    // Pane 5 now lies in the first place and plays, yet its number is above the count of four.
    Call("SwapWin", 1, 5);
    Call("WindowPlayVideo", 5, true);
    EXPECT_EQ(Extent(SPOT, strip), QRect());
    Call("SwapWin", 1, 5);
    EXPECT_EQ(Extent(SPOT, strip), QRect(337, 283, 12, 12));

    // A player has no strips to show the spot in, and the statistics open where it lies all the same.
    Call("AsBofangqi");
    EXPECT_EQ(Extent(SPOT, strip), QRect());
    // The centre of the spot found above: 337 + 6 and 283 + 6.
    const QPoint spot(343, 289);
    QCursor::setPos(panes.Window()->mapToGlobal(spot));
    Click(spot);
    Move(spot, Qt::NoButton);
    EXPECT_TRUE(panes.RunUntil([] {
        return std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget* box) {
            return box->isVisible() && box->windowType() == Qt::ToolTip;
        });
    }));
}

/// Both windows steer alike.
struct PtzTest : CPanesTest, testing::WithParamInterface<bool> {};

TEST_P(PtzTest, EveryEndOfAPressStopsTheCameraOnce) {
    CSplitWnd::s_ptzHoldTime = std::chrono::milliseconds(1);
    const QPoint above = PANE1 - QPoint(0, 50);
    const std::function<void()> endings[] = {
        [&] { Move(above, Qt::NoButton); },
        [&] { Call("EnableWin", false); },
        [&] { Call("StartVideoReal", 1, false); },
        // The camera stopped as the mouse left the pane; the next press must steer it afresh.
        [&] {
            Move(OUTSIDE);
            Call("StartVideoReal", 1, false);
        },
        [&] { Move(OUTSIDE); },
        [&] { Call("SetDialog", !GetParam()); },
        [&] { Mouse(QEvent::MouseButtonDblClick, above, Qt::LeftButton, Qt::LeftButton); },
    };
    for (const auto& ending : endings) {
        // The endings leave the window switched, disabled or without live video, so all of this is
        // set up afresh for the next one.
        Call("SetDialog", GetParam());
        Call("SetWndNum", 4);
        Call("EnableWin", true);
        // With this on, a double click in the grid would maximise the pane and raise events of its
        // own.
        Call("EnableChoseWin", false);
        Call("StartVideoReal", 1, true);
        Press(above);
        ASSERT_TRUE(Raises("CloudData(true,7)"));
        Move(PANE1 + QPoint(50, 0));
        EXPECT_EQ(Events(), Texts{"CloudData(true,1)"});

        ending();
        QApplication::processEvents();
        // The camera has already stopped, so this release must not raise a second stop.
        Release(above);
        EXPECT_EQ(Events(), Texts{"CloudData(false,0)"});
    }
}

// The parameter goes to SetDialog: false runs the test on the classic window, true on the grid.
INSTANTIATE_TEST_SUITE_P(Windows, PtzTest, testing::Bool());

}  // namespace
