#include "middleware/media/media_results.h"
#include "middleware/media/tuning.h"
#include "platform/text/text.h"
#include "simulator/frames.h"
#include "tests/middleware/routing/routing_rig.h"
#include "tests/middleware/routing/run_log.h"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Field;

class Hub : public CRoutingRig {
protected:
    void SetUp() override { ASSERT_EQ(Boot(), 0u); }

    CVideoBusiness& View(int camera) {
        auto& view = Business(BUSINESS_TYPE_REAL_VIDEO, camera);
        EXPECT_EQ(Start(view), 0u);
        return view;
    }

    bool IsConnected(const CVideoBusiness& business) {
        return Eventually([&] { return m_platform.Stream(business.m_ulStreamID).connections == 1; });
    }

    bool ShowsMore(const CBusiness& business, size_t frames) {
        return Shows(business, m_plugin.Frames(business.m_lWnd) + frames);
    }

    /// Plays a record file to its end.
    std::vector<sim::SyntheticFrame> FramesIn(const std::string& fileName) {
        auto& playback = Business(BUSINESS_TYPE_PLAY_LOCAL_RECORD);
        PrepareFile(playback, fileName);
        const RAVO_PLAYBACK_COMMAND fastest{RAVO_PLAYBACK_OPERCODE_SPEED, RAVO_PLAYBACK_SPEED_FOURFOLD};
        EXPECT_EQ(Call(&IStreamMgr::StartBusiness, playback), 0u);
        EXPECT_EQ(Call(&IStreamMgr::PlayRecordControl, playback, fastest), 0u);
        EXPECT_TRUE(Hears(NOTIFY_TYPE_RECORD_PROGRESS, {playback.m_lBusinessID, RAVO_PROGRESS_FINISHED}));
        EXPECT_TRUE(Shows(playback, 1));
        return Shown(playback);
    }
};

MATCHER(CountsUp, "has neither gap nor repeat") {
    return std::ranges::adjacent_find(arg, [](auto a, auto b) { return b.number != a.number + 1; }) == arg.end();
}

auto AreOfCamera(int camera) {
    return Each(Field(&sim::SyntheticFrame::camera, camera));
}

TEST_F(Hub, ViewsOfOneCameraShareOneChannelUntilTheLastStops) {
    auto& first = View(1);
    ASSERT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {first.m_lBusinessID, STREAM_STATE_STARTED}));
    auto& second = View(1);
    const uint32_t a = first.m_lBusinessID, b = second.m_lBusinessID;
    EXPECT_EQ(Call(&IStreamMgr::StartBusiness, second), 0u) << "a repeated start does nothing";
    EXPECT_THAT(Reports(NOTIFY_TYPE_STREAM_STATUS), ElementsAre(Words{a, 1}, Words{b, 1}));

    EXPECT_EQ(Stop(first), 0u);
    EXPECT_THAT(Reports(NOTIFY_TYPE_STREAM_REQUEST), ElementsAre(Words{a, 0, 0}, Words{b, 2, a}));
    ASSERT_TRUE(ShowsMore(second, 10));
    EXPECT_EQ(Stop(second), 0u);
    EXPECT_THAT(Reports(NOTIFY_TYPE_STREAM_REQUEST), ElementsAre(Words{a, 0, 0}, Words{b, 2, a}, Words{b, 1, 0}));
    EXPECT_EQ(Stop(second), 0x200u);

    EXPECT_THAT(Shown(second), CountsUp());
    EXPECT_EQ(m_platform.MediaRequests().size(), 1u);
    EXPECT_EQ(m_plugin.Instances(), 0u);
}

TEST_F(Hub, AStopClosesTheChannelBeforeItUnfilesTheBusinessAndLogsBothEnds) {
    CRunLog log;
    auto& view = View(1);
    m_onStreamRequest = [](const STREAM_REQUEST& request) {
        if (request.lCommand == STREAM_REQUEST_STOP) LOG_INFO("The channel closes.");
    };
    ASSERT_EQ(Stop(view), 0u);
    const std::string text = log.Read();
    const size_t lines[] = {
        text.find(Format("Enter CGressNet::StopBusiness ulBusinessID %#x", view.m_lBusinessID)),
        text.find("The channel closes."), text.find("after DeleteDispatchIngressArray"),
        text.find("content after DeleteBusinessGressItem"),
        text.find(Format("Leave CGressNet::StopBusiness ulBusinessID %#x, lRet 0", view.m_lBusinessID))};
    EXPECT_NE(lines[4], std::string::npos) << text;
    EXPECT_TRUE(std::ranges::is_sorted(lines)) << text;
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("DeleteDispatchIngressArray m_DispatchIngressArray")));
}

