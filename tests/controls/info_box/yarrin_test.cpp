#include <gmock/gmock.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "controls/info_box/box_layout.h"
#include "tests/support/windows/control_driver.h"
#include "tests/support/windows/host_session.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(BoxLayout, IsMeasuredInBytesAndLines) {
    const QString wide = "警";
    const std::tuple<QString, QSize, QSize> cases[] = {
        {" \n ", {250, 120}, {8, 40}},
        {"four", {250, 130}, {40, 50}},
        {"x\n" + wide.repeated(19) + "a\ny\n", {411, 150}, {328, 70}},
        {QString(100, 'x') + "\ny", {891, 140}, {808, 60}},
        {QString("x\n").repeated(7), {250, 190}, {24, 110}},
        {QString("x\n").repeated(20), {250, 320}, {24, 240}},
        {QString(1 << 20, 'x'), {891, 1020}, {808, 940}},
    };
    for (const auto& [text, size, textArea] : cases) {
        const CBoxLayout layout = LayOutBox(text, 2, 1024);
        EXPECT_TRUE(layout.size == size && layout.textArea.size() == textArea) << text.left(50).toStdString();
    }
    EXPECT_EQ(LayOutBox("a" + wide.repeated(49) + "😀", 2, 1024).text, "a" + wide.repeated(49) + "\n😀");
}

/// In the test's own process, where a call can reach the control while a modal box is up.
class YarrinAlone : public testing::Test, public CControlDriver {
protected:
    YarrinAlone() : CControlDriver(WendrelControlClass()) {
        host.setWindowTitle("Main");
        Call("InternationButtonName", "OK", "Cancel", "Main");
    }

    QWidget host;
};

TEST_F(YarrinAlone, BoxesCloseNewestFirstAndFreeTheWindowThatTheyDisabled) {
    Call("Yarrin", "first", "Main", 0, false, 0, "");
    Call("InternationButtonName", "OK", "Cancel", "Main");
    Call("Yarrin", "second", "", 0, false, 0, "");
    Call("InternationButtonName", "OK", "Cancel", "No such window");
    QTimer::singleShot(0, [&] { Call("DestroyModeDlg"); });
    EXPECT_EQ(Call("Yarrin", "third", "", 0, true, 2, ""), "false");

    for (const bool enabled : {false, true, true}) {
        Call("DestroyModeDlg");
        EXPECT_EQ(host.isEnabled(), enabled);
    }
    EXPECT_EQ(TakeEvents(), std::vector<std::string>(3, "FireScreenShieldEvent()"));
}

TEST_F(YarrinAlone, OnlyOneLoadingBoxIsShown) {
    EXPECT_EQ(Call("ShowUnModalLoading", "Loading", false), "true");
    EXPECT_EQ(Call("ShowUnModalLoading", "Loading", false), "false");
    Call("ShowLoadingDlg", "Loading", false);
    EXPECT_EQ(Call("UnLoadingDlg"), "false");
    EXPECT_FALSE(host.isEnabled());
    EXPECT_EQ(Call("CloseUnModalLoading"), "true");
    EXPECT_EQ(Call("CloseUnModalLoading"), "false");

    Call("ShowLoadingDlg", "", false);
    EXPECT_EQ(Call("ShowUnModalLoading", "Loading", false), "false");
    EXPECT_EQ(Call("CloseUnModalLoading"), "false");
    EXPECT_TRUE(host.isEnabled());
    EXPECT_EQ(Call("UnLoadingDlg"), "true");
    EXPECT_THAT(TakeEvents(), ElementsAre("resolved(false)", "resolved(true)"));
}

TEST_F(YarrinAlone, ARefusedLoadingBoxStillGivesTheHostWindowTheFocus) {
    QWidget other;
    other.setWindowTitle("Other");
    other.show();
    ASSERT_EQ(Call("ShowUnModalLoading", "Loading", false), "true");
    Call("InternationButtonName", "OK", "Cancel", "Other");
    QWidget* loading = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (loading = QApplication::activeWindow()) && loading != &other; }));
    for (const char* show : {"ShowUnModalLoading", "ShowLoadingDlg"}) {
        loading->activateWindow();
        ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == loading; }));
        Call(show, "Again", false);
        EXPECT_TRUE(RunUntil([&] { return QApplication::activeWindow() == &other; })) << show;
    }
    EXPECT_EQ(Call("CloseUnModalLoading"), "true");
}

