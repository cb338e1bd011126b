/*
 * Runs the host program on small pages written inside the tests and checks how it joins web
 * elements to native controls. The fixture puts two control libraries in the session's folder, and
 * the pages make controls from them through object elements. The tests then act from both sides,
 * with scripts in the page and with real mouse and key input, and read back results, pixels,
 * recorded events, console lines and the exit status. Begin and Finish split a script call in two,
 * so that a test can act while the call is still waiting.
 */
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <QRect>

#include "tests/support/windows/host_session.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// What a probe paints until told otherwise; WHITE is the bare page around it.
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t WHITE = 0xFFFFFF;

// Each probe covers 200 by 100 pixels from y = 50. A click at page point (30, 70) on one with left
// 0 therefore reaches it as (30, 20), and one with left 300 ends at x = 499.
std::string Probe(const std::string& id, int left) {
    return "<object id=" + id + " classid='progid:PROBE.ProbeCtrl.1' width=200 height=100 " +
           "style='position:absolute;top:50px;left:" + std::to_string(left) + "px'></object>";
}

const std::string WAITER = "<object id=waiter classid='progid:Waiter.WaiterCtrl'></object>";

class Host : public testing::Test, public CHostSession {
protected:
    // The libraries must be in place before a test starts the host. Creating the folder again on
    // the second pass does nothing.
    Host() {
        for (const char* name : {"libprobe.so", "libwaiter.so"}) {
            fs::create_directories(Root() / "controls");
            fs::copy(fs::path(PROBE_FOLDER) / name, Root() / "controls");
        }
    }

    // Polls, because painting comes some time after its cause. A check for a colour that was
    // already there passes at once, so the tests look first for a pixel that has to change.
    bool Shows(int x, int y, uint32_t colour) {
        return Eventually([&] { return Pixel(x, y) == colour; });
    }

    /// Types until it arrives: the keyboard changes windows a moment after its cause.
    bool KeysReach(const std::string& receiver) {
        // Each try clears typedInto, presses a key and gives the page 100 ms to handle it. The
        // page must have handlers that write the receiver's name there; a key that reaches none of
        // them leaves it empty.
        return Eventually([&] {
            Eval("typedInto = ''");
            Key("k");
            return Eval("new Promise(done => setTimeout(() => done(typedInto), 100))") == receiver;
        });
    }
};

TEST_F(Host, ConvertsArgumentsAndResults) {
    Open(Probe("a", 0) + WAITER + "<script>console.log(a.Size(), innerWidth, '中文'); console.log('')</script>");
    EXPECT_THAT(Console(), ElementsAre("200,100 1024 中文", ""));

    // All cases run in one page. The first Convert argument wraps to a signed 32-bit number, so
    // 0xFFFFFFFF gives -1, and 2.6 rounds to 3, while 40000 is refused for the second. The long
    // string has 7 UTF-16 units, among them a NUL and a surrogate pair, repeated 300000 times: a
    // copy that stopped at the NUL would fail.
    const std::pair<const char*, const char*> cases[] = {
        {"[a.Echo(null), a.Echo(undefined), a.Echo(''), a.Echo(12), a.Echo(' \"\\r\\n')]",
         R"([null,null,"","12"," \"\r\n"])"},
        {"a.Convert(0xFFFFFFFF, '-7', 2, 5.5, null)", R"([-1,-7,true,5.5,""])"},
        {"a.Convert(2.6, true, 0, '1e2', '慮')", R"([3,1,false,100,"慮"])"},
        {"a.Freeze(false)", "undefined"},
        {"var big = 'x 😀\\0慮\\\\'.repeat(300000); a.Echo(big) === big", "true"},
        {"a.Echo('\\ud800').length", "1"},
        {"a.Later(7)", "7"},
        {"a.AboutBox(1)", "threw Error: AboutBox: takes 0 argument(s), not 1"},
        {"a instanceof HTMLElement && a.tagName", "OBJECT"},
        {"a.Nothing()", "threw TypeError: a.Nothing is not a function"},
        {"a.Echo()", "threw Error: Echo: takes 1 argument(s), not 0"},
        {"a.Raise('seven')", "threw Error: Raise: an argument is not a number"},
        {"a.Raise(null)", "threw Error: Raise: an argument is not a number"},
        {"a.Convert(0, 40000, 0, 0, '')", "threw Error: Convert: an argument is out of range"},
        {"a.Echo({})", "threw TypeError: an argument is not a finite number, a boolean, a string or null"},
        {"a.attachEvent('Nothing', () => {})", "threw Error: Nothing: no such event"},
        {"waiter.Fail()", "threw Error: Fail: out of luck"},
    };
    // Eval gives an exception back as text that begins with "threw", so failures and results go
    // through the same comparison.
    for (const auto& [script, result] : cases) EXPECT_EQ(Eval(script), result) << script;
}

