// What the default page tells an operator: alarms, the panes' strips, and the answers to what was just done.

#include <algorithm>
#include <functional>
#include <regex>

#include "platform/text/text.h"
#include "tests/end_to_end/operator.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// The strip's two background colours. IsText takes every other colour for writing, so they must
// match the painted ones exactly.
constexpr QRgb STRIP_COLOURS[] = {qRgb(226, 223, 216), qRgb(169, 208, 208)};
/// The strip begins with the pane's number, and ends with three pictures.
constexpr int LABEL_WIDTH = 19;
constexpr int PICTURES_WIDTH = 3 * 18;

bool IsBlack(QRgb pixel) {
    // Looks at the brightest channel, so the alarm's red (255, 0, 0) and silver (192, 192, 192)
    // are not black, while dark edges of black letters are.
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 0x80;
}

bool IsText(QRgb pixel) {
    return std::ranges::find(STRIP_COLOURS, pixel) == std::end(STRIP_COLOURS);
}

class Page : public Operator {
protected:
    void Alarm(int camera, const std::string& text) {
        m_platform.Send(sim::AlarmReport({.device = sim::CameraId(camera), .text = text}));
    }

    int AlarmRows() { return std::stoi(m_host.Eval("$('#alarm-list').children.length")); }

    /// The columns of the pane's strip between its number and its pictures that hold pixels passing `isText`,
    /// counted from the strip's left end.
    std::vector<int> TextColumns(const QImage& screen, int wid, const std::function<bool(QRgb)>& isText) {
        const QRect strip = Strip(wid);
        std::vector<int> columns;
        for (int x = LABEL_WIDTH; x < strip.width() - PICTURES_WIDTH; ++x) {
            // Three rows at the top and bottom are left out, so that the strip's border is not
            // taken for writing.
            for (int y = strip.top() + 3; y < strip.bottom() - 3; ++y) {
                // The colours compared with are opaque, so the alpha bits are set whatever the
                // screenshot has there.
                if (isText(screen.pixel(strip.left() + x, y) | 0xFF000000)) {
                    columns.push_back(x);
                    // One pixel is enough for a column. The columns therefore come out in rising
                    // order, and the callers may take front and back as the text's ends.
                    break;
                }
            }
        }
        return columns;
    }
    /// Whether the strip's own black letters are in its first field, where the alarm blinks in red and silver. The
    /// field is narrower than a quarter of the pane, and the second field's text is centred in the rest.
    bool HasFirstText(int wid) {
        const auto columns = TextColumns(m_host.Screenshot(), wid, IsBlack);
        return !columns.empty() && columns.front() < Strip(wid).width() / 4;
    }
    /// Whether the second field holds a text, and where it ends.
    std::optional<int> SecondTextEnd(int wid) {
        const auto columns = TextColumns(m_host.Screenshot(), wid, IsText);
        // Writing that ends in the left half belongs to the first field, which is narrower than a
        // quarter of the strip.
        if (columns.empty() || columns.back() < Strip(wid).width() / 2) return std::nullopt;
        return columns.back();
    }
    /// A centred text that is cut reaches the end of its field.
    bool HasWholeSecondText(int wid) {
        const auto end = SecondTextEnd(wid);
        // Two columns of slack: on a strip 300 wide the pictures begin at 246, and a text counts
        // as whole if its last column is below 244.
        return end && *end < Strip(wid).width() - PICTURES_WIDTH - 2;
    }

    void ShowGrid(int side) {
        // The button's position is also the grid's side, so the fourth button gives 16 panes.
        Click(Format("#grids button:nth-child(%d)", side));
        for (int wid = 1; wid <= side * side; ++wid) {
            // The void drops the promise, so the loop does not wait for each video. Only the last
            // pane is awaited, through the status line.
            m_host.Eval(Format("void Views.playLive('%s', %d)", sim::CameraId(wid).c_str(), wid));
        }
        AwaitStatus(Format("in pane %d", side * side));
    }
};

}  // namespace

