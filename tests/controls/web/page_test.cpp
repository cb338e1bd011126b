// A page in the real host drives the installed libraries against the simulator.

#include <gmock/gmock.h>

#include "platform/text/text.h"
#include "simulator/platform.h"
#include "simulator/remote_decoder.h"
#include "tests/support/wall_settings.h"
#include "tests/support/windows/host_session.h"

using namespace testing;

namespace {

/// `heard` holds every event as "Name(first,second)". A and B are no panes, so pictures are decoded but not drawn.
constexpr char PAGE[] = R"(<object id="web" classid="progid:Pelmo.PelmoCtrl"></object><script>
    var heard = [], A = 70001, B = 70002, FROM = "20240101110000", TO = "20240101120000", WALL = "20000000000400000001";
    var camera = n => "1000000000010000000" + n;
    var field = (xml, name) => new DOMParser().parseFromString(xml, "text/xml").querySelector(name).textContent;
    for (const name of ["DeviceList", "DevStateChange", "RecordProgress", "Disconnect", "StreamStateChange",
                        "DownloadProgress", "Error", "PTZLockStatus", "ManualRecordStatus", "OnAlarmAction",
                        "DecoderStatus", "RDRecordProgress", "UnifyReport", "RDStreamStateChange"]) {
        web.attachEvent(name + "Message", (...values) => heard.push(`${name}(${values})`));
    }
</script>)";

// Runs the page in the host against a simulated platform that lives in the test's own process. A
// test prepares the simulator, opens the page, calls the control through Expect and waits for
// events through Hears; afterwards it can inspect what the simulator received.
class WebClient : public Test {
protected:
    // The settings are added to the end of the installed file before the host opens the page, so a
    // test that needs others has to pass them here or write the file first.
    void Open(const std::string& settings = "") {
        const auto file = m_host.Root() / "middle/conf/RAVO.ini";
        PutFile(file, FileContent(file) + settings);
        m_host.Open(PAGE);
        // Declared with var so that later calls to Eval can use both names. The folder ends with a
        // slash, so a file name can be appended directly.
        m_host.Eval(Format("var port = %d, files = '%s/'", m_platform.Port(), m_files.Path().c_str()));
        ASSERT_EQ(m_host.Eval("web.Initial()"), "0");
    }

    // Logs in and fetches the device list, which most of the other calls depend on. The check for
    // camera 4 shows that the simulator's devices have arrived.
    void Connect(const std::string& settings = "") {
        Open(settings);
        Expect({{"Login('127.0.0.1', port, 'demo', 'operator', 'secret')", "0"},
                {"GetDeviceListSync('', 1)", HasSubstr(sim::CameraId(4))}});
    }

    // A plain string as result asks for equality; any other matcher can take its place.
    struct CStep {
        std::string call;
        Matcher<std::string> result;
    };

    /// Calls the control's methods in turn.
    void Expect(const std::vector<CStep>& steps) {
        // The steps run in order and a mismatch does not stop the rest, so one early failure can
        // cause others further down. Each failure names its call.
        for (const CStep& step : steps) EXPECT_THAT(m_host.Eval("web." + step.call), step.result) << step.call;
    }

    /// Waits for an event that begins with this text, which is a template literal of the page.
    AssertionResult Hears(const std::string& event) {
        // The page expands placeholders such as ${A} when the text is evaluated. Events stay in
        // `heard`, so one that came before the call counts as well, and a second identical event
        // cannot be told from the first.
        if (m_host.Becomes("heard.some(event => event.startsWith(`" + event + "`))")) return AssertionSuccess();
        return AssertionFailure() << m_host.Eval("heard.slice(-20).join('\\n')");
    }