TEST_F(Host, HandlesEventsBeforeTheirCauseGoesOn) {
    Open(Probe("a", 0));
    // Handlers run inside Raise: note gets 1, raises 2 and gets that too before "returned" is
    // pushed. The handler that throws is attached first, to show that it does not keep note from
    // running. The 3 comes after detachEvent and is not seen.
    EXPECT_EQ(Eval(R"(
        var seen = [], note = number => { seen.push(number); if (number == 1) a.Raise(2); };
        a.attachEvent("Raised", () => { throw new Error("a faulty handler"); });
        a.attachEvent("Raised", note);
        a.Raise(1);
        seen.push("returned");
        a.detachEvent("Raised", note);
        a.Raise(3);
        seen)"),
              R"([1,2,"returned"])");
    EXPECT_THAT(Errors(), HasSubstr("a faulty handler"));

    Record("a", {"Noted"});
    // The handler calls back into the control that is raising the event, which must in turn raise
    // Noted.
    Eval("a.attachEvent('Pressed', (x, y) => a.SetNote(x + '/' + y))");
    Click(30, 70);
    EXPECT_THAT(TakeEvents(1), ElementsAre("Noted(30/20)"));
}

TEST_F(Host, PostedEventsKeepTheirOrderAndStayOutOfRunningScripts) {
    Open(Probe("a", 0) + WAITER);
    // Counting starts before the handler is attached, yet none of the 500 events may be lost. The
    // path "/" exists, so each wait ends at once; the loop only gives posted events 50 chances to
    // slip into the running script, and the length of 0 shows that none did.
    EXPECT_EQ(Eval(R"(
        var counted = [];
        waiter.Count(500);
        waiter.attachEvent("Counted", number => counted.push(Number(a.Echo(number))));
        for (let i = 0; i < 50; ++i) a.Raise(i), waiter.WaitForFile("/");
        counted.length)"),
              "0");
    ASSERT_TRUE(Becomes("counted.length == 500"));
    EXPECT_EQ(Eval("counted.every((number, index) => number == index + 1)"), "true");
}

TEST_F(Host, StampsAnEventWithTheTimeThatItsCauseCame) {
    Open(WAITER);
    const fs::path posted = Root() / "posted", go = Root() / "go";
    // The script tells through one file that the event is posted, then blocks until the other file
    // appears. The event thus has a cause well before its handler can run.
    const int call = Begin(
        "var times = []; waiter.attachEvent('Counted', () => times.push(+wendrel.eventTime(), "
        "Date.now())); waiter.CountAndTell(1, '" +
        posted.string() + "'); waiter.WaitForFile('" + go.string() + "'); [times.length, " + "wendrel.eventTime()]");
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    ASSERT_TRUE(Eventually([&] { return fs::exists(posted); }));
    const int64_t seen = now();
    // Spins until the millisecond changes, so that going is strictly later than seen. With seen at
    // 1000 and going at 1001, a stamp taken at delivery would be at least 1001 and fail the check
    // against 1000.
    while (now() == seen) {
    }
    const int64_t going = now();
    PutFile(go, "");
    // No handler ran during the script, and outside a handler there is no event time.
    EXPECT_EQ(Finish(call), "[0,null]");
    ASSERT_TRUE(Becomes("times.length == 2"));
    EXPECT_EQ(Eval("times[0] <= " + std::to_string(seen) + " && times[1] >= " + std::to_string(going)), "true")
        << Eval("times");
}