TEST_F(Page, AlarmsBelongToTheirSessionAndLeaveTheStatusLineAlone) {
    // The middleware's log says when an alarm has reached the client.
    const auto settings = m_host.Root() / "middle/conf/RAVO.ini";
    // This has to be written before SitDown, which starts the client.
    PutFile(settings, std::regex_replace(FileContent(settings), std::regex("LogLM=\\d+"), "LogLM=7"));
    const auto alarmsReceived = [&] {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_host.Root() / "middle/logs")) {
            const std::string log = FileContent(entry.path());
            // Stepping on by one after each find counts every mention, over all the log files in
            // the folder.
            for (size_t at = 0; (at = log.find("ReportAlarmPacket", at)) != std::string::npos; ++at) ++count;
        }
        return count;
    };
    SitDown();
    m_host.Record("web", {"OnAlarmActionMessage"});
    Alarm(5, "first");
    m_host.TakeEvents(1);
    EXPECT_THAT(Text("#status-text"), StartsWith("Logged in"));
    EXPECT_EQ(Text("#alarm-list [data-field=text]"), "first");

    // One that comes while a call waits, just before the log-out, is handled once the session has ended.
    m_platform.SetFault(sim::GET_DEVICE_LIST, {.hold = true, .times = 1});
    // Begin returns while the script is still running. The call holds the page's script until the
    // answer comes, and the click on log-out follows in the same script, so no alarm can be
    // handled between the two.
    const int logout = m_host.Begin("web.GetDeviceListSync('', 3); $('#logout').click()");
    // The first request was the one at log-in, the second is the one being held.
    ASSERT_TRUE(Eventually([&] { return m_platform.Received(sim::GET_DEVICE_LIST).size() == 2; }));
    Alarm(6, "late");
    ASSERT_TRUE(Eventually([&] { return alarmsReceived() == 2; }));
    m_platform.ReleaseAnswers();
    m_host.Finish(logout);
    // The late alarm's event does reach the page, so the row count below shows that the page left
    // it out and not that it was still on its way.
    m_host.TakeEvents(1);
    EXPECT_EQ(Text("#status-text"), "Logged out.");
    EXPECT_EQ(AlarmRows(), 1) << "the late one is left out";

    Type("[name=password]", sim::PASSWORD);
    Click("#enter");
    AwaitStatus("Logged in");
    EXPECT_EQ(AlarmRows(), 0);
}

TEST_F(Page, AlarmsComeWithTheirOwnTimeWhileADialogIsOpen) {
    SitDown();
    DoubleClick(InTree(1));
    AwaitStatus("in pane 1");
    // With a recording running, the log-out asks for confirmation, which gives the third dialog
    // its reason to open.
    Click("#record");
    AwaitStatus("Recording");
    const std::pair<const char*, const char*> dialogs[] = {
        {"#open-file", "Open"},
        {"#folder", "Folder for snapshots, recordings and downloads"},
        {"#logout", "Please confirm"},
    };
    for (const auto& [button, title] : dialogs) {
        Click(button);
        m_host.WaitForFocus(title);
        // The time is read on both sides of the alarm, because the clock may move on in between:
        // 12:00:59 before and 12:01:00 after are both right.
        const std::string before = m_host.Eval("timeText(new Date())");
        Alarm(2, title);
        const std::string after = m_host.Eval("timeText(new Date())");
        Await(Format("$('#alarm-list li:first-child [data-field=text]')?.textContent == '%s'", title));
        EXPECT_TRUE(m_host.HasWindow(title)) << title;
        EXPECT_THAT(Text("#alarm-list li:first-child time"), testing::AnyOf(before, after)) << title;
        // Escape cancels, so no file or folder is chosen and the session goes on for the next
        // round.
        Answer(title, "Escape");
    }
    EXPECT_EQ(AlarmRows(), 3);
    EXPECT_EQ(m_host.Eval("Views.selected().isRecording"), "true") << "the log-out was called off";
}

TEST_F(Page, KeepsTheNewestAlarmsAndHoldsStillUnderThePointer) {
    SitDown();
    m_host.Record("web", {"OnAlarmActionMessage"});
    for (int number = 1; number <= 205; ++number) {
        Alarm(1 + number % 6, Format("alarm %d", number));
        // Taking the events in batches lets the page catch up with the alarms. Ten batches cover
        // 200, and the last five are taken after the loop.
        if (number % 20 == 0) m_host.TakeEvents(20);
    }
    m_host.TakeEvents(5);
    EXPECT_EQ(AlarmRows(), 200);
    EXPECT_EQ(Text("#alarm-list li:first-child [data-field=text]"), "alarm 205");
    // With 205 sent and 200 kept, numbers 1 to 5 have dropped out.
    EXPECT_EQ(Text("#alarm-list li:last-child [data-field=text]"), "alarm 6");

    const QRect list = Place("#alarm-list");
    m_host.Xdotool(Format("mousemove %d %d", list.center().x(), list.center().y()));
    Await("$('#alarm-list').matches(':hover')");
    Alarm(2, "while pointing");
    m_host.TakeEvents(1);
    EXPECT_EQ(Text("#alarm-list li:first-child [data-field=text]"), "alarm 205");
    // The alarm is counted at once, although the list under the pointer stays as it was.
    EXPECT_EQ(Text("#alarm-count"), "201");
    // Leaving the list lets the waiting alarm in at the top, and the oldest goes, so there are 200
    // rows again.
    m_host.Xdotool("mousemove 5 5");
    Await("$('#alarm-list li:first-child').textContent.includes('while pointing')");
    EXPECT_EQ(AlarmRows(), 200);
}

