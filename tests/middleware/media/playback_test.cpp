/*
 * Checks the cache and the pacer alone, then playback from a recorded file that the test writes,
 * then playback from a simulated platform. Commands go in through PlayRecordControl; frames,
 * positions and requests to the platform come back as reports. These arrive on another thread, so
 * the tests wait for them with Eventually. Many tests pause or set a step before any frame can go
 * out, so that later commands meet a known state.
 */
#include "middleware/media/local_playback_ingress.h"
#include "middleware/media/net_playback_ingress.h"
#include "middleware/media/playback_cache.h"
#include "middleware/media/tq8_record_file.h"
#include "platform/text/text.h"
#include "tests/middleware/media/media_test.h"

using namespace std::chrono_literals;

namespace {

constexpr uint8_t SPEED = 1, SEEK = 2, PAUSE = 3, CONTINUE = 4, STOP = 5, STEP = 6, BACKWARD = 7;
constexpr uint32_t END = 0xFFFFFFFF;

TEST(PlaybackCache, AsksOnlyWhenItEntersAnotherBand) {
    std::vector<uint32_t> asked;
    uint32_t answer = 0;
    CPlaybackCache cache([&](uint32_t status) { return asked.push_back(status), answer; });
    cache.Init(10000);
    Bytes buffer(10000);
    const auto push = [&](size_t percent) { return cache.PushOneFrame(Frame(0, false, percent * 100)); };
    const auto pop = [&] { return cache.PopOneFrame(buffer); };

    // The fill goes 20, 26, 41, 45, 25, 19, 90, 75, 71, 0.
    push(20), push(6), push(15), push(4), pop(), pop(), push(71), pop(), pop();
    EXPECT_THAT(asked, ElementsAre(2, 1, 3));
    // The fill stands at 71 percent, so 30 more would make 10100 bytes in a cache of 10000, and
    // the frame is refused.
    EXPECT_EQ(push(30), 0x7596u);
    // An answer other than 0 leaves the question open: it comes again at the next moves until 0 is
    // given. ResetSendStatus makes the cache ask once more in the same band, and after
    // NotifyReceiveFinish(true) even a push of 50 percent asks nothing.
    answer = 4;
    pop(), push(1);
    answer = 0;
    push(1), push(1);
    cache.ResetSendStatus();
    push(1);
    cache.NotifyReceiveFinish(true);
    push(50);
    EXPECT_THAT(asked, ElementsAre(2, 1, 3, 1, 1, 1, 1));

    EXPECT_EQ(cache.PopOneFrame(std::span(buffer).first(99)), 0xB001u);
    EXPECT_EQ(pop(), 0xB000u);
}

TEST(PlaybackPacer, ScalesGapsAndNeverRunsAhead) {
    // Speed 3 is the normal one: a gap of 40 ms stays 40, and becomes 160 at speed 1 and 10 at
    // speed 5. The unknown speeds 0 and 9 pace as 3 does. A gap of 1000 ms is kept, while 1001
    // gives 50.
    const std::tuple<uint32_t, uint32_t, std::chrono::milliseconds> cases[] = {
        {1, 40, 160ms}, {2, 40, 80ms}, {3, 1000, 1000ms}, {4, 40, 20ms},
        {5, 40, 10ms},  {9, 40, 40ms}, {0, 40, 40ms},     {3, 1001, 50ms}};
    for (const auto& [speed, gap, delay] : cases) EXPECT_EQ(CPlaybackPacer::GetPlaybackDelay(speed, gap), delay);

    CPlaybackPacer pacer;
    pacer.Start();
    const auto start = CPlaybackPacer::Clock::now();
    auto sent = start;
    // The first frame has no gap and so no wait; the others add up to 40 + 0 + 40 = 80 ms. Only
    // the lower bound is checked, as a busy machine may take longer.
    for (const auto gap : {std::optional<uint32_t>(), {40}, {0}, {40}}) {
        EXPECT_TRUE(pacer.WaitForTurn(gap, sent));
        sent = CPlaybackPacer::Clock::now();
    }
    EXPECT_GE(CPlaybackPacer::Clock::now() - start, 80ms);
}

struct Playback : MediaTest {
    std::vector<uint32_t> Positions() const { return reports.Values(NOTIFY_TYPE_RECORD_PROGRESS); }
    bool Ended() {
        return Eventually([&] { return std::ranges::count(Positions(), END) > 0; });
    }
    bool Shown(size_t frames) {
        return Eventually([&] { return reports.Ticks().size() >= frames; });
    }
};

// Parse must come first, as it writes the file, closes it and has the ingress read it. An ASSERT
// in these helpers leaves only the helper, so the test itself goes on.
struct LocalPlayback : Playback {
    /// Pictures half a second apart, each with sound, or with sound of its own a quarter of a second later; every
    /// second one is a key frame.
    void Parse(uint32_t pictures, bool bSoundApart = false) {
        CTQ8RecordFile file;
        file.Open({.path = folder / "a.tq8", .bWrite = true});
        for (uint32_t i = 0; i < pictures; ++i) {
            const sim::FrameHeader picture{.tick = i * 500, .key = i % 2 == 0};
            file.WriteOneFrame(sim::MakeFrame(picture, Bytes(9), bSoundApart ? Bytes() : Bytes(9)));
            if (bSoundApart) file.WriteOneFrame(sim::MakeFrame({.tick = i * 500 + 250}, {}, Bytes(9)));
        }
        file.Close();
        Prepare(ingress);
        SetField(business.m_pszLocalFileName, (folder / "a.tq8").native());
        ASSERT_EQ(ingress.ParseRecordFile(business, info), 0u);
    }
    void StartPaused() {
        // The pause goes in before the start, or frames would go out before the test asks for
        // them.
        ingress.PlayRecordControl({PAUSE});
        ASSERT_EQ(ingress.StartIngress(business), 0u);
    }
    void Step() {
        // Counted before the command: counted after it, a quick frame could be included, and the
        // wait would be for one that never comes.
        const size_t before = reports.Ticks().size();
        ingress.PlayRecordControl({STEP, 0});
        ASSERT_TRUE(Shown(before + 1));
    }