class YarrinInHost : public testing::Test, public CHostSession {
protected:
    YarrinInHost() {
        Open(R"(<object id=box classid="progid:YARRIN.YarrinCtrl.1"></object>
                <object id=editor classid="progid:ULBREY.UlbreyCtrl.1" width=99 height=99></object>
                <script>
                    editor.SetPic("", editor.GetArea());
                    onmousedown = () => recordedEvents.push("page");
                </script>)");
        Record("box", {"OnOK", "OnCancle"});
    }
};

TEST_F(YarrinInHost, ModalBoxAnswersByResultAndEvent) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {2, "key Return", "true OnOK(F)"},
        {2, "key Tab key Return", "false OnOK(F)"},
        {2, "key Tab key space", "false OnCancle(F)"},
        {2, "mousemove 690 527 click 1", "false OnCancle(F)"},
        {1, "mousemove 640 527 click 1", "true OnOK(F)"},
        {1, "key Escape", "false OnCancle(F)"},
        {0, "key Escape", "false OnCancle(F)"},
    };
    for (const auto& [buttons, input, outcome] : cases) {
        const int call = Begin("box.Yarrin('four', 'Question', 202, true, " + std::to_string(buttons) +
                               ", 'F').then(answer => answer + ' ' + recordedEvents.splice(0))");
        EXPECT_EQ(WaitForFocus("Question"), QRect(515, 447, 250, 130));
        Xdotool(input);
        EXPECT_EQ(Finish(call), outcome) << input;
    }
}

TEST_F(YarrinInHost, HandlerMayCloseItsBoxAndRemoveTheControl) {
    Eval(
        "box.attachEvent('OnOK', () => { box.DestroyModeDlg(); box.ShowUnModalLoading('Wait', 0); box.remove() });"
        "box.Yarrin('text', 'Notice', 204, false, 1, 'F')");
    WaitForFocus("Notice");
    Key("Return");
    EXPECT_THAT(TakeEvents(1), ElementsAre("OnOK(F)"));
    WaitForFocus("Wendrel");
    Click(300, 20);
    EXPECT_THAT(TakeEvents(1), ElementsAre("page"));
}

TEST_F(YarrinInHost, WaitingBoxesShutOutTheOperatorUntilThePageClosesThem) {
    Record("editor", {"Click"});
    const std::pair<std::string, std::string> boxes[] = {
        {"box.Yarrin('text', 'Wait', 0, false, 0, 'F')", "box.DestroyModeDlg()"},
        {"box.ShowUnModalLoading('Wait', false)", "box.CloseUnModalLoading()"},
        {"box.ShowLoadingDlg('Wait', false).then(result => window.outcome = result)", "box.UnLoadingDlg()"},
    };
    for (const auto& [show, close] : boxes) {
        Eval("void " + show);
        WaitForFocus("Wait");
        Xdotool("key Escape key Return mousemove 300 20 click 1 mousemove 50 50 click 1 sleep 0.3");
        EXPECT_THAT(TakeEvents(), IsEmpty()) << show;
        EXPECT_TRUE(HasWindow("Wait")) << show;
        Eval(close);
        EXPECT_TRUE(Eventually([&] { return !HasWindow("Wait"); }));
        Click(50, 50);
        EXPECT_THAT(TakeEvents(2), ElementsAre("Click()", "Click()")) << close;
    }
    EXPECT_EQ(Eval("outcome"), "true");
}

TEST_F(YarrinInHost, KeyboardReturnsToTheControlThatHadIt) {
    Record("editor", {"Click"});
    Xdotool("mousemove 50 50 click 1 mousemove 300 300");
    TakeEvents(2);
    Eval("box.ShowUnModalLoading('Wait', false)");
    WaitForFocus("Wait");
    Eval("box.CloseUnModalLoading()");
    Eval("var active = false; editor.attachEvent('ScreenShieldEvent', () => active = true)");
    EXPECT_TRUE(Eventually([&] {
        Key("k");
        return Eval("active") == "true";
    }));
}

}  // namespace