    /// Gives the page `file`, a finished download of so many seconds.
    void Download(const std::string& until) {
        // The business handle stays in the page as `id`, where both the progress event and the
        // stop call need it.
        m_host.Eval("var id = field(web.StartRecordDownloadWithHandle(camera(1), FROM, '" + until +
                    "', 1, files), 'businessHandle')");
        ASSERT_TRUE(Hears("DownloadProgress(${id},100,-1)"));
        Expect({{"StopRecordDownload(id)", "0"}});
        // The name of the file is the library's choice, so the folder is searched. The last file
        // found wins, hence this has to run before a test puts files of its own there.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_files.Path())) {
            if (entry.is_regular_file()) m_host.Eval("var file = '" + entry.path().native() + "'");
        }
    }

    size_t OpenStreams() { return std::ranges::count(m_platform.Streams(), true, &sim::StreamInfo::open); }

    // Whatever a test checks itself, the simulator must have had no complaint about the messages
    // it received.
    void TearDown() override { EXPECT_THAT(m_platform.Complaints(), IsEmpty()); }

    // Members are destroyed in reverse order, so the host goes first, while the simulator and the
    // folder still exist.
    CTempDir m_files;
    // The small picture keeps decoding quick, and its size determines the buffer length expected
    // in LiveVideoInAPane.
    sim::CPlatform m_platform{{.video = {.width = 176, .height = 144}}};
    CHostSession m_host;
};

}  // namespace

TEST_F(WebClient, SessionAndSettings) {
    // The ampersands and angle brackets are there to show that values are escaped when they are
    // put into XML.
    m_platform.Edit([](sim::State& state) {
        state.accessNodes = {{"北&", "z", "10.0.0.1", "<d>"}};
        state.versionResult = 1;
        state.versionLink = "http://x/?a&b";
        state.versionMessage = "新版";
    });
    const auto settings = m_host.Root() / "middle/conf/RAVO.ini";
    std::string withInformation = FileContent(settings);
    // The lines looked for in the log at the end need this level. It has to be written before Open
    // starts the host.
    withInformation.replace(withInformation.find("LogLM=4"), 7, "LogLM=6");
    PutFile(settings, withInformation);
    Open();
    // A port has 16 bits, so adding 65536 must lead to the same port as before.
    const std::string login = "('127.0.0.1', port + 65536, 'demo', ";
    // The order matters: the same calls answer 64 before the login and 0 after it. A new password
    // of 64 characters is refused and one of 63 accepted, which the final login then uses. Of the
    // two configurations set, 600 is not taken over and reads back as 0, while 50 is kept.
    Expect({
        {"GetVersion()", "Ravo 1.0.0-build.0001"},
        {"CheckNewVersion('', port)", "error:32"},
        {"CheckNewVersion('127.0.0.1', port)",
         "<checkret><code>1</code><link>http://x/?a&amp;b</link><msg>新版</msg></checkret>"},
        {"GetSMSInfo()", "<SMSInfo><ret>64</ret><URL></URL></SMSInfo>"},
        {"GetConfigurations()", "<configurations><ret>64</ret></configurations>"},
        {"LoginForRight" + login + "'operator', 'wrong')",
         "<loginResult><returnCode>67</returnCode><userRight>0</userRight></loginResult>"},
        {"LoginReturnAccessInfo" + login + "'operator', 'secret')",
         "<loginResult><returnCode>0</returnCode><userRight>0x0007</userRight><accessInfoList><accessInfo>"
         "<accessName>北&amp;</accessName><zoneInfo>z</zoneInfo><accessIP>10.0.0.1</accessIP>"
         "<accessDesc>&lt;d&gt;</accessDesc></accessInfo></accessInfoList></loginResult>"},
        {"Login" + login + "'another', 'x')", "65"},
        {"Login" + login + "'another', '')", "32"},
        // A password change is for the user of the latest attempt, even a refused one.
        {"Login" + login + "'n'.repeat(40), 'x')", "65"},
        {"ChangePwd('secret', 'y')", Not("0")},
        {"Login" + login + "'operator', 'x')", "65"},
        {"ChangePwd('secret', 'x'.repeat(64))", "32"},
        {"ChangePwd('secret', 'x'.repeat(63))", "0"},
        {"GetSMSInfo()", "<SMSInfo><ret>0</ret><URL>http://127.0.0.1/sms</URL></SMSInfo>"},
        {"SetConfigurations('2,600|3,50')", "0"},
        {"GetConfigurations()",
         "<configurations><ret>0</ret><config><configType>1</configType><configValue>3</configValue></config>"
         "<config><configType>2</configType><configValue>0</configValue></config>"
         "<config><configType>3</configType><configValue>50</configValue></config></configurations>"},
        {"Logout()", "0"},
        {"Login" + login + "'operator', 'x'.repeat(63))", "0"},
    });
    // Looks through every file in the folder, so the test need not know which one the library
    // writes to.
    const auto logged = [&](const std::string& line) {
        for (const auto& file : std::filesystem::directory_iterator(m_host.Root() / "middle/logs")) {
            if (FileContent(file.path()).find(line) != std::string::npos) return true;
        }
        return false;
    };
    // Polls, since the line may reach the file later than the call returns.
    EXPECT_TRUE(Eventually([&] {
        return logged("CPelmoCtrl::LoginForRight End. Result is <loginResult><returnCode>67</returnCode>");
    })) << "a refused login is in the log";
    const auto changes = m_platform.Received(sim::CHANGE_PASSWORD);
    // Three changes were asked for, but the one with 64 characters is refused before anything is
    // sent.
    ASSERT_EQ(changes.size(), 2u);
    // The field holds 30 bytes, so the name of 40 letters arrives cut. This also shows that the
    // refused attempt had replaced the earlier user.
    EXPECT_EQ(changes[0].At(28).Text(30), std::string(30, 'n'));
    EXPECT_EQ(changes[1].At(28).Text(30), "operator");
    // Cutting the links must reach the page as an event without any call from it. Free then still
    // succeeds, and a Logout after it answers 2.
    m_platform.CutLinks();
    EXPECT_TRUE(Hears("Error(24590)"));
    Expect({{"Free()", "0"}, {"Logout()", "2"}});
}