    CPlayLocalRecordBusiness business;
    RECORD_FILE_INFO info{};
    CLocalPlaybackIngress ingress;
};

TEST_F(LocalPlayback, PlaysEachFrameOnceAndReportsSecondsStatisticsAndTheEnd) {
    // Must come before Parse, whose Prepare initialises the ingress with this tuning.
    tuning.ulStatisticsPeriodMs = 1;
    Parse(6);
    business.m_lBusinessID = BUSINESS_ID;
    ingress.PlayRecordControl({PAUSE});
    EXPECT_EQ(ingress.StartIngress(business), 0u);
    // A second start and a parse during playback both give 0 and disturb nothing: each tick below
    // still comes once.
    EXPECT_EQ(ingress.StartIngress(business), 0u);
    EXPECT_EQ(ingress.ParseRecordFile(business, info), 0u);
    ingress.PlayRecordControl({SPEED, 5});
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Ended());
    EXPECT_THAT(reports.Ticks(), ElementsAre(0, 500, 1000, 1500, 2000, 2500));
    EXPECT_THAT(Positions(), ElementsAre(1, 2, END));
    EXPECT_THAT(reports.Words(NOTIFY_TYPE_BASIC_MEDIA_INFO),
                testing::Contains(ElementsAre(BUSINESS_ID, 2, 0, testing::Gt(1), 0, 0, testing::_, testing::_)));
}

TEST_F(LocalPlayback, StepsSeeksAndPlaysBackward) {
    Parse(20);
    ingress.PlayRecordControl({PAUSE});
    ingress.PlayRecordControl({SEEK, 7});
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    Step();
    // The last picture is at 9.5 seconds, so this seek has no effect and the next step gives 7500,
    // the picture after 7000.
    ingress.PlayRecordControl({SEEK, 99});
    Step();
    ingress.PlayRecordControl({SEEK, 2});
    Step();
    ingress.PlayRecordControl({SPEED, 5});
    ingress.PlayRecordControl({BACKWARD});
    ASSERT_TRUE(Ended());
    // Backward shows key frames only, which stand at the whole seconds, and begins with 2000
    // again. The places sought, 7 and 2, are not reported as positions.
    EXPECT_THAT(reports.Ticks(), ElementsAre(7000, 7500, 2000, 2000, 1000, 0));
    EXPECT_THAT(Positions(), ElementsAre(1, 0, END));
}

