/*
 * Drives the bus through local recording, file and platform playback, downloads, record queries
 * and bookmarks. Each test gives commands to m_bus, lets the simulated m_platform answer, fail or
 * count what reached it, and reads the outcome from m_decoder, the notifications and the log. The
 * payloads carry a camera and a running number, so a recorded file or a played stream can be
 * checked for gaps. Much of this happens on other threads, so a test waits with Hears, Receives,
 * Shows, Logs or Eventually before it checks what followed.
 */
#include "simulator/probes.h"
#include "tests/middleware/control/bus_test.h"

using namespace testing;

namespace {

/// The frames are this camera's, with none missing in between.
void ExpectUnbroken(const std::vector<CCountingDecoder::Payload>& frames, int camera) {
    // An ASSERT leaves only this function, not the calling test. It has to come first, since
    // frames[0] below needs a frame.
    ASSERT_FALSE(frames.empty());
    // The count begins at whatever number the first frame has, so a recording may start anywhere
    // in its stream: after 40 only 41 and then 42 will do.
    uint32_t number = sim::ReadSynthetic(frames[0]).value().number;
    for (const auto& frame : frames) ASSERT_THAT(sim::ReadSynthetic(frame).value(), FieldsAre(camera, number++, _));
}

}  // namespace

using Recording = CBusTest;

TEST_F(Recording, WhatWasRecordedPlaysBackWithoutALogin) {
    Connect();
    const int32_t view = Live(2);
    const std::string file = m_files / "view.tq8";
    // Nothing is being recorded yet, which gives 0x20D; a second start of a running recording
    // gives 0x20C below.
    EXPECT_EQ(m_bus->StopLocalRecord(view), 0x20Du);
    // With 255 characters added, the path is longer than 255 in whatever folder the test runs.
    EXPECT_EQ(m_bus->StartLocalRecord(view, (file + std::string(255, 'x')).c_str(), 1), 0x20u);
    // None of the refused starts may leave a recording behind, or the good start below would be
    // answered 0x20C.
    EXPECT_NE(m_bus->StartLocalRecord(view, file.c_str(), 2), 0u);
    EXPECT_NE(m_bus->StartLocalRecord(view, (m_files / "none/view.tq8").c_str(), 1), 0u);
    ASSERT_EQ(m_bus->StartLocalRecord(view, file.c_str(), 1), 0u);
    EXPECT_EQ(m_bus->StartLocalRecord(view, file.c_str(), 1), 0x20Cu);
    ASSERT_TRUE(Shows(PANE, 60));
    // The recording is not stopped by hand: the logout has to end it and leave a file that can be
    // played.
    ASSERT_EQ(m_bus->Logout(), 0u);

    ExpectUnbroken(PlayFile(file), 2);
    // Playing the file asked the platform for nothing: the one live stream is still the view's,
    // and the logout stopped it.
    EXPECT_EQ(m_platform.Count(sim::START_LIVE), 1u);
    EXPECT_EQ(m_platform.Count(sim::STOP_LIVE), 1u);
}

TEST_F(Recording, TheLimitIsReportedForTheView) {
    Connect();
    // Type 2 limits by time, here to two seconds.
    const IPI_SETCONFIGURATIONS limit{.LocalRecordLimitType = 2, .LocalRecordMaxSecond = 2};
    ASSERT_EQ(m_bus->SetConfigurations(&limit), 0u);
    const int32_t view = Live(1);
    // The path is a folder this time, so the bus picks the file name itself; the check at the end
    // wants the camera's ID in it.
    ASSERT_EQ(m_bus->StartLocalRecord(view, m_files.Path().c_str(), 1), 0u);
    EXPECT_TRUE(Hears(NOTIFY_TYPE_LOCAL_RECORD_LIMIT, {view, 2, 2, 0}));
    // The stop is still answered 0 after the limit was reported, not 0x20D as without a recording.
    EXPECT_EQ(m_bus->StopLocalRecord(view), 0u);
    EXPECT_THAT(FilesIn(m_files.Path()),
                ElementsAre(Property(&std::filesystem::path::native, HasSubstr(sim::CameraId(1)))));
}