TEST_F(WebClient, DevicesAndWhatThePlatformReports) {
    Connect();
    // What is set is read back where the control allows it. The motion matrix has 1584 values with
    // a 1 at each end, so a loss at either end would show.
    Expect({
        {"GetDeviceListAsync(null, 0)", "0"},
        {"GetDeviceListSync('unknown', 1)", "error:130"},
        {"SetDeviceParameters(camera(1), '4097,77|36865,大门')", "0"},
        {"GetDeviceParameters(camera(1), '4097|28673|36865')",
         ContainsRegex(">77<.*CDATA.127.0.0.1]]>.*CDATA.大门]]>")},
        {"SetCameraMotionDetectParamters(camera(1), 2, 3, 1, '1,' + '0,'.repeat(1582) + '1')", "0"},
        {"GetCameraMotionDetectParamters(camera(1))",
         MatchesRegex(
             "<cameraMotionDetectParamters><ret>0</ret><detectType>2</detectType><alarmStartBlocks>3</alarmStartBlocks>"
             "<alarmStopBlocks>1</alarmStopBlocks><motionDetectMatrix>1,(0,)+1</motionDetectMatrix></"
             "cameraMotionDetectParamters>")},
        {"HasPTZ(camera(1))", "1"},
        {"HasPTZ('unknown')", "-1"},
        {"UnifyLockPTZ(camera(1), 1, 60)", "0"},
        {"UnifyPTZControl(camera(1), 0x1002, 50)", "0"},
        {"RestartDevice(camera(2))", "0"},
        {"ConsoleRegister(7, 1)", "0"},
        {"SwitchVideo(1, 12, 3)", "0"},
        {"DCAPTZControl(1, 12, 2, -2)", "0"},
    });
    // The calls return 0 without saying what was sent, so the fields are read from the received
    // message, in network byte order.
    EXPECT_EQ(m_platform.Received(sim::SWITCH_VIDEO).at(0).At(48).Be32(), 3u);
    // A negative parameter travels as its two's complement, 4294967294 for -2.
    EXPECT_EQ(m_platform.Received(sim::MATRIX_PTZ).at(0).At(54).Be32(), uint32_t(-2));

    m_platform.SetDeviceStatus(sim::CameraId(3), 0x02);
    // These messages come from the platform unasked. Each one must turn up below as an event with
    // its fields in the right places.
    for (const auto& report : {sim::AlarmReport({sim::CameraId(1), 4, "门<", 9, {sim::CameraId(2), sim::CameraId(3)}}),
                               sim::PtzStatusReport(sim::PtzId(1), 1, 5, 120), sim::StatusNotification(0x35, 1, "dev"),
                               sim::SwitchVideoCommand(11, "dev", "dec", 2), sim::PtzCommand(12, "dev", 3, -2)}) {
        m_platform.Send(report);
    }
    // The texts are beginnings, so the device list needs no full copy here. The PTZ report carries
    // the identifier of the PTZ, but the event names the camera it belongs to.
    for (const char* event : {
             "DeviceList(0,2,<devicelist><device id=",
             "DevStateChange(${camera(3)},2)",
             "OnAlarmAction(9,${camera(2)}|${camera(3)},4,${camera(1)},门<)",
             "PTZLockStatus(${camera(1)},1,1,120)",
             "UnifyReport(14,<MsgInfo><ReqType>3</ReqType><RespCode>0</RespCode></MsgInfo>)",
             "UnifyReport(15,<MsgInfo><DeviceRight>3</DeviceRight><Flag>1</Flag><DeviceID>dev</DeviceID></MsgInfo>)",
             "UnifyReport(16,<MsgInfo><ReqNo>11</ReqNo><ReqType>4913</ReqType><DeviceID>dev</DeviceID>"
             "<DecodeID>dec</DecodeID><ChannelID>2</ChannelID></MsgInfo>)",
             "UnifyReport(17,<MsgInfo><ReqNo>12</ReqNo><ReqType>5912</ReqType><DeviceID>dev</DeviceID>"
             "<ControlCode>3</ControlCode><Param>-2</Param></MsgInfo>)",
         }) {
        EXPECT_TRUE(Hears(event)) << event;
    }
    // Answers the request that arrived above as number 11 with type 4913; the simulator must
    // receive exactly one response.
    Expect({{"AsyncResp(11, 4913, 5)", "0"}});
    EXPECT_TRUE(Eventually([&] { return m_platform.Count(sim::STANDARD_RESPONSE) == 1; }));
}