TEST_F(LocalPlayback, NoStepIntervalBlocksContinueOrStop) {
    Parse(20);
    // This is the longest interval a step can have. If stopping or continuing did not break the
    // wait, the test would hang or show no frame.
    ingress.PlayRecordControl({STEP, 0xFFFFFFFF});
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    ingress.StopIngress();
    ASSERT_EQ(ingress.StartIngress(business), 0u);
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Shown(1));
    ingress.PlayRecordControl({STEP, 0xFFFFFFFF});
    ingress.StopIngress();
    EXPECT_EQ(reports.Ticks().front(), 0u);
    EXPECT_THAT(Positions(), testing::Not(testing::Contains(END)));
}

TEST_F(LocalPlayback, SoundOfItsOwnIsNeitherPacedNorAStep) {
    Parse(4, true);
    CRunLog log;
    StartPaused();
    Step();
    Step();
    // The second step may return on the sound at 250 alone, so this waits for the picture at 500
    // too.
    ASSERT_TRUE(Shown(3));
    ingress.PlayRecordControl({SPEED, 5});
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Ended());
    EXPECT_THAT(reports.Ticks(), ElementsAre(0, 250, 500, 750, 1000, 1250, 1500, 1750));

    const std::string text = log.Read();
    // The first picture of all goes at once, and says nothing of it.
    EXPECT_THAT(LinesWith(text, "CLocalPlaybackIngress::SleepFrameInterval Single Frame"), testing::SizeIs(1));
    EXPECT_THAT(LinesWith(text, "CLocalPlaybackIngress::SleepFrameInterval Skip Audio"), IsEmpty());
    EXPECT_THAT(LinesWith(text, "CLocalPlaybackIngress::SleepFrameInterval m_ulPlaybackDelay==0"), IsEmpty());
}

TEST_F(LocalPlayback, ThePictureAfterASeekWaitsItsTurn) {
    Parse(6);
    CRunLog log;
    StartPaused();
    Step();
    Step();
    ingress.PlayRecordControl({SEEK, 2});
    ingress.PlayRecordControl({SPEED, 5});
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Ended());
    EXPECT_THAT(reports.Ticks(), ElementsAre(0, 500, 2000, 2500));
    // Paced by the gap before the seek, as any picture but the first of all.
    EXPECT_THAT(LinesWith(log.Read(), "CLocalPlaybackIngress::SleepFrameInterval ulPassedTime="), testing::SizeIs(2));
}

TEST_F(LocalPlayback, APictureThatWaitsForItsTurnGoesOutThoughAPauseComes) {
    Parse(6);
    CRunLog log;
    StartPaused();
    Step();
    ingress.PlayRecordControl({SPEED, 1});
    ingress.PlayRecordControl({CONTINUE});
    // Two seconds at a quarter of the speed.
    ASSERT_TRUE(Eventually([&] { return !LinesWith(log.SoFar(), "SleepFrameInterval ulPassedTime=").empty(); }));
    // The log has just shown the picture's wait begin, a gap of 500 ms times four, so the pause
    // arrives before the picture is out.
    const size_t shown = reports.Ticks().size();
    ingress.PlayRecordControl({PAUSE});
    EXPECT_TRUE(Shown(shown + 1));
}

TEST_F(LocalPlayback, ParsesTheFileAgainUnlessItPlays) {
    Prepare(ingress);
    SetField(business.m_pszLocalFileName, (folder / "a.tq8").native());
    EXPECT_EQ(ingress.ParseRecordFile(business, info), 0xA00Fu);
    PutFile(folder / "a.tq8", "text");
    EXPECT_EQ(ingress.ParseRecordFile(business, info), 0xA01Au);
    Parse(6);
    // With the file gone the parse must fail again; a result kept from the earlier parse would
    // give 0.
    std::filesystem::remove(folder / "a.tq8");
    EXPECT_EQ(ingress.ParseRecordFile(business, info), 0xA00Fu);
}

// The simulated source is silent unless a test changes it, so the frames are those that the test
// pushes. The span is ten minutes, which makes 599 the last second that a seek may name.
struct NetPlayback : Playback {
    static constexpr MEDIA_PROGRESS_INFO FINISHED{.SectionNo = 1};