TEST_F(Recording, OfAPlaybackHoldsThePlaybackAndEndsWithIt) {
    Connect();
    // This view in a second pane has to outlive the playback's stop; it is the first of the two
    // streams checked at the end.
    Live(1, PANE + 1);
    const int32_t playback = Playback(1, 3600);
    ASSERT_TRUE(Shows(PANE));
    ASSERT_EQ(Command(playback, RAVO_PLAYBACK_OPERCODE_DROP, 3000), 0u);
    // Frame numbers count from the start of the playback. At 25 frames a second, the 75 frames
    // that three seconds give further down, second 3000 is frame 75000.
    const uint32_t sought = 3000 * sim::FRAME_RATE;
    // The recording may start only after the jump has taken effect, or earlier frames would get
    // into the file and break its numbering. Calling back() needs a frame, which the wait for the
    // pane has provided.
    ASSERT_TRUE(Eventually([&] { return sim::ReadSynthetic(m_decoder.Payloads(PANE).back())->number >= sought; }));

    const std::string file = m_files / "playback.tq8";
    ASSERT_EQ(m_bus->StartLocalRecord(playback, file.c_str(), 1), 0u);
    // The speed changes while the recording runs, and the file must not lose a frame by it.
    ASSERT_EQ(Command(playback, RAVO_PLAYBACK_OPERCODE_SPEED, RAVO_PLAYBACK_SPEED_FOURFOLD), 0u);
    ASSERT_TRUE(Shows(PANE, 60));
    // Stopping the playback is all that ends the recording here.
    ASSERT_EQ(Command(playback, RAVO_PLAYBACK_OPERCODE_STOP), 0u);

    const auto frames = PlayFile(file);
    ExpectUnbroken(frames, 1);
    // at(0) throws if there are no frames; the ASSERT inside ExpectUnbroken would not have ended
    // this test.
    EXPECT_GE(sim::ReadSynthetic(frames.at(0))->number, sought);
    EXPECT_EQ(m_platform.Count(sim::START_PLAYBACK), 1u);
    EXPECT_THAT(m_platform.Streams(),
                ElementsAre(Field(&sim::StreamInfo::open, true), Field(&sim::StreamInfo::open, false)));
}

using PlayingBack = CBusTest;

TEST_F(PlayingBack, APlatformRecordingRunsToItsEnd) {
    Connect();
    const int32_t playback = Playback(3, 3);
    BUSINESS_INFO info;
    // Every byte starts as 'x', which shows what the call leaves alone: each 16-byte time field
    // must hold 14 digits, a zero and one 'x'.
    std::memset(&info, 'x', sizeof info);
    ASSERT_EQ(m_bus->GetBusinessInfoByID(playback, reinterpret_cast<char*>(&info), sizeof info), 0u);
    EXPECT_EQ(std::string(info.szBeginTime, sizeof info.szBeginTime), NOON + std::string(1, '\0') + "x")
        << "the time and its zero; the field's last byte is the caller's";
    EXPECT_EQ(std::string(info.szEndTime, sizeof info.szEndTime), "20240101120003" + std::string(1, '\0') + "x");
    // The ID is known but belongs to a playback, so the call for live views refuses it.
    EXPECT_EQ(m_bus->StopRealVideo(playback), 0x201u);
    // A jump has to land before the end: second 3 of a three-second recording is already outside.
    EXPECT_EQ(Command(playback, RAVO_PLAYBACK_OPERCODE_DROP, 3), 0x20u);
    EXPECT_EQ(Command(playback, 8), 0x20u);
    ASSERT_TRUE(Hears(NOTIFY_TYPE_RECORD_PROGRESS, {playback, 1}));
    EXPECT_EQ(Command(playback, RAVO_PLAYBACK_OPERCODE_SPEED, RAVO_PLAYBACK_SPEED_FOURFOLD), 0u);
    // The progress 0xFFFFFFFF reports the end of the recording.
    ASSERT_TRUE(Hears(NOTIFY_TYPE_RECORD_PROGRESS, {playback, 0xFFFFFFFF}));
    // Three seconds at 25 frames each make 75, and fourfold speed must not cost any of them.
    EXPECT_TRUE(Eventually([&] { return m_decoder.Frames(PANE) == 75; }));
    ExpectUnbroken(m_decoder.Payloads(PANE), 3);
    EXPECT_TRUE(m_platform.Streams().at(0).progressAnswered);
    EXPECT_THAT(m_platform.Complaints(), IsEmpty());
}