TEST_F(WebClient, LiveVideoInAPane) {
    Connect();
    // StopVideo answers 512 while the pane shows nothing. The second PlayVideo goes to the same
    // pane without a stop between them, and the protocol changes just before it, so the two
    // streams can be told apart.
    Expect({{"SetConfigurations('2,1')", "0"},
            {"PlayVideo(A, 'unknown')", "132"},
            {"StopVideo(A)", "512"},
            {"PlayVideo(A, camera(1))", "0"},
            {"SetVideoProtocol(1, 1)", "0"},
            {"PlayVideo(A, camera(2))", "0"}});
    ASSERT_TRUE(Hears("StreamStateChange(${A},${camera(2)},1)"));
    // Streams are listed in the order they were opened: 0 is camera 1, 1 is camera 2.
    EXPECT_FALSE(m_platform.Streams().at(0).open) << "the pane's earlier video has ended";
    EXPECT_TRUE(m_platform.Streams().at(1).tcp);
    // Tried again until it succeeds, because there is nothing to capture before the first picture
    // is decoded.
    ASSERT_TRUE(m_host.Becomes("web.CaptureImage(A, files + '快照.bmp') == 0"));
    EXPECT_EQ(FileContent(m_files / "快照.bmp").substr(0, 2), "BM");
    // A snapshot's path fills no field, so it may be long; one with a NUL in it would name another file.
    const std::string folder(200, 'd'), name = std::string(100, 'e') + ".bmp";
    std::filesystem::create_directory(m_files / folder);
    // The doubled backslash leaves \0 for the page's script, which turns it into a NUL character
    // within the path.
    Expect({{"CaptureImage(A, files + '" + folder + "/" + name + "')", "0"},
            {"CaptureImage(A, files + '" + folder + "\\0.bmp')", "32"}});
    EXPECT_EQ(FileContent(m_files / folder / name).substr(0, 2), "BM");
    EXPECT_FALSE(std::filesystem::exists(m_files / folder.substr(0, 199)));

    // The volume can be set only while the sound plays: the same call gives 0 before StopAudio and
    // 516 after it. A recording's path is limited, unlike a snapshot's, so 255 more characters are
    // refused. 513 is the answer for a pane that shows live video instead of a recording.
    Expect({{"PlayAudio(A)", "0"},
            {"SetVolume(A, 50)", "0"},
            {"StopAudio(A)", "0"},
            {"SetVolume(A, 50)", "516"},
            {"StartTalk(A, 0)", "0"},
            {"SetTalkVolume(40)", "0"},
            {"GetTalkVolume()", "40"},
            {"StopTalk(A)", "0"},
            {"LockPTZ(A, 1, 10)", "0"},
            {"PTZControl(A, 0x1001, 0)", "0"},
            {"StartLocalRecord(A, files + 'x'.repeat(255), 1)", "32"},
            {"StartLocalRecord(A, files, 1)", "0"},
            {"StopPlayRecord(A)", "513"},
            {"PlayLocalRecord(A)", "513"}});
    // Comes by itself once the recording reaches one second, so no call triggers it here.
    EXPECT_TRUE(
        Hears("UnifyReport(1,<MsgInfo><hWnd>${A}</hWnd><LocalRecordLimitType>2</LocalRecordLimitType>"
              "<LocalRecordMaxSecond>1</LocalRecordMaxSecond></MsgInfo>)"));
    EXPECT_TRUE(Hears("UnifyReport(18,<BasicMediaInfo><Hwnd>${A}</Hwnd><Protocol>1</Protocol><TotalFrame>"));

    // This stream belongs to no pane and is known by its identifier alone, which is why it needs
    // its own stop below.
    m_host.Eval("var id = field(web.StartStreamCallBack(camera(2), 1), 'BusinessID')");
    // A 4:2:0 picture takes one and a half bytes per pixel: 176 x 144 x 3 / 2 = 38016.
    EXPECT_TRUE(Hears(
        "UnifyReport(13,<MsgInfo><BusinessID>${id}</BusinessID><EncodeType>48</EncodeType><DataBufAddr>1</DataBufAddr>"
        "<DataBufLen>38016</DataBufLen><FrameInfo><Width>176</Width><Height>144</Height>"));
    // The recording is stopped without error although its limit was already reported. The second
    // StopVideo finds the pane empty.
    Expect(
        {{"StopStreamCallBack(id)", "0"}, {"StopLocalRecord(A)", "0"}, {"StopVideo(A)", "0"}, {"StopVideo(A)", "512"}});
    EXPECT_TRUE(Eventually([&] { return OpenStreams() == 0; }));
}

