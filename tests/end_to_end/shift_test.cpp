// An operator's work at the default page, with real input.

#include "platform/text/text.h"
#include "simulator/remote_decoder.h"
#include "tests/end_to_end/operator.h"
#include "tests/support/wall_settings.h"

using namespace std::chrono_literals;
using testing::Contains;
using testing::Field;
using testing::HasSubstr;
using testing::SizeIs;

namespace {

// Download compares with a strict greater-than, so a file that holds a header and nothing after it
// fails.
constexpr size_t RECORD_HEADER_SIZE = 53067;

class Shift : public Operator {
protected:
    // Differs from cameras 5 and 7, which the later steps use, so a picture that lands in the
    // wrong pane is told apart by its mark.
    static constexpr int CAMERA = 2;

    // Takes a new snapshot at each call, so two calls compare two moments. Steer's comesToRest
    // relies on this.
    sim::Pose Pose() const { return m_platform.Snapshot().cameras.at(CAMERA).ptz.Now(); }

    void Steer() {
        const auto comesToRest = [&] { return Eventually([&] { return Pose() == Pose(); }); };
        HoldUntil(Place("[data-move=right]").center(), [&] { return Pose().pan > 0.05; });
        EXPECT_TRUE(comesToRest());
        const QRect pane = Pane(1);
        // Steers through the picture itself: the point is 10 pixels below the top edge of the
        // pane, at half its width, and holding there must tilt the camera.
        HoldUntil({pane.center().x(), pane.top() + 10}, [&] { return Pose().tilt > 0.05; });
        EXPECT_TRUE(comesToRest());
        // While no mark can be read, a default one stands in, so the polling goes on instead of
        // throwing.
        EXPECT_TRUE(Eventually([&] { return MarkIn(pane).value_or(sim::Mark{}).steered; }));
    }

    void TakeSnapshot() {
        Click("#snapshot");
        AwaitStatus("Snapshot saved");
        const QImage picture(Saved(".bmp").at(0).c_str());
        const auto green = [&](int x, int y) { return qGreen(picture.pixel(x, y)); };
        EXPECT_EQ(sim::ReadMark(picture.width(), picture.height(), green).value().camera, CAMERA);
    }

    void Record() {
        Click("#record");
        AwaitStatus("Recording");
        // The live stream was already running, so its count is kept and only the pictures that
        // come after the status count: more than five seconds' worth.
        const uint32_t first = m_platform.Streams().at(0).pictures;
        ASSERT_TRUE(Eventually([&] { return m_platform.Streams().at(0).pictures > first + 5 * sim::FRAME_RATE; }));
        Click("#record");
        AwaitStatus("Stopped recording");
        // ASSERT leaves only this method when it fails, not the test that called it. It guards the
        // index in the next check.
        ASSERT_THAT(Saved(".tq8"), SizeIs(1));
        // The folder that the recording's own folder is in.
        EXPECT_THAT(Text("#status-text"),
                    testing::EndsWith(" See " + Saved(".tq8")[0].parent_path().parent_path().string()));
    }

    // Expects the new pane to have the number wid. The rename also takes the recording out of what
    // Saved finds, which lets Download expect exactly one file again.
    void PlayFile(const std::filesystem::path& file, int wid) {
        // Under a name that can be typed on any keyboard.
        std::filesystem::rename(file, m_host.Root() / "played.tq8");
        Click("#open-file");
        // The typed keys go to whichever window has the focus, so typing earlier would lose the
        // path.
        m_host.WaitForFocus("Open");
        m_host.Xdotool("type '" + (m_host.Root() / "played.tq8").string() + "'");
        m_host.Key("Return");
        Await(Format("Views.selected()?.kind == 'file' && Views.selected().wid == %d", wid));
        EXPECT_TRUE(Moves(Pane(wid), CAMERA));
    }