TEST_F(Host, EventsGoOnWhileAMethodWaitsInAModalBox) {
    Open(Probe("a", 0) + WAITER);
    EXPECT_EQ(Eval("var counted = 0, answered = ''; waiter.attachEvent('Counted', () => ++counted); "
                   "a.AboutBox().then(value => answered = String(value)) instanceof Promise"),
              "true");
    WaitForWindow("About Probe Control");
    Eval("waiter.Count(3)");
    EXPECT_TRUE(Becomes("counted == 3"));
    EXPECT_TRUE(HasWindow("About Probe Control"));
    EXPECT_EQ(Eval("answered"), "");
    // Return is pressed again on each try, since a key sent before the box has the focus would be
    // lost.
    EXPECT_TRUE(Eventually([&] {
        Key("Return");
        return !HasWindow("About Probe Control");
    }));
    EXPECT_TRUE(Becomes("answered == 'undefined'"));
}

TEST_F(Host, PaintsAndHoldsInputWhileACallWaits) {
    Open(Probe("a", 0) + WAITER);
    Record("a", {"Pressed"});
    const int call = Begin("a.ColourLater(0x0000FF, 300); [waiter.WaitForFile('" + (Root() / "go").string() +
                           "'), recordedEvents.length]");
    EXPECT_TRUE(Shows(10, 60, 0x0000FF));
    // The script cannot go on until the file is written, so this click surely falls within the
    // wait. It must be held back, not dropped: zero events during the call, one after it.
    Click(10, 60);
    PutFile(Root() / "go", "");
    EXPECT_EQ(Finish(call), "[true,0]");
    EXPECT_THAT(TakeEvents(1), ElementsAre("Pressed(10,10)"));
}

TEST_F(Host, ControlFollowsItsElement) {
    Open("<div id=box style='position:absolute;left:100px;top:100px;width:300px;height:120px;overflow:hidden'>" +
         Probe("a", 0) + "<div style='height:999px'></div></div>");
    // The box covers y 100 to 219 and the probe starts at 150, so the probe's lower 30 rows are
    // cut off and (299, 219) is its last visible corner.
    EXPECT_TRUE(Shows(299, 219, RED));
    EXPECT_TRUE(Shows(299, 220, WHITE)) << "clipped by the box";
    EXPECT_EQ(Eval("wendrel.screenOrigin(a)"), R"({"x":100,"y":150})");

    Eval("box.scrollTop = 80");
    // Scrolling by 80 moves the probe's top from 150 to 70. It shows from the box's edge at 100
    // down to 169, and a click at y = 100 is row 30 of the control.
    EXPECT_TRUE(Shows(100, 100, RED) && Shows(100, 99, WHITE) && Shows(100, 170, WHITE));
    Record("a", {"Pressed"});
    Click(105, 100);
    EXPECT_THAT(TakeEvents(1), ElementsAre("Pressed(5,30)"));

    Eval("box.hidden = true");
    EXPECT_TRUE(Shows(100, 100, WHITE));
    // An invisible control still follows its element's size. A frozen one keeps the old size until
    // it is released, then takes the new one.
    EXPECT_EQ(Eval("box.hidden = false; box.style.visibility = 'hidden'; a.width = 50; a.Size()"), "[50,100]");
    EXPECT_EQ(Eval("a.Freeze(true); a.width = 70; a.Size()"), "[50,100]");
    EXPECT_EQ(Eval("a.Freeze(false); a.Size()"), "[70,100]");
    Eval("box.style.visibility = 'visible'; box.style.left = '500px'");
    EXPECT_TRUE(Shows(569, 160, RED) && Shows(570, 160, WHITE));
}