TEST_F(Page, StripsTellLiveFromRecordingsAndKeepTheNameBesideTheAlarm) {
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    // One recording of a minute, an hour back, whose span is also its only section.
    const sim::Span span{sim::TimeText(anHourAgo), sim::TimeText(anHourAgo + 60)};
    m_platform.Edit([&](sim::State& state) { state.recordings = {{sim::CameraId(2), span, {span}}}; });
    SitDown();
    // In four panes the first field names the kind of video, but the blinking alarm is written there alone.
    m_host.Eval(Format("Views.playLive('%s', 1)", sim::CameraId(1).c_str()));
    AwaitStatus("in pane 1");
    ASSERT_TRUE(Eventually([&] { return HasFirstText(1); }));
    Alarm(1, "door forced");
    // HasFirstText sees black writing only, so the blinking red and silver do not count, and it
    // turns false once the kind of video has made way.
    EXPECT_TRUE(Eventually([&] { return !HasFirstText(1); })) << "the alarm blinks over an empty field";
    EXPECT_TRUE(HasWholeSecondText(1)) << "the alarmed pane's name";

    ShowGrid(4);
    // With every pane busy, the selected one's video gives way, and the status line says whose.
    m_host.Eval("Views.select(2); Devices.choose('" + sim::CameraId(2) + "')");
    Click("#search");
    Click("#results .play");
    AwaitStatus("Playing 02 Car Park in pane 2, in place of 02 Car Park (Live).");
    EXPECT_EQ(m_host.Eval("Views.selected().kind"), "platform");
    EXPECT_TRUE(Eventually([&] { return HasFirstText(2) && SecondTextEnd(2); }))
        << "a recording's strip names it after its kind";
}

TEST_F(Page, NamesShowWholeInEveryGridWhosePanesHaveRoom) {
    // Names for which 36 panes on this screen have room.
    m_platform.Edit([](sim::State& state) {
        constexpr const char* NAMES[] = {"广场 Plaza", "Car Park", "北街 North"};
        int number = 0;
        for (auto& node : state.nodes) {
            if (node.type != sim::NodeType::Camera) continue;
            ++number;
            // The number leads and the name goes round by its remainder: camera 1 is "01 Car
            // Park", camera 2 "02 北街 North" and camera 3 "03 广场 Plaza". Nodes that are not cameras
            // are passed over and not counted.
            node.name = Format("%02d %s", number, NAMES[number % 3]);
        }
    });
    SitDown();
    for (const int side : {4, 6}) {
        ShowGrid(side);
        Click("#full-screen");
        Await("panes.IsFullScreen()");
        // The last pane was filled last, so once its name is there the others can be judged.
        ASSERT_TRUE(Eventually([&] { return SecondTextEnd(side * side).has_value(); }));
        std::vector<int> cut;
        for (int wid = 1; wid <= side * side; ++wid) {
            // The panes are collected instead of checked one by one, so that a failure names all
            // of them.
            if (!HasWholeSecondText(wid)) cut.push_back(wid);
        }
        EXPECT_THAT(cut, testing::IsEmpty()) << "in " << side * side << " panes";
        m_host.Screenshot().save(Format("names_in_%d_panes.png", side * side).c_str());
        // The full-screen panes cover the page's buttons, and the next round needs those to change
        // the grid.
        m_host.Key("Escape");
        Await("!panes.IsFullScreen()");
    }
}

TEST_F(Page, TheChosenCameraFollowsTheSelectedPaneThroughAChangeOfGrid) {
    SitDown();
    for (int wid = 1; wid <= 4; ++wid) {
        m_host.Eval(Format("void Views.playLive('%s', %d)", sim::CameraId(wid).c_str(), wid));
    }
    AwaitStatus("in pane 4");
    Click(Pane(4).center());
    Await("Devices.chosen() == '" + sim::CameraId(4) + "'");
    // The first button leaves a single pane. Pane 4, which was selected, is gone, and the
    // selection has to pass to pane 1 with everything that follows it.
    Click("#grids button:nth-child(1)");
    Await("panes.GetSelectedWndId() == 1");
    EXPECT_EQ(Text("#pane-title"), "01 大门 Main Gate");
    EXPECT_EQ(Text("#chosen-camera"), "01 大门 Main Gate") << "which the recordings are searched for";
    // The highlight is read before InTree is called, because InTree selects the camera itself and
    // would hide a tree that had not followed.
    std::optional<QPoint> highlighted;
    ASSERT_TRUE(Eventually([&] { return (highlighted = TreeSelection()).has_value(); }));
    // InTree answers with a point 20 to the right and 6 below the highlight's corner, so the same
    // offset is added here.
    EXPECT_EQ(InTree(1), *highlighted + QPoint(20, 6)) << "the tree's selection";
}