TEST_F(Hub, TheNewBusinessesTypeAndKeyDecideWhetherItShares) {
    CGressNet hub(false);
    ASSERT_EQ(hub.Init({&m_connMgr, &m_config, &m_timer, &m_bus}, 1), 0u);
    const auto key = [&](uint32_t type, int camera, uint32_t channel, const char* file = "a", int seconds = 30) {
        auto& business = Business(type, camera, seconds);
        SetField(business.m_pszDecoderID, "20000000000400000001");
        business.m_ulChannelID = channel;
        if (auto* pLocal = dynamic_cast<CPlayLocalRecordBusiness*>(&business))
            SetField(pLocal->m_pszLocalFileName, file);
        CStreamInfo info;
        EXPECT_EQ(hub.ConvertBusiness2StreamInfo(business, info), 0u);
        return info;
    };
    const struct {
        CStreamInfo running, candidate;
        bool shares;
    } cases[] = {
        {key(0x01, 1, 1), key(0x81, 1, 2), true},           {key(0x81, 1, 1), key(0x71, 2, 1), false},
        {key(0x05, 1, 1), key(0x01, 1, 1), true},           {key(0x01, 1, 1), key(0x05, 1, 1), false},
        {key(0x03, 1, 1), key(0x03, 1, 1), false},          {key(0x04, 1, 1), key(0x04, 1, 1), false},
        {key(0x02, 1, 1), key(0x02, 1, 1), false},          {key(0x03, 1, 1), key(0x01, 1, 1), false},
        {key(0x82, 1, 1), key(0x72, 2, 1), true},           {key(0x82, 1, 1), key(0x72, 1, 2), false},
        {key(0x82, 1, 1), key(0x73, 1, 1), false},          {key(0x72, 1, 1), key(0x82, 1, 1), true},
        {key(0x72, 1, 1), key(0x82, 2, 1), false},          {key(0x82, 1, 1), key(0x82, 1, 1, "a", 31), false},
        {key(0x73, 1, 1, "a"), key(0x83, 1, 1, "a"), true}, {key(0x73, 1, 1, "a"), key(0x83, 1, 1, "b"), false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.running.Compare(entry.candidate, 1, enIngressBaseType), entry.shares)
            << "case " << &entry - cases;
    }
}

TEST_F(Hub, ABrokenStreamIsReportedToAllAndSharedNoMore) {
    auto& first = View(1);
    auto& second = View(1);
    ASSERT_EQ(Record(second, "a.tq8"), 0u);
    ASSERT_TRUE(Shows(first, 1));
    m_platform.CutStream(first.m_ulStreamID);
    for (const uint32_t id : {first.m_lBusinessID, second.m_lBusinessID, second.m_lBusinessID | 0x0F000000}) {
        EXPECT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {id, STREAM_STATE_BROKEN}));
    }
    auto& third = View(1);
    EXPECT_EQ(Reports(NOTIFY_TYPE_STREAM_REQUEST).back(), (Words{third.m_lBusinessID, STREAM_REQUEST_NEW, 0}));
    EXPECT_TRUE(Shows(third, 1));
}

TEST_F(Hub, ABusinessWithoutAChannelNeitherLendsNorClosesOne) {
    auto& refused = Business(BUSINESS_TYPE_REAL_VIDEO);
    m_channelRefusal = 0x6005;
    EXPECT_EQ(Start(refused), 0x6005u);
    m_channelRefusal = 0;
    auto& view = View(1);
    EXPECT_TRUE(Shows(view, 1));
    EXPECT_EQ(Stop(view), 0u);
    auto& later = View(1);
    EXPECT_TRUE(Shows(later, 1));
    EXPECT_EQ(Stop(refused), 0u);
    EXPECT_THAT(Reports(NOTIFY_TYPE_STREAM_REQUEST),
                ElementsAre(Words{refused.m_lBusinessID, 0, 0}, Words{view.m_lBusinessID, 0, 0},
                            Words{view.m_lBusinessID, 1, 0}, Words{later.m_lBusinessID, 0, 0}));
}