TEST_F(Host, ControlLivesAsLongAsItsElementAndPage) {
    Open(Probe("a", 0) + Probe("b", 300) + WAITER + "<object classid='progid:No.SuchCtrl'></object>");
    EXPECT_THAT(Errors(), HasSubstr("no control has the ProgID No.SuchCtrl"));
    // Alive counts the living probes, so attaching the clone to the document makes a third and
    // removing it brings the count back to two.
    EXPECT_EQ(Eval("var c = b.cloneNode(); c.id = ''; document.body.append(c); c.Alive()"), "3");
    EXPECT_EQ(Eval("var size = c.Size; c.remove(); a.Alive()"), "2");
    // Attached again, the element gets a new control, and a ProgID that nobody has ends it. The
    // method kept in size belongs to the first control and must refuse to run.
    EXPECT_EQ(Eval("document.body.append(c); c.Size(); c.setAttribute('classid', 'progid:No.Ctrl'); a.Alive()"), "2");
    EXPECT_EQ(Eval("size()"), "threw Error: Size: the control is gone");

    Record("b", {"Noted"});
    // Removes the control in the middle of its own event and calls into the library straight away.
    Eval("b.attachEvent('Pressed', function() { this.remove(); a.Alive(); })");
    Click(310, 60);
    EXPECT_TRUE(Becomes("a.Alive() == 1"));
    EXPECT_TRUE(Shows(310, 60, WHITE));
    EXPECT_THAT(TakeEvents(), IsEmpty());

    // Reloads while many events are still under way. The variable goes with the old page, so its
    // absence shows that the count comes from the new one.
    Eval("var old = true; waiter.Count(100000); setTimeout(() => location.reload(), 50)");
    EXPECT_TRUE(Becomes("!window.old && a.Alive() == 2"));
    Begin("waiter.Count(100000); waiter.attachEvent('Counted', () => wendrel.exit(7))");
    EXPECT_EQ(WaitForExit(), 7);
    // One line for the waiter of each page: the first ended by the reload, the second by the exit.
    EXPECT_THAT(Console(), ElementsAre("waiter destroyed", "waiter destroyed"));
}

TEST_F(Host, DragMayEndInAnotherControl) {
    Open(Probe("a", 0) + Probe("b", 300));
    Record("a", {"Released"});
    Record("b", {"Pressed", "Released"});
    // The control where the button went down gets the release in its own coordinates, even at x =
    // 320, beyond its width. The other gets it too, but no Pressed.
    Xdotool("mousemove 10 60 mousedown 1 mousemove 320 70 mouseup 1");
    EXPECT_THAT(TakeEvents(2), ElementsAre("Released(320,20)", "Released(20,20)"));
}

// The parameter says whether a window manager runs, as focus changes hands differently without
// one.
class HostFocus : public Host, public testing::WithParamInterface<bool> {};

TEST_P(HostFocus, KeyboardFollowsClicksAndSurvivesModalBoxes) {
    std::optional<CChildProcess> manager;
    if (GetParam()) {
        const fs::path ready = Root() / "manager-ready";
        // The startup command creates the file once the manager is up, so the host's window does
        // not open before that.
        manager.emplace(std::vector<std::string>{"openbox", "--startup", "touch " + ready.string()},
                        std::vector{"DISPLAY=" + DisplayName(), "HOME=" + Root().string()}, "/dev/null", "/dev/null");
        ASSERT_TRUE(Eventually([&] { return exists(ready); }));
    }
    Open("<input id=field autofocus onkeydown='typedInto = id'>" + Probe("a", 0) + Probe("b", 300) +
         "<script>for (const each of [a, b]) each.attachEvent('Key', () => typedInto = each.id)</script>");
    // A manager may place the window anywhere, so clicks are offset by its corner. The page must
    // have learnt its position before they are sent.
    const QPoint origin = WaitForWindow("Wendrel").topLeft();
    const auto click = [&](int x, int y) { Click(origin.x() + x, origin.y() + y); };
    EXPECT_TRUE(Becomes("wendrel.screenOrigin(b).x == " + std::to_string(origin.x() + 300)));

    EXPECT_TRUE(KeysReach("field"));
    click(10, 60);
    EXPECT_TRUE(KeysReach("a"));
    click(310, 60);
    EXPECT_TRUE(KeysReach("b"));

    const int call = Begin("a.AboutBox().then(() => 'closed')");
    WaitForWindow("About Probe Control");
    EXPECT_TRUE(Eventually([&] {
        Key("Return");
        return !HasWindow("About Probe Control");
    }));
    EXPECT_EQ(Finish(call), "closed");
    // The keyboard goes back to the control that had it, not to the one that opened the box.
    EXPECT_TRUE(KeysReach("b"));

    click(10, 10);
    Xdotool("mousemove_relative 0 60");
    EXPECT_TRUE(KeysReach("field")) << "although the pointer is over a control";
    Eval("a.Focus()");
    EXPECT_TRUE(KeysReach("a"));
    Eval("field.focus()");
    EXPECT_TRUE(KeysReach("field"));
}