    void PlayFromThePlatform() {
        Click("#search");
        Click("#results .play");
        AwaitStatus("in pane 3");
        EXPECT_TRUE(Moves(Pane(3), CAMERA));
        Click("#position");
        // The recording set up by the test lasts 60 seconds and a click on the bar lands at its
        // middle, so the seek must be 30, give or take one. A position beyond 31 shows that
        // playback went on from there.
        Await("Views.selected().position > 31");
        EXPECT_THAT(m_platform.Streams().back().commands,
                    Contains(testing::FieldsAre(sim::SEEK, testing::AllOf(testing::Ge(29u), testing::Le(31u)))));
    }

    void Download() {
        Click("#results .download");
        Await("$('#downloads .done progress')?.value == 100");
        ASSERT_THAT(Saved(".tq8"), SizeIs(1));
        EXPECT_GT(std::filesystem::file_size(Saved(".tq8")[0]), RECORD_HEADER_SIZE);
    }

    void AttendToAnAlarm() {
        // The text holds markup and an ampersand on purpose. Inserted as HTML, the tags would
        // vanish from what Text reads and the comparison would fail.
        m_platform.Send(sim::AlarmReport({.device = sim::CameraId(7), .text = "<b>门禁</b> & forced"}));
        Await("$('#alarm-list .unseen')");
        EXPECT_EQ(Text("#alarm-list [data-field=text]"), "<b>门禁</b> & forced");
        Click("#alarm-list button");
        // Panes 1 to 3 are taken by the earlier steps, so the alarm's camera opens in pane 4.
        // LoseTheServerAndLogInAgain looks for it there.
        EXPECT_TRUE(Moves(Pane(4), 7));
        Await("$('#alarm-count').hidden");
    }

    void SendToTheWall(const sim::CRemoteDecoder& decoder) {
        Click("#wall-tab");
        Drag(InTree(5), Place(".channel:nth-child(2)").center());
        ASSERT_TRUE(Eventually([&] { return decoder.Channel(2).frameCount > 4 * sim::FRAME_RATE; }));
        EXPECT_THAT(sim::DecodeMarks(decoder.Channel(2).frames), Contains(Field(&sim::Mark::camera, 5)));
    }

    // No password is typed here, and both live panes must show the cameras that they had before
    // the links were cut.
    void LoseTheServerAndLogInAgain() {
        m_platform.CutLinks();
        Place("#lost");
        Click("#enter");
        EXPECT_TRUE(Moves(Pane(1), CAMERA));
        EXPECT_TRUE(Moves(Pane(4), 7));
    }
};

}  // namespace

// The steps build on each other: live picture in pane 1, file in 2, platform recording in 3, alarm
// in 4. Moving or dropping one changes the pane numbers that the later ones expect.
TEST_F(Shift, FromLoginToQuit) {
    const CWallSettings wall;
    const auto settings = m_host.Root() / "middle/conf/RAVO.ini";
    PutFile(settings, FileContent(settings) + "\n" + wall.Text());
    const sim::CRemoteDecoder decoder({.port = wall.ListenPort(), .retry = 200ms});
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    const sim::Span span{sim::TimeText(anHourAgo), sim::TimeText(anHourAgo + 60)};
    m_platform.Edit([&](sim::State& state) { state.recordings = {{sim::CameraId(CAMERA), span, {span}}}; });

    SitDown();
    Drag(InTree(CAMERA), Pane(1).center());
    ASSERT_TRUE(Moves(Pane(1), CAMERA));
    Steer();
    TakeSnapshot();
    Record();
    PlayFile(Saved(".tq8").at(0), 2);
    PlayFromThePlatform();
    Download();
    AttendToAnAlarm();
    SendToTheWall(decoder);
    LoseTheServerAndLogInAgain();

    Click("#quit");
    EXPECT_EQ(m_host.WaitForExit(), 0);
    // Cutting the links and logging in again must not add a logout of its own.
    EXPECT_EQ(m_platform.Count(sim::LOGOUT), 1u);
}