TEST_F(PlayingBack, ADownloadHoldsEveryFrameAndAsksForTheConfiguredSpeed) {
    Connect("[RecordDownLoad]\nRecordDownLoadSpeed=10\n");
    IPI_STARTRECORDDOWNLOAD tooLong{
        .pszStartTime = "20240101120000", .pszEndTime = "20240101120004", .ulRecordType = 1};
    FillField(tooLong.szCameraID, sim::CameraId(1));
    // The field is filled to its last byte, so the path has no closing zero.
    std::ranges::fill(tooLong.szRecordFilePath, 'x');
    EXPECT_EQ(m_bus->StartRecordDownload(&tooLong), 0x20u) << "cut to its field, the path would name another file";
    EXPECT_THAT(m_platform.Streams(), IsEmpty());

    const auto file = MakeRecording(4);
    const sim::StreamInfo stream = m_platform.Streams().at(0);
    EXPECT_EQ(stream.fileType, 0x81);
    // The configured 10 goes out as speed 16, and as the first command of the stream.
    EXPECT_EQ(stream.commands.at(0), (sim::PlaybackCommand{sim::SPEED, 16}));

    IPI_PREPLAYLOCALRECORD request = FileRequest(file);
    // Seven bytes cannot take the one section this file has. The request is built anew afterwards,
    // so that only this length differs.
    request.ulSectionBufLen = 7;
    EXPECT_EQ(m_bus->PrePlayLocalRecord(&request), 0x21u);
    request = FileRequest(file);
    ASSERT_EQ(m_bus->PrePlayLocalRecord(&request), 0u);
    EXPECT_EQ(+request.ulEncodeType, 0x30u);
    EXPECT_EQ(+request.ulSectionCount, 1u);
    EXPECT_EQ(sim::TimeText(m_sections[0].ulStartTime), NOON);
    EXPECT_EQ(m_bus->PlayLocalRecord(request.lBusinessID), 0u);
    // Starting a file that already plays is answered 0 too, and must not play it twice: four
    // seconds still make exactly 100 frames.
    EXPECT_EQ(m_bus->PlayLocalRecord(request.lBusinessID), 0u);
    EXPECT_EQ(Command(request.lBusinessID, RAVO_PLAYBACK_OPERCODE_SPEED, RAVO_PLAYBACK_SPEED_FOURFOLD), 0u);
    EXPECT_TRUE(Eventually([&] { return m_decoder.Frames(PANE) == 100; }));
    ExpectUnbroken(m_decoder.Payloads(PANE), 1);
}