TEST_F(Page, SaysWhereARecordingIsWhateverItsCamerasName) {
    // Longer than the middleware keeps of a camera's name.
    m_platform.Edit([](sim::State& state) {
        for (auto& node : state.nodes) {
            if (node.id == sim::CameraId(1)) node.name = "01 大门 Main Gate, seen from the north side";
        }
    });
    SitDown();
    DoubleClick(InTree(1));
    AwaitStatus("in pane 1");
    const auto namedFolder = [&] {
        const std::string status = Text("#status-text");
        // Takes what follows the last space of the status line, which works as long as the path
        // has no space in it. The spaces of the camera's long name must therefore not turn up in
        // the folder.
        return std::filesystem::path(status.substr(status.rfind(' ') + 1));
    };
    Click("#record");
    AwaitStatus("Recording");
    EXPECT_TRUE(std::filesystem::is_directory(namedFolder())) << Text("#status-text");
    const uint32_t first = m_platform.Streams().at(0).pictures;
    // Waits for more than two seconds' worth of new pictures, so that the recording has something
    // to hold when it is stopped.
    ASSERT_TRUE(Eventually([&] { return m_platform.Streams().at(0).pictures > first + 2 * sim::FRAME_RATE; }));
    Click("#record");
    AwaitStatus("Stopped recording");
    ASSERT_THAT(Saved(".tq8"), testing::SizeIs(1));
    // The folder is read again from the message about stopping. The slash keeps a folder whose
    // name merely begins the same from passing.
    EXPECT_THAT(Saved(".tq8")[0].string(), StartsWith(namedFolder().string() + "/")) << Text("#status-text");
}

TEST_F(Page, TheNextSessionFindsAndSearchesAfresh) {
    SitDown();
    Type("[name=words]", "Gate");
    m_host.Key("Return");
    // Both the search words and the source are moved away from what a new session starts with;
    // otherwise the checks at the end would prove nothing.
    Click("#sources [value=device]");
    Click("#logout");
    AwaitStatus("Logged out.");
    Type("[name=password]", sim::PASSWORD);
    Click("#enter");
    AwaitStatus("Logged in");
    EXPECT_EQ(m_host.Eval("$('[name=words]').value"), "");
    EXPECT_EQ(m_host.Eval("$('#sources [aria-pressed=true]').value"), "platform");
}

TEST_F(Page, SaysWhyThereIsNoSoundWithoutAnOutputWhicheverDecoderPlays) {
    // Set before SitDown, as the client gets its environment when it starts.
    m_host.environment = {"SDL_AUDIODRIVER=none"};
    // Gorsk's answer is 0 whether or not it can play.
    m_platform.Edit([](sim::State& state) { state.cameras[7].video.encoder = sim::Encoder::Ketrel; });
    SitDown();
    for (const int camera : {7, 1}) {
        DoubleClick(InTree(camera));
        // The camera names begin with two digits, so 7 is looked for as 07; this holds for numbers
        // below ten.
        AwaitStatus(Format("Playing 0%d", camera));
        Click("#sound");
        Answer("Error", "Return");
        EXPECT_THAT(Text("#status-text"), HasSubstr("No sound output could be opened.")) << camera;
        // The button must not stay pressed after the error, since nothing can be heard.
        EXPECT_EQ(m_host.Eval("$('#sound').ariaPressed"), "false") << camera;
    }
}

TEST_F(Page, AnAlarmBringsItsPaneOutFromBehindAMaximisedOne) {
    SitDown();
    for (int wid = 1; wid <= 3; ++wid) {
        m_host.Eval(Format("Views.playLive('%s', %d)", sim::CameraId(wid).c_str(), wid));
    }
    AwaitStatus("in pane 3");
    // Maximising pane 1 hides pane 3, whose video goes on behind it.
    DoubleClick(Pane(1).center());
    Await("panes.IsMaxScreen()");
    m_host.Record("web", {"OnAlarmActionMessage"});
    Alarm(3, "door forced");
    m_host.TakeEvents(1);
    Click("#alarm-list button");
    // Both must hold together: the panes are back in their grid, and the alarmed one is the
    // selected one.
    Await("!panes.IsMaxScreen() && panes.GetSelectedWndId() == 3");
    EXPECT_TRUE(Moves(Pane(3), 3));
}