INSTANTIATE_TEST_SUITE_P(, HostFocus, testing::Bool(),
                         [](const auto& each) { return each.param ? "WithWindowManager" : "Alone"; });

TEST_F(Host, KeepsControlsFromOtherFramesAndPages) {
    // Its script would log a line if the page were ever loaded; the empty console at the end shows
    // that it was not.
    PutFile(Root() / "elsewhere.html", "<script>console.log('left')</script>");
    PutFile(Root() / "page/frame.html", Probe("inner", 0) + R"(<script>
        let reach = "reached";
        try { parent.a.Alive(); } catch { reach = "refused"; }
        parent.postMessage([typeof inner.Alive, typeof wendrel, reach], "*");
    </script>)");
    Open(Probe("a", 0) + "<script>onmessage = event => window.report = event.data</script>" +
         "<iframe sandbox=allow-scripts src=frame.html></iframe><iframe src=../elsewhere.html></iframe>");
    ASSERT_TRUE(Becomes("window.report"));
    EXPECT_EQ(Eval("report"), R"(["undefined","undefined","refused"])");

    for (const std::string target : {"../away.html", "http://127.0.0.1:1/away", "about:blank"}) {
        Eval("location = '" + target + "'");
        // The first two characters are cut off because the error holds the resolved address:
        // "../away.html" is searched for as "/away.html".
        EXPECT_TRUE(Eventually([&] { return Errors().find(target.substr(2)) != std::string::npos; })) << Errors();
        EXPECT_EQ(Eval("a.Alive()"), "1");
    }
    EXPECT_THAT(Console(), IsEmpty());
}

TEST_F(Host, EndsWithAMessageWhenItCannotRun) {
    PutFile(Root() / "controls/libyarrin.so", "damaged");
    PutFile(Root() / "data.bin", std::string(100, '\0'));
    PutFile(Root() / "box.html", "<object classid='progid:YARRIN.YarrinCtrl.1'></object>");
    const std::tuple<std::vector<std::string>, int, const char*> cases[] = {
        {{"--size", "big"}, 2, "usage: wendrel"},
        {{"--page", "/no/such.html"}, 1, "cannot load the page /no/such.html"},
        {{"--page", "http://127.0.0.1:2/"}, 1, "cannot load the page http://127.0.0.1:2/"},
        {{"--page", Root() / "data.bin"}, 1, "not a web page"},
        {{"--page", Root() / "box.html"}, 1, "libyarrin.so"},
    };
    // Start is used instead of Open, as the host ends by itself in each case. Wrong usage gives
    // status 2, a page or control that cannot be loaded gives 1.
    for (const auto& [arguments, status, message] : cases) {
        Start(arguments);
        EXPECT_EQ(WaitForExit(), status) << arguments[1];
        EXPECT_THAT(Errors(), HasSubstr(message));
    }
}

TEST_F(Host, MakesAPrivateRuntimeFolderWhenNoneIsNamed) {
    const fs::path temporary = Root() / "tmp";
    fs::create_directories(temporary);
    // Must be set before Open, which starts the host. The empty value counts as no folder named.
    environment = {"XDG_RUNTIME_DIR=", "TMPDIR=" + temporary.string()};
    Open("<p>quiet</p>");
    EXPECT_THAT(Errors(), testing::Not(HasSubstr("XDG_RUNTIME_DIR")));
    const fs::path folder = temporary / ("wendrel-runtime-" + std::to_string(getuid()));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
}

TEST_F(Host, SignalEndsTheControlsInOrderEvenBehindAModalBox) {
    Open(Probe("a", 0) + WAITER);
    Begin("a.AboutBox()");
    WaitForWindow("About Probe Control");
    // An unhandled signal would end the process without status 0 and without the waiter's last
    // line.
    kill(ProcessId(), SIGTERM);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_THAT(Console(), testing::Contains("waiter destroyed"));
}

}  // namespace