TEST_F(PlayingBack, ADownloadThatCannotBeWrittenSaysSoAndNeverClaimsToBeDone) {
    Connect("[LOG_CFG]\nLogLM=2\n");
    // The limit holds until the test ends, so the 20-second download runs into it while writing.
    const CFileSizeLimit limit(100'000);
    Download(1, 20, m_files.Path());
    ASSERT_TRUE(Hears(NOTIFY_TYPE_ERROR, {0xA015}));
    // The shut-down comes before the notifications are read, so that a late progress report would
    // be among them.
    m_bus->FreeQiv();
    // The progress is the 32-bit little-endian number at offset 4 of the body; 100 would claim a
    // complete download.
    for (const auto& progress : Notified(NOTIFY_TYPE_DOWNLOAD_PROGRESS))
        EXPECT_LT(sim::CReader(progress, 4).Le32(), 100u);
}

TEST_F(PlayingBack, FilesThatAreNoneAreRefused) {
    // There is no login here: opening a file must not need one.
    Start();
    PutFile(m_files / "noise.tq8", std::string(1000, 'x'));
    // An empty path and one of 256 characters are refused as arguments. The other two are looked
    // up: one is not there, the other holds no recording.
    for (const auto& [path, result] : {std::pair<std::string, uint32_t>("", 0x20),
                                       {std::string(256, 'x'), 0x20},
                                       {m_files / "missing.tq8", 0xA00F},
                                       {m_files / "noise.tq8", 0xA01A}}) {
        IPI_PREPLAYLOCALRECORD request = FileRequest(path);
        EXPECT_EQ(m_bus->PrePlayLocalRecord(&request), result) << path;
    }
    // A file is registered once it has been read, so none of these left the map.
    ASSERT_TRUE(Logs("PrePlayLocalRecord End. RetCode is 0xA01A."));
    // The wait above matters: without it, a missing line might only mean that the log had not got
    // that far.
    EXPECT_THAT(LogText(), Not(HasSubstr("CControlBus::StopBusiness, remove map")));
}

using PlatformRecords = CBusTest;

TEST_F(PlatformRecords, QueriesArePagedAndBounded) {
    m_platform.Edit([](sim::State& state) {
        sim::AddArchive(state, sim::ParseTime(NOON));
        state.pageSize = 2;
    });
    Connect();
    uint8_t entries[1000] = {};
    // The buffer is too short from the outset, yet the first answer is 0x20, because the equal
    // start and end times are checked before it. Once the start is earlier, the length shows as
    // 0x21.
    IPI_QUERYRECORD query{.ulPageIndex = 0, .bSync = 1, .pInfoBuf = entries, .ulBufLen = 99};
    RECORD_QUERY_CONDITION& condition = query.stCondition;
    condition = {"20240101120000", "20240101120000", 1, EVENT_TYPE_ANY, "", 1};
    FillField(condition.CameraID[0].szID, sim::CameraId(2));
    EXPECT_EQ(m_bus->QueryRecord(&query), 0x20u);
    SetField(condition.StartTime, "20240101000000");
    EXPECT_EQ(m_bus->QueryRecord(&query), 0x21u);
    EXPECT_THAT(entries, Each(0));

    query.ulBufLen = sizeof entries;
    ASSERT_EQ(m_bus->QueryRecord(&query), 0u);
    EXPECT_EQ(+query.ulPageIndex, 0u) << "the page asked for is the caller's";
    EXPECT_EQ(+query.ulCurPageDevCount, 2u);
    EXPECT_EQ(+query.ulTotalCount, 9u);
    // Nine records at two a page fill four pages and leave one record for a fifth.
    EXPECT_EQ(+query.ulTotalPage, 5u);
    EXPECT_EQ(reinterpret_cast<char*>(entries), sim::CameraId(2));

    condition.CameraCount = 2728;
    EXPECT_EQ(m_bus->QueryRecord(&query), 0x20u);
    condition.CameraCount = 3260;
    EXPECT_EQ(m_bus->QueryEventRecord(&query), 0x20u);
    // The camera count was refused before anything was sent.
    EXPECT_EQ(m_platform.Count(sim::QUERY_EVENTS), 0u);
}

TEST_F(PlatformRecords, ABookmarkNeedsARunningRecordingAndUsesThePlatformsClock) {
    static constexpr uint32_t SERVER_TIME = 1'700'000'000;
    m_platform.Edit([](sim::State& state) {
        state.fixedTime = SERVER_TIME;
        // The platform does not announce recordings by itself, so the test decides when the bus
        // hears that one is running.
        state.reportManualRecords = false;
    });
    Connect();
    const std::string camera = sim::CameraId(1);
    IPI_SETBOOKMARK bookmark{.ulTimeInterval = 1000, .szContent = "gate"};
    FillField(bookmark.szCameraID, camera);
    EXPECT_EQ(m_bus->SetBookMark(&bookmark), 0x87u);
    // Four seconds are too short for a manual recording, while 21600 are accepted.
    EXPECT_EQ(m_bus->StartManualRecord(camera.c_str(), 4), 0x20u);
    ASSERT_EQ(m_bus->StartManualRecord(camera.c_str(), 21600), 0u);
    EXPECT_EQ(m_bus->StartManualRecord(camera.c_str(), 60), 0x86u);
    // The recording was started but has not been reported as running, hence 0x88 rather than the
    // 0x87 of no recording at all.
    EXPECT_EQ(m_bus->SetBookMark(&bookmark), 0x88u);

    const sim::ManualRecord running = m_platform.Snapshot().manualRecords.at(0);
    // The unknown camera stands first on purpose: it must not keep the bus from taking in the
    // running record behind it.
    m_platform.Send(sim::ManualRecordReport({{.camera = "unknown"}, running}));
    ASSERT_TRUE(Hears(NOTIFY_TYPE_MANUAL_RECORD_STATUS, {2}));
    ASSERT_EQ(m_bus->SetBookMark(&bookmark), 0u);
    ASSERT_TRUE(Receives(sim::SET_BOOKMARK));
    // The interval is taken off the platform's time: 1700000000 - 1000 = 1699999000. The 200
    // seconds above that allow for the clock running on during the test.
    EXPECT_THAT(m_platform.Snapshot().bookmarks,
                ElementsAre(FieldsAre(running.id, AllOf(Ge(SERVER_TIME - 1000), Lt(SERVER_TIME - 800)), "gate")));

    // Whole characters only: the 254 bytes that fit would end in half of one.
    std::string text = "a";
    // In GBK this character takes two bytes, so the text has 1 + 127 * 2 = 255. Cut to 254 it
    // would split the last one, which leaves 1 + 126 * 2 = 253.
    for (int i = 0; i < 127; ++i) text += "界";
    const std::string gbk = Utf8ToGbk(text);
    SetField(bookmark.szContent, gbk);
    ASSERT_EQ(m_bus->SetBookMark(&bookmark), 0u);
    ASSERT_TRUE(Receives(sim::SET_BOOKMARK, 2));
    EXPECT_EQ(m_platform.Snapshot().bookmarks.at(1).text, GbkToUtf8(gbk.substr(0, 253)));

    EXPECT_EQ(m_bus->StopManualRecord(camera.c_str()), 0u);
    EXPECT_EQ(m_bus->StopManualRecord(camera.c_str()), 0x87u);
}

TEST_F(PlatformRecords, ABookmarkKeepsToTheLastTimeReportAcrossALoginAndToTheLocalClockBeforeAny) {
    // This time lies decades before the local clock, so a bookmark shows which of the two it was
    // given.
    static constexpr uint32_t SERVER_TIME = 1'000'000'000;
    m_platform.Edit([](sim::State& state) {
        state.fixedTime = SERVER_TIME;
        state.reportManualRecords = false;
    });
    const std::string camera = sim::CameraId(1);
    IPI_SETBOOKMARK bookmark{.ulTimeInterval = 1000, .szContent = "gate"};
    FillField(bookmark.szCameraID, camera);
    // Runs one recording from start to stop and returns the time of the newest bookmark, or 0 if
    // there is none, which fails both checks below.
    const auto mark = [&] {
        // The reports are counted first, because the second call must wait for a new one and not
        // be content with that of the first.
        const size_t reports = Notified(NOTIFY_TYPE_MANUAL_RECORD_STATUS).size();
        EXPECT_EQ(m_bus->StartManualRecord(camera.c_str(), 60), 0u);
        m_platform.Send(sim::ManualRecordReport({m_platform.Snapshot().manualRecords.back()}));
        EXPECT_TRUE(Eventually([&] { return Notified(NOTIFY_TYPE_MANUAL_RECORD_STATUS).size() > reports; }));
        EXPECT_EQ(m_bus->SetBookMark(&bookmark), 0u);
        EXPECT_EQ(m_bus->StopManualRecord(camera.c_str()), 0u);
        const auto bookmarks = m_platform.Snapshot().bookmarks;
        return bookmarks.empty() ? 0 : bookmarks.back().time;
    };

    // Losing one heartbeat keeps the first session without a time report.
    m_platform.SetFault(sim::HEARTBEAT, {.drop = true, .times = 1});
    const uint32_t localNow = static_cast<uint32_t>(std::time(nullptr));
    Connect();
    EXPECT_THAT(mark(), AllOf(Ge(localNow - 1000), Le(static_cast<uint32_t>(std::time(nullptr)) - 1000)))
        << "before any time report, the local clock's";

    ASSERT_EQ(m_bus->Logout(), 0u);
    ASSERT_EQ(Login(), 0u);
    // The second session must have taken in the platform's time before it ends, as the third one
    // relies on it.
    ASSERT_TRUE(Logs(Format("BaseTime, SvrCurTime is %u", SERVER_TIME)));
    ASSERT_EQ(m_bus->Logout(), 0u);
    // This session gets no report at first either, so the platform's time can only come from the
    // session before.
    m_platform.SetFault(sim::HEARTBEAT, {.drop = true, .times = 1});
    ASSERT_EQ(Login(), 0u);
    EXPECT_THAT(mark(), AllOf(Ge(SERVER_TIME - 1000), Lt(SERVER_TIME - 800))) << "the last report's, carried on";
}