TEST_F(WebClient, EndsTheSessionWhenThePageGoesWithoutFree) {
    Connect();
    Expect({{"StartStreamCallBack(camera(1), 0)", HasSubstr("<ret>0</ret>")}});
    // Waits for a picture, so that data is flowing at the moment the page goes.
    ASSERT_TRUE(Hears("UnifyReport(13,"));
    // The host ends during this call, so there is no result to wait for.
    m_host.Begin("wendrel.exit(0)");
    EXPECT_EQ(m_host.WaitForExit(), 0);
    // The page called neither Logout nor Free, so this message can come only from the control's
    // own clean-up.
    EXPECT_TRUE(Eventually([&] { return m_platform.Count(sim::LOGOUT) == 1; }));
}

TEST_F(WebClient, SearchingAndManualRecording) {
    m_platform.Edit([](sim::State& state) {
        // One span serves as the recording and as the times of the events, so a single text
        // describes both in the answers.
        const sim::Span span{"20240101111000", "20240101112000"};
        state.recordings = {{sim::CameraId(2), span, {span}}};
        // The third description is 256 bytes long and differs from the first search below in its
        // last byte alone.
        state.events = {{sim::CameraId(2), span.start, span, 200, "门&"},
                        {sim::CameraId(2), span.end, span, 200, "b"},
                        {sim::CameraId(2), span.end, span, 7, std::string(255, 'x') + "y"}};
        // With the clock fixed, a manual recording of 60 seconds runs from 12:00:00 to 12:01:00
        // exactly.
        state.fixedTime = sim::ParseTime("20240101120000");
    });
    Connect();
    const std::string span = "<starttime>20240101111000</starttime><endtime>20240101112000</endtime>";
    const std::string id = "<id>" + sim::CameraId(2) + "</id>";
    // A start after the end is refused. Of the two cameras asked for, camera 2 alone has a
    // recording, so one file is listed. Event type 200 reads back as -56, its value as a signed
    // byte (200 - 256).
    Expect({
        {"QueryTimeRecord(camera(1), 1, TO, FROM, 1)", "error:32"},
        {"QueryTimeRecord(camera(1) + '|' + camera(2), 1, FROM, TO, 1)",
         EndsWith("<totalfile>1</totalfile><totalpage>1</totalpage><file>" + id + "<section>" + span +
                  "</section></file></filelist>")},
        {"QueryEventRecord(camera(2), 1, FROM, TO, 200, '', 1)",
         "<eventlist><curpage>1</curpage><curpagedevcnt>1</curpagedevcnt><curpageeventcnt>1</curpageeventcnt>"
         "<totalevents>2</totalevents><totalpage>1</totalpage><event>" +
             id + "<eventinfo><eventtime>20240101111000</eventtime>" + span +
             "<eventtype>-56</eventtype><des>门&amp;</des></eventinfo>"
             "<eventinfo><eventtime>20240101112000</eventtime>" +
             span + "<eventtype>-56</eventtype><des>b</des></eventinfo></event></eventlist>"},
        // A description of 256 bytes is searched for whole.
        {"QueryEventRecord(camera(2), 1, FROM, TO, 5, 'x'.repeat(255) + 'z', 1)", HasSubstr("<totalevents>0<")},
        {"QueryEventRecord(camera(2), 1, FROM, TO, 5, 'x'.repeat(255) + 'y', 1)", HasSubstr("<totalevents>1<")},
        {"StartManualRecord(camera(1), 60)", "0"},
    });
    // The recording has to be reported as running before the query can be expected to list it.
    ASSERT_TRUE(Hears("ManualRecordStatus(${camera(1)},1)"));
    Expect({{"QueryManualRecord()",
             MatchesRegex("<recordlist><ret>0</ret><record><id>[0-9]+</id><devid>" + sim::CameraId(1) +
                          "</devid><starttime>20240101120000</starttime><stoptime>20240101120100</stoptime>"
                          "<type>1</type><status>1</status></record></recordlist>")},
            {"SetBookMark(camera(1), 0, 5, '书签')", "0"},
            {"StopManualRecord(camera(1))", "0"}});
    EXPECT_THAT(m_platform.Snapshot().bookmarks, ElementsAre(Field(&sim::Bookmark::text, "书签")));
}