TEST_F(Hub, NothingQueuedForAStoppedStreamReachesTheNextHolderOfItsPort) {
    CRunLog log;
    sim::Video flood = QuickVideo();
    flood.interval = {};
    flood.sizes = {16};
    SetVideo(flood);
    uint32_t successor = 0;
    {
        const CAutoLock reportsStayQueued(m_bus);
        for (int camera = 1; camera <= 20; ++camera) {
            auto& view = View(camera);
            ASSERT_TRUE(Shows(view, 1));
            if (camera % 2 == 0) {
                m_platform.CutStream(view.m_ulStreamID);
                ASSERT_TRUE(Eventually([&] { return m_platform.Stream(view.m_ulStreamID).connections == 0; }));
            }
            EXPECT_EQ(Stop(view), 0u);
            EXPECT_THAT(Shown(view), AreOfCamera(camera));
        }
        SetVideo(QuickVideo());
        successor = View(21).m_lBusinessID;
    }
    // Reports keep their order, so this one comes behind all that were stale.
    const uint32_t marker = View(22).m_lBusinessID;
    ASSERT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {marker, STREAM_STATE_STARTED}));
    ASSERT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {successor, STREAM_STATE_STARTED}));
    EXPECT_EQ(Reports(NOTIFY_TYPE_STREAM_STATUS).size(), 2u);
    // A stale report is dropped as one about a port that no business uses.
    EXPECT_THAT(log.Read(),
                testing::AllOf(testing::HasSubstr("Leave CGressNet::CallbackEvent call "
                                                  "FindBusinessIDByGressPortID enIngressBaseType failed! "
                                                  "ErrorCode is 0x9003."),
                               testing::HasSubstr("CGressNet::ProcUpReport, ulNotifyType 0x3, ret 36867.")));
}

TEST_F(Hub, CarriesAHundredStreamsIntoFourHundredEgressesAndLosesNoFrame) {
    constexpr int STREAMS = 100, VIEWS_EACH = 4, FRAMES = 45, BURST = 15;
    SetVideo({.source = sim::Source::Silent});
    std::vector<CVideoBusiness*> views;
    for (int camera = 1; camera <= STREAMS; ++camera) views.push_back(&View(camera));
    EXPECT_EQ(Start(Business(BUSINESS_TYPE_REAL_VIDEO, STREAMS + 1)), 0x9009u);
    for (int i = STREAMS; i < STREAMS * VIEWS_EACH; ++i) views.push_back(&View(i % STREAMS + 1));
    EXPECT_EQ(Start(Business(BUSINESS_TYPE_REAL_VIDEO, 1)), 0x9008u);

    std::vector<std::vector<sim::Bytes>> frames;
    for (int stream = 0; stream < STREAMS; ++stream) {
        ASSERT_TRUE(IsConnected(*views[stream]));
        frames.push_back(sim::MakeFrames(stream + 1, QuickVideo(), FRAMES));
    }
    // In bursts that fit into the dispatch queue, so that a slow machine passes too.
    for (int sent = 1; sent <= FRAMES; ++sent) {
        for (int stream = 0; stream < STREAMS; ++stream) {
            m_platform.PushFrame(views[stream]->m_ulStreamID, frames[stream][sent - 1]);
        }
        if (sent % BURST != 0) continue;
        for (const auto* pView : views) ASSERT_TRUE(Shows(*pView, sent));
    }
    for (size_t i = 0; i < views.size(); ++i) {
        ASSERT_THAT(Shown(*views[i]), testing::AllOf(CountsUp(), AreOfCamera(i % STREAMS + 1)));
    }

    // The refused view has left no count behind: stopping camera 1's four frees its port.
    for (int i = 0; i < VIEWS_EACH; ++i) EXPECT_EQ(Stop(*views[i * STREAMS]), 0u);
    View(STREAMS + 1);
}