    NetPlayback() {
        Prepare(ingress);
        SetField(business.m_pszStartTime, "20240101000000");
        SetField(business.m_pszEndTime, "20240101001000");
    }
    void Start(uint32_t channel) {
        stream = channel;
        Aim(business, platform.MediaPort(), stream);
        ASSERT_EQ(ingress.StartIngress(business), 0u);
        ASSERT_TRUE(Eventually([&] { return platform.Stream(stream).connections == 1; }));
    }
    void Push(const std::vector<uint32_t>& ticks, size_t size = 124) {
        for (const uint32_t tick : ticks) platform.PushFrame(stream, Frame(tick, false, size));
    }
    std::vector<sim::PlaybackCommand> Commands() const {
        std::vector<sim::PlaybackCommand> commands;
        for (const Bytes& body : reports.Bodies(NOTIFY_TYPE_VCR)) {
            // The operation is the single byte at 4, so its 32-bit parameter starts unaligned at
            // 5.
            commands.push_back({body.at(4), CByteReader(body).At(5).U32()});
        }
        return commands;
    }
    bool Asked(uint8_t operation) {
        return Eventually([&] { return std::ranges::count(Commands(), sim::PlaybackCommand{operation}) > 0; });
    }

    sim::CPlatform platform{{.video = {.source = sim::Source::Silent}}};
    uint32_t stream = 0;
    CPlayNetRecordBusiness business;
    CNetPlaybackIngress ingress{false};
};

TEST_F(NetPlayback, AnswersTheStartReportOnceTheMediaServerHasAnswered) {
    EXPECT_EQ(ingress.HandleMediaProgressReport({1, 2, 3, 4, 5000, 6}), 0u);
    EXPECT_THAT(reports.Bodies(NOTIFY_TYPE_MEDIA_PROGRESS_RSP), IsEmpty());
    Start(platform.OpenLive(1));
    Push({7000});
    // The position counts from the start time in the report: 7000 - 5000 ms makes 2 seconds.
    ASSERT_TRUE(Eventually([&] { return Positions() == std::vector<uint32_t>{2}; }));
    EXPECT_EQ(ingress.HandleMediaProgressReport({1, 2, 3, 4, 6000, 7}), 3u);
    EXPECT_THAT(reports.Words(NOTIFY_TYPE_MEDIA_PROGRESS_RSP), ElementsAre(ElementsAre(1, 2, 3, 4, 5000, 6)));
    ingress.StopIngress();
    EXPECT_EQ(Commands(), (std::vector<sim::PlaybackCommand>{{CONTINUE}, {SPEED, 4}, {STOP}}));
}

TEST_F(NetPlayback, ARestartForgetsTheStartReportAndWhatItAskedOfThePlatform) {
    EXPECT_EQ(ingress.HandleMediaProgressReport({.StartTime = 1000}), 0u);
    Start(platform.OpenLive(1));
    Push({1000});
    ASSERT_TRUE(Shown(1));
    ingress.StopIngress();
    Start(platform.OpenLive(2));
    Push({5000});
    ASSERT_TRUE(Shown(2));
    EXPECT_THAT(reports.Bodies(NOTIFY_TYPE_MEDIA_PROGRESS_RSP), testing::SizeIs(1))
        << "the report of the earlier run is not answered again";
    // The cache asks only when its band changes, so a band kept from the first run would leave the
    // second without a request.
    EXPECT_EQ(std::ranges::count(Commands(), sim::PlaybackCommand{SPEED, 4}), 2) << "each run asks for its frames";
}

TEST_F(NetPlayback, ASpanIsAsLongAsTheClockSays) {
    // Copied, as setenv may overwrite what getenv points to. The zone belongs to the whole
    // process, so it is put back at the end, and the checks on the seeks are EXPECTs, which do not
    // return before that.
    const std::string zone = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // From one in the morning to four, across the change to summer time: two hours.
    SetField(business.m_pszStartTime, "20240331010000");
    SetField(business.m_pszEndTime, "20240331040000");
    Start(platform.OpenLive(1));
    // The span is 7200 seconds, so 7199 is the last that a seek may name; taking the two times at
    // face value would give 10800.
    EXPECT_EQ(ingress.PlayRecordControl({SEEK, 7199}), 0u);
    EXPECT_EQ(ingress.PlayRecordControl({SEEK, 7200}), 0x20u);
    zone.empty() ? unsetenv("TZ") : setenv("TZ", zone.c_str(), 1);
    tzset();
}