TEST_F(WebClient, PlaybackAndDownload) {
    Connect();
    // StopVideo does not end a recording: it answers 513 here, just as StopPlayRecord does for
    // live video.
    Expect({{"PlayNetRecord(A, 1, camera(1), FROM, TO)", "0"}, {"StopVideo(A)", "513"}});
    ASSERT_TRUE(Hears("RecordProgress(${A},1)"));
    Expect({{"PausePlayRecord(A)", "0"},
            {"StepRecord(A, 0)", "0"},
            {"ContinuePlayRecord(A)", "0"},
            {"BackPlayLocalRecord(A)", "32"},
            {"SetPlayRecordPos(A, 1000)", "0"}});
    // Positions count in seconds from the start, so the first full second after the jump to 1000
    // is 1001.
    EXPECT_TRUE(Hears("RecordProgress(${A},1001)"));
    // The second stop finds nothing left to end and answers 512, the code of an empty pane.
    Expect({{"StopPlayRecord(A)", "0"},
            {"StopPlayRecord(A)", "512"},
            {"StartRecordDownload(camera(1), FROM, TO, 3, files)", "32"}});

    Download("20240101110008");
    // A download has no pane, so the event carries -1 in its place.
    EXPECT_TRUE(Hears("StreamStateChange(-1,${camera(1)},1)"));
    // What the pane shows plays on while a file is only prepared in it, and ends once the file plays.
    Expect({{"PlayVideo(B, camera(2))", "0"}, {"PrePlayLocalRecord(B, file)", StartsWith("<record><ret>0</ret>")}});
    EXPECT_EQ(m_platform.Count(sim::STOP_LIVE), 0u);
    // Starting the file is the step that ends the live video, so the count goes from 0 to 1 with
    // this call.
    Expect({{"PlayLocalRecord(B)", "0"}});
    EXPECT_EQ(m_platform.Count(sim::STOP_LIVE), 1u);
    // Once the file has played, stopping it leaves the pane empty. When it was only prepared,
    // stopping it drops the file and the live video is still there for StopVideo to end.
    Expect({{"StopPlayRecord(B)", "0"},
            {"StopVideo(B)", "512"},
            {"PlayVideo(B, camera(2))", "0"},
            {"PrePlayLocalRecord(B, file)", StartsWith("<record><ret>0</ret>")},
            {"StopPlayRecord(B)", "0"},
            {"StopVideo(B)", "0"}});
    EXPECT_EQ(m_platform.Count(sim::STOP_LIVE), 2u) << "a file that never played gives the pane back";
    // Local files need no session, so preparing one works after Logout. A further Logout answers
    // 64 but still drops the prepared file, so PlayLocalRecord finds nothing until the file is
    // prepared again. The end time may be the seventh or the eighth second, depending on the last
    // picture.
    Expect({{"Logout()", "0"},
            {"PrePlayLocalRecord(B, file)",
             MatchesRegex("<record><ret>0</ret><supportBackPlay>1</supportBackPlay><encodeType>48</encodeType>"
                          "<sectionCount>1</sectionCount><section><starttime>20240101110000</starttime>"
                          "<stoptime>2024010111000[78]</stoptime></section></record>")},
            {"Logout()", "64"},
            {"PlayLocalRecord(B)", "512"},
            {"PrePlayLocalRecord(B, file)", StartsWith("<record><ret>0</ret>")},
            {"PlayLocalRecord(B)", "0"},
            {"SetPlayRecordSpeed(B, 4)", "0"}});
    // Waits for the event with -1 while the file of about eight seconds plays through.
    EXPECT_TRUE(Hears("RecordProgress(${B},-1)"));
    Expect({{"StopPlayRecord(B)", "0"}});
}