TEST_F(Hub, SoundSnapshotsAndDecodedFramesConcernTheRightWindow) {
    auto& view = View(1);
    ASSERT_TRUE(Shows(view, 1));
    EXPECT_EQ(Call(&IStreamMgr::PlayAudio, view, true), 0u);
    EXPECT_EQ(Call(&IStreamMgr::SetVolume, view, 40), 0u);
    EXPECT_EQ(Call(&IStreamMgr::PlayAudio, view, false), 0u);
    EXPECT_THAT(m_plugin.Calls(), testing::IsSupersetOf({"StartAudio", "SetAudioVolume 40", "StopAudio"}));
    EXPECT_EQ(Call(&IStreamMgr::CaptureImage, view, (m_dir / "a.bmp").c_str()), 0u);
    EXPECT_EQ(FileContent(m_dir / "a.bmp"), "BM");

    auto& callback = Business(BUSINESS_TYPE_STREAM_CALLBACK);
    callback.m_ulStreamCallBackType = 1;
    ASSERT_EQ(Start(callback), 0u);
    ASSERT_TRUE(Shows(callback, 1));
    const CAutoLock decodedFramesDoNotWaitForIt(m_bus);
    std::jthread([&] { m_plugin.EmitDecoded(callback.m_lWnd, {.nType = DECODED_TYPE_VIDEO}, sim::Bytes(8)); }).join();
    ASSERT_EQ(Reports(NOTIFY_TYPE_STREAM_CALLBACK).size(), 1u);
    EXPECT_EQ(Reports(NOTIFY_TYPE_STREAM_CALLBACK)[0][0], callback.m_lBusinessID);
}

TEST_F(Hub, ARecordingHoldsThePlaybackThatItRecordsAndEndsWithIt) {
    auto& live = View(1);
    ASSERT_TRUE(Shows(live, 100));  // its frame numbers are now beyond any of the playback's

    auto& playback = Business(BUSINESS_TYPE_PLAY_NET_RECORD, 1, 2);
    ASSERT_EQ(Call(&IStreamMgr::InitBusiness, playback), 0u);
    ASSERT_EQ(Record(playback, "a.tq8"), 0u);
    ASSERT_EQ(Call(&IStreamMgr::StartBusiness, playback), 0u);
    ASSERT_TRUE(Hears(NOTIFY_TYPE_RECORD_PROGRESS, {playback.m_lBusinessID, 1}));
    EXPECT_EQ(Stop(playback), 0u);
    EXPECT_EQ(Call(&IStreamMgr::StopLocalRecord, playback), 0x9003u);

    EXPECT_THAT(Reports(NOTIFY_TYPE_STREAM_REQUEST),
                ElementsAre(Words{live.m_lBusinessID, 0, 0}, Words{playback.m_lBusinessID, 0, 0},
                            Words{playback.m_lBusinessID, 1, 0}));
    // The recording hears of the playback's progress under its own inner ID.
    EXPECT_THAT(
        Reports(NOTIFY_TYPE_RECORD_PROGRESS),
        Each(ElementsAre(testing::AnyOf(playback.m_lBusinessID, playback.m_lBusinessID | 0x0F000000), testing::_)));
    EXPECT_THAT(FramesIn("a.tq8"),
                testing::AllOf(CountsUp(), Each(Field(&sim::SyntheticFrame::number, testing::Lt(50u)))));
}

TEST_F(Hub, AFailedWriteIsReportedUnderItsOwnRecordingEvenAfterThatHasStopped) {
    static std::atomic<int> s_failedWrites = -1;
    m_mediaTuning.pfnWriteFile = [](int fd, const void* pData, size_t size, off_t offset) {
        if (s_failedWrites < 0) return pwrite(fd, pData, size, offset);
        ++s_failedWrites;
        errno = EIO;
        return ssize_t{-1};
    };
    auto& first = View(1);
    auto& second = View(2);
    ASSERT_EQ(Record(first, "a.tq8"), 0u);
    {
        const CAutoLock reportsStayQueued(m_bus);
        s_failedWrites = 0;
        ASSERT_TRUE(Eventually([] { return s_failedWrites > 0; }));
        EXPECT_EQ(Call(&IStreamMgr::StopLocalRecord, first), 0u);
        s_failedWrites = -1;
        ASSERT_EQ(Record(second, "b.tq8"), 0u);  // on the same egress port
    }
    ASSERT_TRUE(Eventually([&] { return !Reports(NOTIFY_TYPE_ERROR).empty(); }));
    m_pStreamMgr->Exit();
    EXPECT_THAT(Reports(NOTIFY_TYPE_ERROR),
                ElementsAre(Words{RAVO_ERROR_IEGRESS_WRITE_FAILED, first.m_lBusinessID | 0x0F000000}));
}