TEST_F(Shift, LeavesTheLoginAndTheLanguageForTheNextButThePasswordOnlyWhenAsked) {
    const auto restart = [&] {
        Click("#quit");
        ASSERT_EQ(m_host.WaitForExit(), 0);
        m_host.OpenDefaultPage();
    };
    // Joins the values with commas, so an empty password shows as a trailing comma.
    const std::string fields = "['domain', 'userName', 'password'].map(name => $('#login')[name].value).join()";
    SitDown();
    restart();
    EXPECT_EQ(m_host.Eval(fields), "demo,operator,");

    Type("[name=password]", "wrong");
    Click("#enter");
    Answer("Error", "Return");
    EXPECT_THAT(Text("#status-text"), HasSubstr("The user name or the password is wrong."));

    Type("[name=password]", sim::PASSWORD);
    Click("[name=isSavePwd]");
    Click("#enter");
    AwaitStatus("Logged in");
    Click("#languages [value=zh]");
    AwaitStatus("已登录");
    restart();
    EXPECT_EQ(m_host.Eval(fields), "demo,operator,secret");
    EXPECT_EQ(Text("#enter"), "登录");
}

TEST_F(Shift, EditsAMotionArea) {
    SitDown();
    DoubleClick(InTree(CAMERA));
    ASSERT_TRUE(Moves(Pane(1), CAMERA));
    Click("#edit-motion");
    const QRect picture(Place("#editor").topLeft(), QSize(352, 288));
    EXPECT_TRUE(Eventually([&] { return MarkIn(picture).value_or(sim::Mark{}).camera == CAMERA; }));
    Click(picture.topLeft() + QPoint(100, 50));
    Await("$('#motion-cells').textContent.startsWith('1 of')");
    Click("#save-motion");
    AwaitStatus("is saved");

    sim::Bytes cells(44 * 36);
    // The picture is 352 by 288 and the grid 44 by 36, so a cell is 8 by 8 pixels. The click at
    // (100, 50) falls in column 100 / 8 = 12 and row 50 / 8 = 6, which is index 6 * 44 + 12 = 276.
    cells[6 * 44 + 12] = 1;
    EXPECT_EQ(m_platform.Snapshot().cameras.at(CAMERA).motion.cells, cells);
    EXPECT_THAT(Saved(".bmp"), SizeIs(0));
    EXPECT_TRUE(Moves(Pane(1), CAMERA));
}

TEST_F(Shift, KeepsTheOperatorsGroupsAndFollowsTheCamerasStatus) {
    const std::string camera = sim::CameraId(CAMERA);
    // Opens the context menu with button 3 and clicks its first entry, 30 pixels right and 12
    // down. Waiting for the effect in the saved groups keeps the next step from overtaking this
    // one.
    const auto chooseFirstCommand = [&](QPoint point, const std::string& effect) {
        m_host.Click(point.x(), point.y(), 3);
        Click(point + QPoint(30, 12));
        Await("tree.SaveMyGroupInfo().includes('" + effect + "')");
    };
    SitDown();
    const QRect tree = Place("#tree");
    Click(QPoint(tree.left() + 100, tree.bottom() - 10));
    chooseFirstCommand(tree.topLeft() + QPoint(70, 10), "<device");
    Click(QPoint(tree.left() + 30, tree.bottom() - 10));
    chooseFirstCommand(InTree(CAMERA), camera);
    Click("#logout");

    Type("[name=password]", sim::PASSWORD);
    Click("#enter");
    AwaitStatus("Logged in");
    EXPECT_THAT(m_host.Eval("tree.SaveMyGroupInfo()"), HasSubstr(camera));

    m_platform.SetDeviceStatus(camera, 0x02);
    // The new status must have arrived before the double click, since the refusal depends on it.
    AwaitStatus("02 Car Park has gone offline");
    DoubleClick(InTree(CAMERA));
    Answer("Error", "Return");
    EXPECT_EQ(Text("#status-text"), "Could not play 02 Car Park. The camera is offline.");
}
