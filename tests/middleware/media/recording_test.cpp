/*
 * Runs whole recordings: frames go straight into CRecordFileEgress or come from a simulated
 * platform through CNetPlaybackIngress, and the tests look at the files, the reports and the log.
 * The fixture holds a live and a download business, which differ in how their files are named.
 * Record runs one complete recording with an egress of its own, whereas StartDownload joins the
 * fixture's ingress and egress and leaves them running. Tuning, configuration and business fields
 * are set before the egress that is to use them is prepared.
 */
#include <set>

#include "middleware/media/net_playback_ingress.h"
#include "middleware/media/record_file_egress.h"
#include "platform/text/text.h"
#include "tests/middleware/media/media_test.h"

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

constexpr size_t HEADER = 53067;

struct Recording : MediaTest {
    Recording() {
        for (CVideoBusiness* business : std::initializer_list<CVideoBusiness*>{&live, &download}) {
            business->m_lBusinessID = BUSINESS_ID;
            SetField(business->m_pszCameraID, "ID");
            SetField(business->m_pszCameraName, "gate");
        }
        SetField(live.m_pszRecordFilePath, folder.Path().native());
        download.m_lBusinessType = BUSINESS_TYPE_DOWNLOAD_RECORD;
        SetField(download.m_pszDownloadFilePath, folder.Path().native());
        SetField(download.m_pszStartTime, "20240101000000");
        // 100 seconds after the start, the length of the recording that StartDownload opens.
        SetField(download.m_pszEndTime, "20240101000140");
    }

    void Record(const CBusiness& business, const std::vector<Bytes>& frames) {
        CRecordFileEgress other;
        ASSERT_EQ(Prepare(other, business), 0u);
        // The choice goes by address: the fixture's own download is fed through InsertBuffer, any
        // other business through InputData.
        for (const Bytes& frame : frames) &business == &download ? other.InsertBuffer(frame) : other.InputData(frame);
        EXPECT_EQ(other.StopEgress(), 0u);
    }

    std::vector<std::string> Files() const {
        // Directory iteration has no fixed order; the set sorts the names, so tests can pick a
        // file by its index.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
            if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(folder.Path()));
        }
        return {names.begin(), names.end()};
    }

    Bytes FramesIn(const std::string& name) const {
        // substr throws if the file is shorter than the header, so such a file fails the test.
        const std::string content = FileContent(folder / name).substr(HEADER);
        return {content.begin(), content.end()};
    }

    // The egress is prepared and handed to the ingress before StartIngress, since frames may
    // arrive from then on. The checks are EXPECT because ASSERT works only in functions that
    // return void.
    uint32_t StartDownload() {
        const uint32_t stream = platform.OpenRecording(1, 100, sim::FILE_DOWNLOAD);
        Aim(download, platform.MediaPort(), stream);
        Prepare(ingress);
        EXPECT_EQ(Prepare(egress, download), 0u);
        ingress.SetDownloadEgress(&egress);
        EXPECT_EQ(ingress.StartIngress(download), 0u);
        return stream;
    }
    std::vector<std::vector<uint32_t>> Progress() const { return reports.Words(NOTIFY_TYPE_DOWNLOAD_PROGRESS); }

    sim::CPlatform platform{{.video = {.source = sim::Source::Synthetic, .sizes = {976}}}};
    CRealVideoBusiness live;
    CDownloadRecordBusiness download;
    CRecordFileEgress egress;
    // Declared after the egress whose address it is given, and so destroyed before it.
    CNetPlaybackIngress ingress{true};
};