TEST_F(Hub, StatisticsNeverCrowdOutABrokenStream) {
    m_mediaTuning.ulStatisticsPeriodMs = 1;
    std::vector<CVideoBusiness*> views;
    {
        const CAutoLock reportsStayQueued(m_bus);
        for (int camera = 1; camera <= 20; ++camera) views.push_back(&View(camera));
        for (const auto* pView : views) ASSERT_TRUE(Shows(*pView, 100));
        m_platform.CutStream(views[0]->m_ulStreamID);
        ASSERT_TRUE(ShowsMore(*views[1], 50));
    }
    EXPECT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {views[0]->m_lBusinessID, STREAM_STATE_BROKEN}));
    EXPECT_GE(Reports(NOTIFY_TYPE_BASIC_MEDIA_INFO).size(), 200u);
    m_pStreamMgr->Exit();
}

TEST_F(Hub, ThePlatformsProgressReportReachesItsPlaybackAndIsAnswered) {
    const MEDIA_PROGRESS_INFO report{.StreamID = 7, .StartTime = 1000, .TransactionNo = 9};
    EXPECT_EQ(Call(&IStreamMgr::HandleMediaProgressReport, View(1), report), 0x9002u);

    // Before the start: once a frame has been played, the playback knows its first tick without a report.
    auto& playback = Business(BUSINESS_TYPE_PLAY_NET_RECORD);
    ASSERT_EQ(Call(&IStreamMgr::InitBusiness, playback), 0u);
    EXPECT_EQ(Call(&IStreamMgr::HandleMediaProgressReport, playback, report), 0u);
    ASSERT_EQ(Call(&IStreamMgr::StartBusiness, playback), 0u);
    EXPECT_TRUE(Hears(NOTIFY_TYPE_MEDIA_PROGRESS_RSP, {7, 0, 0, 0, 1000, 9}));
}

TEST_F(Hub, ADownloadReachesItsFileWhole) {
    Download(3, 2, "a.tq8");
    auto& playback = Business(BUSINESS_TYPE_PLAY_LOCAL_RECORD);
    PrepareFile(playback, "a.tq8");
    for (int start = 0; start < 2; ++start) EXPECT_EQ(Call(&IStreamMgr::StartBusiness, playback), 0u);
    ASSERT_TRUE(Shows(playback, 2 * sim::FRAME_RATE));
    EXPECT_THAT(Shown(playback), testing::AllOf(CountsUp(), AreOfCamera(3)));
    EXPECT_EQ(Reports(NOTIFY_TYPE_STREAM_REQUEST).size(), 2u) << "a file needs no channel";
}

TEST_F(Hub, TalkBacksShareTheMicrophoneAndEachUsesItsViewsConnection) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CVideoBusiness* const views[] = {&View(1), &View(2)};
    const auto packets = [&](int i) { return m_platform.Stream(views[i]->m_ulStreamID).talk.size(); };
    for (CVideoBusiness* pView : views) {
        ASSERT_TRUE(Shows(*pView, 1));
        pView->m_ulEncodeType = static_cast<uint32_t>(sim::Encoder::Ketrel);  // takes plain PCM
        ASSERT_EQ(Call(&IStreamMgr::InitAudioCall, *pView), 0u);
        ASSERT_EQ(Call(&IStreamMgr::StartAudioCall, *pView), 0u);
    }
    {
        CRunLog log;
        EXPECT_EQ(Call(&IStreamMgr::InitAudioCall, *views[0]), 0x9001u);
        // Filed only once its ports are taken, which it then gives back.
        const std::string text = log.Read();
        const size_t egress = text.find("in IGressInfoItem::CreateGress create enReverseAudioEgress");
        const size_t refused = text.find("CGressNet::InitBusiness call InsertBusinessGressItem failed!", egress);
        ASSERT_NE(refused, std::string::npos);
        EXPECT_LT(egress, refused);
    }
    ASSERT_TRUE(Eventually([&] { return packets(0) > 0 && packets(1) > 0; }));

    int32_t volume = 0;
    for (const auto& [given, kept] : {std::pair{-5, 0}, {150, 100}}) {
        EXPECT_EQ(Call(&IStreamMgr::SetVolumeForAudioCall, given), 0u);
        EXPECT_EQ(Call(&IStreamMgr::GetVolumeForAudioCall, volume), 0u);
        EXPECT_EQ(volume, kept);
    }

    EXPECT_EQ(Call(&IStreamMgr::StopAudioCall, *views[0]), 0u);
    const size_t sent = packets(1);
    EXPECT_TRUE(Eventually([&] { return packets(1) > sent + 2; }));
    EXPECT_EQ(Stop(*views[1]), 0u);
    EXPECT_EQ(Call(&IStreamMgr::GetVolumeForAudioCall, volume), 0x200u) << "the view took its talk-back with it";
}

}  // namespace