TEST(DownloadBytes, StayBelowTheEndsMark) {
    EXPECT_EQ(ReportedBytes(5), 5u);
    EXPECT_EQ(ReportedBytes(0xFFFFFFFE), 0xFFFFFFFEu);
    EXPECT_EQ(ReportedBytes(0xFFFFFFFF), 0xFFFFFFFEu);
    // The low 32 bits of this number are 0, so cutting it to them would report nothing received;
    // it is capped one below END instead.
    EXPECT_EQ(ReportedBytes(uint64_t{5} << 32), 0xFFFFFFFEu);
}

TEST_F(NetPlayback, CountsAWholeSecondAcrossTheWrapOfTheTick) {
    // 0xFFFFFC18 is 1000 below 2^32, so the tick 0 comes 1000 ms later and gives position 1.
    EXPECT_EQ(ingress.HandleMediaProgressReport({.StartTime = 0xFFFFFC18}), 0u);
    Start(platform.OpenLive(1));
    Push({0xFFFFFC18, 0});
    EXPECT_TRUE(Eventually([&] { return Positions() == std::vector<uint32_t>{1}; }));
}

TEST_F(NetPlayback, AnUnknownSpeedGoesToThePlatformAsItIsAndPacesAsTheNormalOne) {
    Start(platform.OpenLive(1));
    ingress.PlayRecordControl({PAUSE});
    EXPECT_EQ(ingress.PlayRecordControl({SPEED, 9}), 0u);
    Push({1000});
    using Commands_ = std::vector<sim::PlaybackCommand>;
    ASSERT_TRUE(Eventually([&] { return Commands() == Commands_{{CONTINUE}, {SPEED, 9}}; }));
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Shown(1));
    EXPECT_EQ(ingress.PlayRecordControl({SEEK, 100}), 0u);
    Push({101'000});
    ASSERT_TRUE(Eventually([&] { return Commands().size() == 6; }));
    // The player's own pause and continue are not passed on. After the seek the platform is asked
    // for speed 4, as in a run at normal speed, and no longer for 9.
    EXPECT_EQ(Commands(), (Commands_{{CONTINUE}, {SPEED, 9}, {SEEK, 100}, {CONTINUE}, {CONTINUE}, {SPEED, 4}}));
}

TEST_F(NetPlayback, TellsThePlatformToStopBeforeItStopsReceiving) {
    reports.onReport = [](const UNIFY_CALLBACK_PARAM& report) {
        if (report.ulNotifyType == NOTIFY_TYPE_VCR && NotifyBody<VCR_INFO>(report)->stCommand.ucOperCode == STOP) {
            LOG_INFO("the platform is told to stop");
        }
    };
    Start(platform.OpenLive(1));
    CRunLog log;
    ingress.StopIngress();
    const std::string text = log.Read();
    const size_t stopped = text.find("CNetVideoReceiver::StopReceiveMediaData");
    ASSERT_NE(stopped, std::string::npos);
    // A missing first text gives npos, which is not below `stopped`, so this also fails when the
    // platform was never told.
    EXPECT_LT(text.find("the platform is told to stop"), stopped);
}

TEST_F(NetPlayback, FramesStillInTheSocketWhenThePlatformFinishesAreAllPlayed) {
    CRunLog log;
    Start(platform.OpenLive(1));
    ingress.PlayRecordControl({PAUSE});
    ingress.PlayRecordControl({SPEED, 5});
    std::vector<uint32_t> ticks;
    for (uint32_t i = 0; i < 50; ++i) ticks.push_back(i * 40);
    // Five million bytes meet a paused player: the cache fills until the platform is asked to
    // pause, and what does not fit waits in the socket.
    Push(ticks, 100'000);
    ASSERT_TRUE(Asked(PAUSE));
    ingress.HandleMediaProgressReport(FINISHED);
    platform.CutStream(stream);
    // Taken after the finish: nothing more may be asked of the platform from here on, though the
    // cache now drains.
    const auto commands = Commands();

    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Ended());
    EXPECT_EQ(reports.Ticks(), ticks);
    EXPECT_THAT(Positions(), ElementsAre(1, END));
    EXPECT_EQ(Commands(), commands);
    EXPECT_THAT(reports.Values(NOTIFY_TYPE_STREAM_STATUS), ElementsAre(1));

    const std::string text = log.Read();
    EXPECT_THAT(LinesWith(text, "CNetPlaybackIngress::HandleMediaProgressReport()DownloadOrPlayback Finished"),
                ElementsAre(testing::HasSubstr("INFO|")));
    EXPECT_THAT(LinesWith(text, "Media Connection Disconnected!!!"), IsEmpty()) << "an end is no break";
}

TEST_F(NetPlayback, SteersThePlatformSoThatNothingIsLost) {
    platform.Edit([](sim::State& state) {
        state.cameras[1].video = {
            .source = sim::Source::Synthetic, .sizes = {80'000}, .interval = sim::Milliseconds(0)};
    });
    stream = platform.OpenRecording(1, 4);
    // Passes each request on to the simulator, which closes the loop: it sends without a pause
    // between frames until the ingress slows it. The channel is a copy, so the handler does not
    // read `stream` from another thread.
    reports.onReport = [&, channel = stream](const UNIFY_CALLBACK_PARAM& report) {
        if (report.ulNotifyType != NOTIFY_TYPE_VCR) return;
        const auto command = NotifyBody<VCR_INFO>(report)->stCommand;
        platform.Control(channel, {command.ucOperCode, command.ulOperParam});
    };
    Start(stream);
    ingress.PlayRecordControl({PAUSE});
    ASSERT_TRUE(Asked(PAUSE));
    ingress.PlayRecordControl({SPEED, 5});
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Shown(100));
    // The end is told only after a hundred frames have come, so a lost one already fails above,
    // and the count below rules out a doubled one.
    ingress.HandleMediaProgressReport(FINISHED);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(reports.Ticks().size(), 100u);
    EXPECT_THAT(Positions(), ElementsAre(1, 2, 3, END));
    EXPECT_THAT(Commands(), testing::IsSupersetOf<sim::PlaybackCommand>({{SPEED, 4}, {SPEED, 3}, {SPEED, 5}}));
}

TEST_F(NetPlayback, ASeekDropsWhatIsBufferedAndIgnoresLatePositions) {
    Start(platform.OpenLive(1));
    // One step is asked for before any frame: the first frame is shown, and the other 19, about
    // 1.9 million bytes, fill the cache until it asks for a pause.
    ingress.PlayRecordControl({STEP, 0});
    Push({1000});
    Push(std::vector<uint32_t>(19, 1040), 100'000);
    ASSERT_TRUE(Asked(PAUSE));
    ASSERT_TRUE(Shown(1));
    for (const RAVO_PLAYBACK_COMMAND refused : {RAVO_PLAYBACK_COMMAND{SEEK, 600}, {STOP}, {BACKWARD}, {0}}) {
        EXPECT_EQ(ingress.PlayRecordControl(refused), 0x20u);
    }

    ingress.HandleMediaProgressReport(FINISHED);
    EXPECT_EQ(ingress.PlayRecordControl({SEEK, 100}), 0u);
    // Taken before new frames are pushed, as a frame into the emptied cache would bring further
    // requests.
    const auto commands = Commands();
    EXPECT_EQ(std::vector(commands.end() - 2, commands.end()),
              (std::vector<sim::PlaybackCommand>{{SEEK, 100}, {CONTINUE}}));
    Push({151'000, 102'000, 110'000});
    ingress.PlayRecordControl({CONTINUE});
    ASSERT_TRUE(Eventually([&] { return Positions().size() == 2; }));
    EXPECT_THAT(reports.Ticks(), ElementsAre(1000, 151'000, 102'000, 110'000));
    // Positions count from the first tick, 1000. The tick 151000 would be 150, too far from the
    // second sought, so it is shown but not reported; 102000 and 110000 give 101 and 109. None of
    // the buffered frames at 1040 appears among the ticks.
    EXPECT_THAT(Positions(), ElementsAre(101, 109));
}

}  // namespace