TEST_F(Recording, EverythingAcceptedFromTheFirstKeyFrameOnIsOnDisk) {
    std::vector<Bytes> frames;
    // Key frames are 1, 26, 51 and so on. Frame 0 comes before the first of them and is therefore
    // missing from the file.
    for (uint32_t i = 0; i < 1000; ++i) frames.push_back(Frame(i * 40, i % 25 == 1, 1000));
    CRunLog log;
    Record(live, frames);
    ASSERT_THAT(Files(), ElementsAre(MatchesRegex("gate_ID/gate_[0-9]{14}_[0-9]{14}\\.tq8")));
    EXPECT_TRUE(FramesIn(Files()[0]) == Join({frames.begin() + 1, frames.end()}));
    const std::string text = log.Read();
    EXPECT_THAT(text, HasSubstr("CTQ8RecordFile::Close Rename LocalRecordFile iResult=0"));
    EXPECT_THAT(LinesWith(text, "CTQ8RecordFile::Close LocalRecordFile["), IsEmpty())
        << "a renamed file has its own line";
}

TEST_F(Recording, WithoutAKeyFrameNothingIsLeftAndAFailedOpenDestroysNothing) {
    {
        CRunLog log;
        Record(live, {Frame(1), Frame(2)});
        EXPECT_THAT(Files(), IsEmpty());
        EXPECT_THAT(log.Read(), HasSubstr("CTQ8RecordFile::Close Rename LocalRecordFile iResult=0"))
            << "the name is completed before the file goes";
    }

    PutFile(folder / "old.tq8", "evidence");
    SetField(live.m_pszRecordFilePath, (folder / "old").native());
    // Init runs before the descriptor limit drops to 0, so the failure falls on StartEgress. The
    // limit is restored before the checks, because reading the old file back needs a descriptor
    // too.
    ASSERT_EQ(egress.Init(live, param), 0u);
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    const rlimit none{0, before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    const uint32_t result = egress.StartEgress(live);
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(result, 0xA010u);
    egress.StopEgress();
    EXPECT_EQ(FileContent(folder / "old.tq8"), "evidence");
}

TEST_F(Recording, NamesFromOutsideStayInTheFolderAndNeverReplaceAFile) {
    fs::create_directory(folder / "in");
    SetField(live.m_pszRecordFilePath, (folder / "in").native());
    // Slashes become underscores and dots stay: "../x" and "/../.." together name the folder
    // ".._x__.._..".
    SetField(live.m_pszCameraName, "../x");
    SetField(live.m_pszCameraID, "/../..");
    SetField(download.m_pszDownloadFilePath, (folder / "in").native());
    // The business holds the name in GBK, while the file's name is expected in UTF-8.
    SetField(download.m_pszCameraName, Utf8ToGbk("../大门"));
    SetField(download.m_pszEndTime, "/../../y");
    // Two of each run at once, and so want the same names while they are written and afterwards.
    {
        // All four are open at once, and the end of the block destroys them, which completes their
        // files. Each writes a different tick, so four distinct contents prove that none replaced
        // another.
        CRecordFileEgress egresses[4];
        for (uint32_t i = 0; i < 4; ++i) {
            ASSERT_EQ(Prepare(egresses[i], i < 2 ? static_cast<CBusiness&>(live) : download), 0u);
            EXPECT_EQ(egresses[i].InsertBuffer(Frame(i, true)), 0u);
        }
    }
    std::set<Bytes> contents;
    for (const std::string& name : Files()) {
        EXPECT_THAT(name, MatchesRegex(R"(in/(\.\._x__\.\._\.\./\.\._x|\.\._大门)_[._0-9]+\.tq8)"));
        contents.insert(FramesIn(name));
    }
    EXPECT_EQ(contents.size(), 4u);
}

TEST_F(Recording, RollsOverWithoutLosingOrReplacingAnything) {
    // Room for two default frames a file, so five frames make three files: 0 and 1000, 5000 and
    // 6000, then 9000.
    tuning.ulMaxFileSize = HEADER + 2 * 124;
    const std::vector<Bytes> frames{Frame(0, true), Frame(1000), Frame(5000, true), Frame(6000), Frame(9000)};
    PutFile(folder / "v1.0/rec_2.tq8", "evidence");
    SetField(download.m_pszDownloadFilePath, (folder / "v1.0/rec").native());
    Record(download, frames);
    // rec_2.tq8 is taken, so the second file becomes rec_2_2, and the third adds _3 to the name
    // before it. The dot in the folder's name must not pass for the start of an extension.
    ASSERT_THAT(Files(), ElementsAre("v1.0/rec", "v1.0/rec_2.tq8", "v1.0/rec_2_2.tq8", "v1.0/rec_2_2_3.tq8"));
    EXPECT_EQ(FileContent(folder / "v1.0/rec_2.tq8"), "evidence");
    EXPECT_EQ(Join({FramesIn(Files()[0]), FramesIn(Files()[2]), FramesIn(Files()[3])}), Join(frames));
    EXPECT_EQ(CByteReader(AsBytes(FileContent(folder / Files()[0]))).At(12103).U32(), 1u)
        << "key frames of the first file";

    fs::remove_all(folder / "v1.0");
    SetField(download.m_pszDownloadFilePath, folder.Path().native());
    Record(download, frames);
    // Each name carries its own file's span: frames at 5 and 6 seconds give 000005 and 000006.
    // Files after the first begin with the camera's ID instead of its name, and "ID" sorts before
    // "gate".
    EXPECT_THAT(Files(), ElementsAre(MatchesRegex("ID_20240101000005_20240101000006_[0-9]{14}\\.tq8"),
                                     MatchesRegex("ID_20240101000009_20240101000009_[0-9]{14}\\.tq8"),
                                     MatchesRegex("gate_20240101000000_20240101000001_[0-9]{14}\\.tq8")));
}

TEST_F(Recording, ALimitEndsItWithOneReport) {
    config.Parse("[Local_Record_Limit]\nLocalRecordLimitType=0x02\nLocalRecordMaxSecond=10\nLocalRecordMaxSize=1");
    ASSERT_EQ(Prepare(egress, live), 0u);
    EXPECT_EQ(egress.InsertBuffer(Join({Frame(5000, true), {0}})), 0x20u);
    // Time counts from tick 5000: 14999 is 9.999 seconds on, and 15000 reaches the 10 and returns
    // 2, the limit's type. 4990 lies before the start and must not wrap into a huge span.
    for (const uint32_t tick : {5000, 4990, 14999}) EXPECT_EQ(egress.InsertBuffer(Frame(tick, true)), 0u);
    EXPECT_EQ(egress.InsertBuffer(Frame(15000, true)), 2u);
    EXPECT_EQ(egress.InsertBuffer(Frame(15040)), 0xA102u);
    EXPECT_EQ(egress.InputData(Frame(15080)), 0xA102u);
    egress.StopEgress();
    // The frame that reached the limit is not in the file, nor is the one with a byte too many.
    EXPECT_EQ(FramesIn(Files()[0]).size(), 3 * 124u);
    EXPECT_EQ(CByteReader(AsBytes(FileContent(folder / Files()[0]))).At(12103).U32(), 3u);

    config.SetValue("Local_Record_Limit", "LocalRecordLimitType", "3");
    tuning.ulMaxFileSize = 600'000;
    // A file takes five of these frames at most, so none comes near 1 MB on its own; the limit has
    // to count across the roll-overs.
    Record(live, std::vector(11, Frame(0, true, 100'000)));
    // Each report names the business, the limit's type, the seconds and the size. The value that
    // does not apply is 0, although both are configured.
    EXPECT_THAT(reports.Words(NOTIFY_TYPE_LOCAL_RECORD_LIMIT),
                ElementsAre(ElementsAre(BUSINESS_ID, 2, 10, 0), ElementsAre(BUSINESS_ID, 3, 0, 1)));

    // With nobody to tell, the limit ends the recording without a word about a report.
    CRecordFileEgress untold;
    ASSERT_EQ(untold.Init(live, param), 0u);
    ASSERT_EQ(untold.StartEgress(live), 0u);
    CRunLog log;
    for (int i = 0; i < 11; ++i) untold.InsertBuffer(Frame(0, true, 100'000));
    EXPECT_FALSE(untold.IsRunning());
    const std::string text = log.Read();
    EXPECT_THAT(text, HasSubstr("WriteOneFrame Failed,ErrorCode=0x0003"));
    EXPECT_THAT(LinesWith(text, "UnifyCallBack"), IsEmpty());
}

TEST_F(Recording, RefusesBadSettingsAndMissingFolders) {
    // A setting is the text behind LocalRecordLimitType=, so a line break in it adds a second key.
    // Type 2 without a number of seconds is refused, sizes are accepted up to 99999, and a size of
    // 0 becomes 0x400, which is 1024. The empty setting leaves the whole section out.
    const struct {
        std::string setting;
        uint32_t result;
        const char* summary;
    } cases[] = {{"2", 6, nullptr},
                 {"3\nLocalRecordMaxSize=100000", 6, nullptr},
                 {"3\nLocalRecordMaxSize=99999", 0, "0x3, LocalRecordMaxSecond=0x0, LocalRecordMaxSize=0x1869F"},
                 {"3\nLocalRecordMaxSize=0", 0, "0x3, LocalRecordMaxSecond=0x0, LocalRecordMaxSize=0x400"},
                 {"2\nLocalRecordMaxSecond=0", 0, nullptr},
                 {"9", 0, "0x9, LocalRecordMaxSecond=0x0, LocalRecordMaxSize=0x0"},
                 {"", 0, nullptr}};
    for (const auto& [setting, result, summary] : cases) {
        CINIConfig settings;
        settings.Parse(setting.empty() ? "" : "[Local_Record_Limit]\nLocalRecordLimitType=" + setting);
        INIT_PARAM_INFO withSettings = param;
        withSettings.pINIConfig = &settings;
        CRunLog log;
        // The temporary egress is gone at the end of this statement, before the settings it was
        // pointed to.
        EXPECT_EQ(CRecordFileEgress().Init(live, withSettings), result) << setting;
        // The line that sums the limit up, where one was read; the default has a line of its own.
        const auto lines = LinesWith(log.Read(), "]    LocalRecordLimitType=0x");
        if (summary) {
            EXPECT_THAT(lines, ElementsAre(testing::EndsWith(std::string("LocalRecordLimitType=") + summary)));
        } else {
            EXPECT_THAT(lines, IsEmpty()) << setting;
        }
    }
    SetField(live.m_pszRecordFilePath, (folder / "missing/rec").native());
    EXPECT_EQ(egress.Init(live, param), 0xA00Fu);
}

TEST_F(Recording, AStoppedRecordingRefusesAtOnceAndClosesOnce) {
    CRunLog log;
    SetField(live.m_pszRecordFilePath, (folder / "rec").native());
    Record(live, {Frame(0, true)});
    {
        CRecordFileEgress stopped;
        ASSERT_EQ(Prepare(stopped, live), 0u);
        EXPECT_EQ(stopped.StopEgress(), 0u);
        // Three bytes are too few for a frame header, but the stopped state is checked first: the
        // result is 0xA102, and the log has no line about the size.
        EXPECT_EQ(stopped.InsertBuffer(Bytes(3)), 0xA102u);
        EXPECT_EQ(stopped.Release(), 0u);
    }
    const std::string text = log.Read();
    EXPECT_THAT(LinesWith(text, "CTQ8RecordFile::Close LocalRecordFile["), testing::SizeIs(2))
        << "one for each stop, none for the releases";
    EXPECT_THAT(LinesWith(text, "ulBufLen < sizeof(KRO_MEDIA_FRAME_HEADER)"), IsEmpty());
}

TEST_F(Recording, AKeyFrameThatCouldNotBeWrittenLeavesItsFile) {
    // The header fits and the frame does not. The file stays without a frame in it, whereas a
    // recording that meets no key frame leaves no file.
    tuning.pfnWriteFile = WriteUpTo<HEADER + 10>;
    Record(live, {Frame(0, true)});
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_THAT(FramesIn(Files()[0]), IsEmpty());

    // One that misstates its size is refused, and begins the recording all the same.
    tuning.pfnWriteFile = pwrite;
    SetField(live.m_pszRecordFilePath, (folder / "misstated").native());
    ASSERT_EQ(Prepare(egress, live), 0u);
    EXPECT_EQ(egress.InsertBuffer(Join({Frame(0, true), {0}})), 0x20u);
    EXPECT_EQ(egress.InsertBuffer(Frame(40)), 0u);
    egress.StopEgress();
    EXPECT_EQ(FramesIn("misstated.tq8"), Frame(40));
}

TEST_F(Recording, AnyFailedWriteIsReportedAndLeavesWholeFrames) {
    const std::vector<Bytes> frames{Frame(0, true), Frame(40, true), Frame(80)};
    {
        // Both limits of 200 bytes hold one frame of 124 but not two, so each recording fails at
        // its second frame and keeps the first. The file size limit gives 0xA015, the failing
        // write function 0xA018.
        const CFileSizeLimit limit(HEADER + 200);
        Record(live, frames);
    }
    // Begun after the first recording, so the failure of that one is not among the lines counted
    // below.
    CRunLog log;
    tuning.pfnWriteFile = WriteUpTo<HEADER + 200>;
    Record(live, frames);
    EXPECT_THAT(reports.Values(NOTIFY_TYPE_WRITE_FILE_ERROR), ElementsAre(0xA015, 0xA018));
    // Not even the header fits, so preparing the egress fails and its file is removed again; two
    // files remain.
    tuning.pfnWriteFile = WriteUpTo<100>;
    EXPECT_EQ(Prepare(egress, live), 0xA018u);
    ASSERT_EQ(Files().size(), 2u);
    for (const std::string& name : Files()) EXPECT_EQ(FramesIn(name), frames[0]);

    // Only the full disk of the second recording, and the one at the opening of the third.
    const std::string text = log.Read();
    EXPECT_THAT(LinesWith(text, "CTQ8RecordFile::WriteOneFrame Disk Full"), ElementsAre(HasSubstr("ERROR|")));
    EXPECT_THAT(LinesWith(text, "CRecordFileEgress::InsertBuffer WriteOneFrame Failed,ErrorCode=0xa018"),
                ElementsAre(HasSubstr("ERROR|")));
    EXPECT_THAT(LinesWith(text, "CRecordFileEgress::HandleWriteFrameError UnifyCallBack RAVO_ERROR_IEGRESS_DISK_FULL"),
                ElementsAre(HasSubstr("ERROR|")));
    EXPECT_THAT(LinesWith(text, "CTQ8RecordFile::Open Disk Full, DeleteFile"),
                ElementsAre(AllOf(HasSubstr("ERROR|"), HasSubstr("ErrorCode=0xa018"))));
}

TEST_F(Recording, ADownloadReportsEveryPercentAndThenItsEndTwice) {
    StartDownload();
    ASSERT_TRUE(Eventually([&] { return Progress().size() == 101; }));
    // The ingress stops first, so that it no longer feeds the egress when that one stops.
    ingress.StopIngress();
    egress.StopEgress();
    const auto progress = Progress();
    for (uint32_t percent = 1; percent < 100; ++percent) {
        // At 25 frames a second, one percent of 100 seconds is 25 frames. A percent is reported
        // with the first frame that lies that many seconds after the start: for 1 percent the
        // 26th, at 26 * 1000 bytes.
        EXPECT_THAT(progress[percent - 1], ElementsAre(GRESS_PORT, percent, (percent * 25 + 1) * 1000));
    }
    EXPECT_THAT(progress[99], ElementsAre(GRESS_PORT, 100, 2500 * 1000));
    EXPECT_THAT(progress[100], ElementsAre(GRESS_PORT, 100, 0xFFFFFFFF));
    // The last of the 2500 frames lies 99.96 seconds after the first, so the name ends at 00:01:39
    // and not at the 00:01:40 asked for.
    ASSERT_THAT(Files(), ElementsAre(MatchesRegex("gate_20240101000000_20240101000139_[0-9]{14}\\.tq8")));
    EXPECT_EQ(FramesIn(Files()[0]).size(), 2500 * 1000u);
    EXPECT_THAT(reports.Frames(), IsEmpty());
}

TEST_F(Recording, ADownloadStartedAgainCountsItsPercentsAnew) {
    StartDownload();
    ASSERT_TRUE(Eventually([&] { return Progress().size() == 101; }));
    ingress.StopIngress();
    egress.StopEgress();
    egress.Release();
    // Only the business needs a new stream; the ingress still has the egress that StartDownload
    // gave it.
    Aim(download, platform.MediaPort(), platform.OpenRecording(1, 100, sim::FILE_DOWNLOAD));
    ASSERT_EQ(Prepare(egress, download), 0u);
    ASSERT_EQ(ingress.StartIngress(download), 0u);
    ASSERT_TRUE(Eventually([&] { return Progress().size() == 202; }));
    // The first run made reports 0 to 100, so 101 is the first of the second run.
    EXPECT_THAT(Progress()[101], ElementsAre(GRESS_PORT, 1, 26 * 1000));
    ingress.StopIngress();
}

TEST_F(Recording, ADownloadWhoseServerFallsSilentEndsAsBroken) {
    tuning.ulReceiveTimeoutMs = 100;
    CRawSocket server(SOCK_STREAM);
    server.Listen();
    Aim(download, server.Port(), 1);
    Prepare(ingress);
    ASSERT_EQ(Prepare(egress, download), 0u);
    ingress.SetDownloadEgress(&egress);
    ASSERT_EQ(ingress.StartIngress(download), 0u);
    CRawSocket media = server.Accept();
    ASSERT_EQ(media.Receive(40).size(), 40u);
    // Answers the client's first 40 bytes with 34 zeros; the silence after that outlasts the
    // timeout of 100 ms.
    media.Send(Bytes(34));
    // The connection stays open, and nothing more comes.
    EXPECT_TRUE(Eventually([&] { return reports.Values(NOTIFY_TYPE_STREAM_STATUS) == std::vector{2u}; }));
    ingress.StopIngress();
}

TEST_F(Recording, ADownloadWhoseLastByteDoesNotFitNeverReportsSuccess) {
    CRunLog log;
    // One byte less than 2500 frames need. The last frame fails and none of it stays, which leaves
    // 2499 whole frames and 99 as the last percent.
    tuning.pfnWriteFile = WriteUpTo<HEADER + 2500 * 1000 - 1>;
    const uint32_t stream = StartDownload();
    // Cutting the stream before all of it was sent would lose frames on the way, and the last one
    // would never meet the full disk.
    ASSERT_TRUE(Eventually([&] { return platform.Stream(stream).finished; }));
    platform.CutStream(stream);
    ASSERT_TRUE(Eventually([&] { return reports.Values(NOTIFY_TYPE_STREAM_STATUS).size() == 2; }));
    EXPECT_THAT(reports.Values(NOTIFY_TYPE_WRITE_FILE_ERROR), ElementsAre(0xA018));
    EXPECT_EQ(Progress().back()[1], 99u);
    EXPECT_EQ(FramesIn(Files().at(0)).size(), 2499 * 1000u);
    ingress.StopIngress();
    EXPECT_THAT(
        LinesWith(log.Read(), "CNetVideoReceiver::TcpMediaDataReceive recvWithTimeout Receive pack header error:"),
        testing::SizeIs(1))
        << "a closed connection ends a download too";
}

}  // namespace