TEST_F(WebClient, TheVideoWall) {
    // The control learns the port for decoders from its settings, so they must be in the file
    // before the page opens.
    const CWallSettings settings;
    Connect(settings.Text());
    // Connects as a decoder with three channels. The angle bracket in its name must arrive escaped
    // in the event.
    const sim::CRemoteDecoder wall({.port = settings.ListenPort(), .name = "墙<", .channels = 3});
    ASSERT_TRUE(
        Hears("DecoderStatus(${WALL},1,<decoderinfo><decoderid>${WALL}</decoderid><decodertype>48</decodertype>"
              "<decoderip>127.0.0.1</decoderip><decodername>墙&lt;</decodername><channelnum>3</channelnum>"
              "<channelinfo><channelno>1</channelno><channename>"));
    Expect({{"PlayVideo(B, camera(1))", "0"}});
    ASSERT_TRUE(Hears("StreamStateChange(${B},"));
    // A pane that shows no preview is forgotten, and its video plays on.
    Expect({{"RDStopPreview(WALL, 1, B)", "0"}, {"StopVideo(B)", "512"}});
    // StopVideo no longer knows the pane, so the simulator's count of pictures is the way to show
    // that the stream goes on. More than 25 further pictures rule out a few that were already
    // under way.
    const uint32_t shown = m_platform.Streams().at(0).pictures;
    EXPECT_TRUE(Eventually([&] { return m_platform.Streams().at(0).pictures > shown + 25; }));
    // Adding a letter to the decoder's name makes it unknown, hence 527. Channel 2 shows nothing
    // yet, so it cannot be previewed, and channel 1 shows live video, so there is no recording to
    // stop.
    Expect({{"RDPlayVideo(camera(1), WALL, 1)", "0"},
            {"RDPlayVideo(camera(2), WALL + 'x', 1)", "527"},
            {"RDPlayAudio(WALL, 1)", "0"},
            {"RDSetVolume(WALL, 1, 30)", "0"},
            {"RDStopAudio(WALL, 1)", "0"},
            {"RDStartTalk(WALL, 1, 0)", "0"},
            {"RDStopTalk(WALL, 1)", "0"},
            {"RDStopPlayRecord(WALL, 1)", "513"},
            {"RDPreview(WALL, 2, A)", "32"}});
    // Camera 1 still flows to pane B, so the channel joins its stream and is reported before RDPlayVideo returns.
    EXPECT_TRUE(Hears("RDStreamStateChange(${WALL},1,${camera(1)},1)"));
    // Read from the decoder itself, which shows that the volume arrived there and was not just
    // accepted by the control.
    EXPECT_EQ(wall.Channel(1).volume, 30);

    Download("20240101110030");
    // With the live video on channel 1, the three channels now have a live, a platform and a local
    // source, and the loop below previews each kind.
    Expect({{"RDPlayNetRecord(WALL, 2, 1, camera(2), FROM, TO)", "0"},
            {"RDPrePlayLocalRecord(WALL, 3, file)", StartsWith("<record><ret>0</ret>")},
            {"RDPlayLocalRecord(WALL, 3)", "0"}});
    for (const int channel : {1, 2, 3}) {
        // A channel can be previewed only after something plays on it, so its first pictures are
        // awaited.
        EXPECT_TRUE(Eventually([&] { return wall.Channel(channel).frameCount > 0; })) << channel;
        Expect({{Format("RDPreview(WALL, %d, A)", channel), "0"}});
        // The capture succeeds once the preview has brought a picture into the pane, so it shows
        // that the preview works.
        EXPECT_TRUE(m_host.Becomes("web.CaptureImage(A, files + 'preview.bmp') == 0")) << channel;
        // Each preview is ended before the next, as all three use pane A. The channel is given as
        // 0 and the pane is enough to find it.
        Expect({{"RDStopPreview(WALL, 0, A)", "0"}});
    }
    Expect({{"RDPausePlayRecord(WALL, 2)", "0"},
            {"RDStepRecord(WALL, 2, 0)", "0"},
            {"RDContinuePlayRecord(WALL, 2)", "0"},
            {"RDSetPlayRecordSpeed(WALL, 2, 2)", "0"},
            {"RDSetPlayRecordPos(WALL, 2, 1000)", "0"},
            {"RDBackPlayLocalRecord(WALL, 3)", "0"}});
    // As in a pane, the first full second after the jump to 1000 is reported, here with the
    // decoder and channel in front.
    EXPECT_TRUE(Hears("RDRecordProgress(${WALL},2,1001)"));
    // Each channel is stopped by the call that fits its source, and a second stop answers 512.
    // Logout comes last, while the decoder is still connected.
    Expect({{"RDStopVideo(WALL, 1)", "0"},
            {"RDStopPlayRecord(WALL, 2)", "0"},
            {"RDStopPlayRecord(WALL, 3)", "0"},
            {"RDStopVideo(WALL, 1)", "512"},
            {"Logout()", "0"}});
    // Includes the stream of camera 1 that pane B had opened and the wall's channel had joined.
    EXPECT_TRUE(Eventually([&] { return OpenStreams() == 0; }));
}
