/*
 * Tests how CSoftDecoderEgress loads a decoder plug-in, feeds it and gets over its failures, and
 * how RunGuarded treats faults. The configuration leads from a video format to an encoder type and
 * from there to a plug-in, which is a counting decoder here that records its calls, payloads and
 * instances. InputData queues frames for a send thread, so its effects are awaited; InsertBuffer
 * hands over a frame directly and returns the outcome. Hooks make single plug-in calls fail,
 * block, throw or crash.
 */
#include <sys/mman.h>

#include <csignal>
#include <future>

#include "middleware/media/fault_guard.h"
#include "middleware/media/soft_decoder_egress.h"
#include "tests/middleware/media/media_test.h"
#include "tests/support/counting_decoder/counting_decoder.h"

namespace {

constexpr uint32_t WINDOW = 0x10000;

/// The lines that warn of something or report a failure.
std::vector<std::string> Complaints(const std::string& log) {
    std::vector<std::string> lines;
    // The lines come out grouped by level, not in the order they were logged.
    for (const char* level : {"WARNING|", "ERROR|", "CRITICAL|"}) {
        std::ranges::copy(LinesWith(log, level), std::back_inserter(lines));
    }
    return lines;
}

// Writes to a page mapped without any access, which raises SIGSEGV; volatile keeps the compiler
// from dropping the write.
void Crash() {
    *static_cast<volatile char*>(mmap(nullptr, 1, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) = 1;
}

struct Decoder : MediaTest {
    // The settings form two chains: format 0x01 to encoder 0x30 to the first plug-in, and 0x02 to
    // 0x31 to the second. The business starts out with 0x30, hence on the first.
    Decoder() {
        config.Parse("[VideoFomart_EncoderType]\n0x01=0x30\n0x02=0x31\n[EncoderType_SoftDecoder]\n0x30=" +
                     first.Setting() + "\n0x31=" + second.Setting());
        business.m_lBusinessID = BUSINESS_ID;
        business.m_lWnd = WINDOW;
        business.m_ulEncodeType = 0x30;
        business.m_ulVideoFormat = 0x20;
    }

    // The egress is declared last and so destroyed first, while the plug-ins it may still call
    // exist.
    CCountingDecoder first, second{COUNTING_DECODER_SECOND};
    CRealVideoBusiness business;
    CSoftDecoderEgress egress;
};

TEST_F(Decoder, GetsPayloadsFromTheFirstKeyFrameOn) {
    EXPECT_EQ(egress.InputData(Frame(1, true)), 0xA102u);
    ASSERT_EQ(Prepare(egress, business), 0u);
    // Frame 2 comes before any key frame and is dropped. Frame 4 has the greatest size allowed and
    // must arrive whole, less its 24-byte header.
    egress.InputData(Join({Frame(2), Frame(3, true), Frame(4, false, MAX_FRAME_SIZE)}));
    ASSERT_TRUE(Eventually([&] { return first.Frames(WINDOW) == 2; }));
    EXPECT_THAT(first.Payloads(WINDOW), ElementsAre(Bytes(100, 3), Bytes(MAX_FRAME_SIZE - 24, 4)));
    // One byte too many behind the frame gets the buffer refused.
    EXPECT_EQ(egress.InsertBuffer(Join({Frame(5), {0}})), 0xA00Cu);
    EXPECT_EQ(egress.CaptureBmpFile(folder / "a.bmp"), 0u);
    EXPECT_EQ(FileContent(folder / "a.bmp"), "BM");
    EXPECT_EQ(egress.StopEgress(), 0u);
    EXPECT_EQ(egress.Release(), 0u);
    EXPECT_THAT(first.Calls(), ElementsAre("GetInstance", "Start 65536", "CaptureBmpFile", "Stop", "ReleaseInstance"));
    // After the release there is no plug-in function left to call.
    EXPECT_EQ(egress.StartAudio(), 0xA004u);
}

TEST_F(Decoder, SaysOnceAStopThatItsSendThreadEnds) {
    CRunLog log;
    {
        // The inner scope lets the destructor run before the log is read, so a second stop from
        // there would be counted as well.
        CSoftDecoderEgress stopped;
        ASSERT_EQ(Prepare(stopped, business), 0u);
        EXPECT_EQ(stopped.StopEgress(), 0u);
        EXPECT_EQ(stopped.Release(), 0u);
    }
    const std::string text = log.Read();
    EXPECT_EQ(LinesWith(text, "CEgress::StopThread this=").size(), 1u);
    EXPECT_EQ(LinesWith(text, "CEgress::StopThread end").size(), 1u);
}

TEST_F(Decoder, AFrameThatMisstatesItsSizeNeverReachesThePlugIn) {
    ASSERT_EQ(Prepare(egress, business), 0u);
    CRunLog log;
    // Both sizes are larger than the data that follows; the second is a plausible number, not just
    // an extreme one.
    for (const uint32_t videoSize : {0xFFFFFFFFu, 200000u}) {
        Bytes frame = Frame(1, true);
        // The frame's header holds the video size at offset 12.
        CByteWriter(frame).At(12).U32(videoSize);
        egress.InputData(frame);
    }
    // Whatever is queued behind it is lost with it; later frames are not.
    ASSERT_TRUE(Eventually([&] { return egress.InputData(Frame(2, true)) == 0 && first.Frames(WINDOW) > 0; }));
    EXPECT_THAT(first.Payloads(WINDOW), testing::Each(Bytes(100, 2)));
    EXPECT_THAT(Complaints(log.Read()), testing::IsEmpty()) << "the queue is emptied without a word";
}

TEST_F(Decoder, AStalledPlugInCostsFramesButHoldsNobodyUp) {
    std::promise<void> release;
    // The future is shared because the hook must be copyable and may wait many times. Once the
    // promise is kept, every later wait returns at once.
    first.SetHook([gate = release.get_future().share()](const DECODER_CALL& call, uint32_t) {
        if (call.name == "InsertBuffer") gate.wait();
        return 0;
    });
    ASSERT_EQ(Prepare(egress, business), 0u);
    CRunLog log;
    // The plug-in is stuck from its first frame, yet each call must return 0, even when its frame
    // is dropped.
    for (uint32_t tick = 0; tick < 30; ++tick) EXPECT_EQ(egress.InputData(Frame(tick, true, 100000)), 0u);
    // The last frame is small and sent after the large ones; it must still come through when the
    // plug-in moves again.
    egress.InputData(Frame(99));
    release.set_value();
    ASSERT_TRUE(Eventually([&] { return first.Frames(WINDOW) > 0 && first.Payloads(WINDOW).back()[0] == 99; }));
    // Of 31 frames only these few arrive; the others were dropped when the queue was full.
    EXPECT_THAT(first.Frames(WINDOW), testing::AnyOf(12, 13));
    const std::string text = log.Read();
    EXPECT_THAT(Complaints(text), testing::IsEmpty()) << "a full queue drops frames without a word";
}

TEST_F(Decoder, AnotherEncodingSwapsThePlugInAndKeepsCallbackSoundAndVolume) {
    business.m_lBusinessType = BUSINESS_TYPE_STREAM_CALLBACK;
    business.m_ulStreamCallBackType = 3;
    ASSERT_EQ(Prepare(egress, business), 0u);
    egress.StartAudio();
    egress.SetAudioVolume(40);
    // This frame is of the other encoding but no key frame, so its payload must not show up at the
    // second plug-in.
    egress.InputData(sim::MakeFrame({.encoder = sim::Encoder::Ketrel}, Hex("01")));
    egress.InputData(sim::MakeFrame({.encoder = sim::Encoder::Ketrel, .key = true}, Hex("02"), Hex("03")));
    ASSERT_TRUE(Eventually([&] { return second.Frames(WINDOW) == 1; }));
    EXPECT_THAT(second.Payloads(WINDOW), ElementsAre(Hex("02 03")));
    // The new plug-in is set up in full: the callback before the start, then sound and volume as
    // they were set on the old one.
    EXPECT_THAT(second.Calls(), ElementsAre("GetInstance", "SetDecCBStream 3", "SetDecCallBack", "Start 65536",
                                            "StartAudio", "SetAudioVolume 40"));
    EXPECT_EQ(first.Instances(), 0u);

    const Bytes data(6);
    // Of the three types only 100 and 101 are reported, as 1 and 2; type 3 is left out.
    for (const int32_t type : {3, 100, 101}) second.EmitDecoded(WINDOW, {2, 4, 1000, type, 25}, data);
    const auto bodies = reports.Bodies(NOTIFY_TYPE_STREAM_CALLBACK);
    ASSERT_EQ(bodies.size(), 2u);
    for (const uint32_t i : {0, 1}) {
        const STREAM_CALLBACK_INFO expected{BUSINESS_ID, 0x31, data.data(), 6, 2, 4, 1000, i + 1, 25, i};
        // The whole record is compared byte by byte, including the data pointer, which must be the
        // plug-in's own buffer.
        EXPECT_EQ(memcmp(bodies[i].data(), &expected, sizeof expected), 0);
    }
}

TEST_F(Decoder, DecodeCallbacksThatAreNotItsOwnAreIgnored) {
    DECODER_CALL registered;
    // Keeps the call that registers the callback, for the test to use its handle and user pointer;
    // the comma makes the hook answer 0.
    first.SetHook([&](const DECODER_CALL& call, uint32_t) { return call.callback ? registered = call, 0 : 0; });
    business.m_lBusinessType = BUSINESS_TYPE_STREAM_CALLBACK;
    business.m_ulStreamCallBackType = 1;
    ASSERT_EQ(Prepare(egress, business), 0u);
    const FRAME_INFO info{.nType = 3};
    uint8_t byte = 0;
    // Each of these four calls has one thing wrong: the handle, the missing data, user pointers
    // that are both foreign, and a negative length.
    registered.callback(registered.handle + 1, &byte, 1, &info, registered.user, nullptr);
    registered.callback(registered.handle, nullptr, 1, &info, registered.user, nullptr);
    registered.callback(registered.handle, &byte, 1, &info, &byte, &byte);
    registered.callback(registered.handle, &byte, -1, &info, registered.user, nullptr);
    EXPECT_THAT(reports.Bodies(NOTIFY_TYPE_STREAM_CALLBACK), IsEmpty());
    // It is enough if one of the two user pointers is the egress's own.
    registered.callback(registered.handle, &byte, 1, &info, &byte, registered.user);
    EXPECT_EQ(reports.Bodies(NOTIFY_TYPE_STREAM_CALLBACK).size(), 1u);
    // The hook refers to a local variable, so it has to go before the egress calls the plug-in
    // again during teardown.
    first.SetHook({});
}

TEST_F(Decoder, AnotherSizeOnlyRestartsItAndSetsTheCallbackAgain) {
    business.m_lBusinessType = BUSINESS_TYPE_STREAM_CALLBACK;
    business.m_ulStreamCallBackType = 2;
    business.m_ulVideoFormat = 0x08;
    ASSERT_EQ(Prepare(egress, business), 0u);
    EXPECT_EQ(egress.InsertBuffer(Frame(1, true)), 0u);
    // The width differs from the format the business gave. The same instance is stopped and
    // started again, although the frame also names the other encoder.
    EXPECT_EQ(egress.InsertBuffer(sim::MakeFrame({.width = 176, .encoder = sim::Encoder::Ketrel}, Hex("01"))), 0u);
    EXPECT_THAT(first.Calls(), ElementsAre("GetInstance", "SetDecCBStream 2", "SetDecCallBack", "Start 65536", "Stop",
                                           "SetDecCBStream 2", "SetDecCallBack", "Start 65536"));
    EXPECT_EQ(first.Frames(WINDOW), 2u);
}

TEST_F(Decoder, AfterAFailedSwapEachFrameFindsNoPlugInWhateverItsLength) {
    // The plug-in for the second encoder can no longer be loaded, while the first has been given
    // up by the time this is found out.
    config.SetValue("EncoderType_SoftDecoder", "0x31", "nothing.so");
    ASSERT_EQ(Prepare(egress, business), 0u);
    EXPECT_EQ(egress.InsertBuffer(sim::MakeFrame({.encoder = sim::Encoder::Ketrel, .key = true}, Hex("01"))), 0xA002u);
    CRunLog log;
    // The extra byte would give 0xA00C with a plug-in present; its absence is checked before the
    // length.
    EXPECT_EQ(egress.InsertBuffer(Join({Frame(5), {0}})), 0xA004u);
    EXPECT_EQ(egress.InsertBuffer(Frame(6, true)), 0xA004u);
    EXPECT_THAT(LinesWith(log.Read(), "CSoftDecoderEgress::InsertBuffer Function Pointer is NULL"),
                ElementsAre(testing::HasSubstr("ERROR|"), testing::HasSubstr("ERROR|")));
}

TEST_F(Decoder, StartsAndEndsItsDecoderOnceWhateverTheOrderOfCalls) {
    ASSERT_EQ(Prepare(egress, business), 0u);
    // A repeated start is answered 0 and makes no second instance.
    EXPECT_EQ(egress.StartEgress(business), 0u);
    EXPECT_EQ(first.Instances(), 1u);
    // Released without a stop, it stops the decoder first.
    EXPECT_EQ(egress.Release(), 0u);
    EXPECT_THAT(first.Calls(), ElementsAre("GetInstance", "Start 65536", "Stop", "ReleaseInstance"));
}

TEST_F(Decoder, WithoutAnInstanceThePlugInStaysUntilTheRelease) {
    first.SetHook([](const DECODER_CALL& call, uint32_t) { return call.name == "GetInstance" ? -1 : 0; });
    EXPECT_EQ(Prepare(egress, business), 0xA005u);
    // The plug-in is still loaded, so the stop goes through to it and fails there, unlike the
    // 0xA004 of an egress without one.
    EXPECT_EQ(egress.StopEgress(), 0xA005u) << "the plug-in says that it has no such instance";
    EXPECT_EQ(egress.Release(), 0u);
    first.SetHook({});
}

TEST_F(Decoder, SaysWhatFailedUnderTheOperationsName) {
    CRunLog log;
    first.SetHook([](const DECODER_CALL& call, uint32_t) {
        return call.name == "SetAudioVolume" || call.name == "CaptureBmpFile" ? 5 : 0;
    });
    ASSERT_EQ(Prepare(egress, business), 0u);
    EXPECT_EQ(egress.SetAudioVolume(40), 0xA005u);
    EXPECT_EQ(egress.CaptureBmpFile("/nowhere/a.bmp"), 0xA005u);
    EXPECT_EQ(egress.Release(), 0u);
    // The release has already let go of the plug-in; this call is there to produce the last line
    // of the table.
    EXPECT_EQ(egress.StopEgress(), 0xA004u);
    first.SetHook({});
    const std::string text = log.Read();
    // An empty level stands for a line that must not be in the log.
    const std::pair<const char*, const char*> lines[] = {
        {"CSoftDecoderEgress::SetVideoSize Function Pointer is NULL", "ERROR"},
        {"CSoftDecoderEgress::SetVideoFormat SetVideoSize Error", "WARNING"},
        {"CSoftDecoderEgress::SetAudioVolume Execute function failed:40", "ERROR"},
        {"CSoftDecoderEgress::CaptureBmpFile Execute Function Failed:/nowhere/a.bmp. ErrorCode is 0x0005", "ERROR"},
        {"CSoftDecoderEgress::CaptureBmpFile Execute function failed", ""},
        {"CSoftDecoderEgress::StopDecoder Function Pointer is NULL", "ERROR"},
    };
    for (const auto& [line, level] : lines) EXPECT_EQ(LevelOf(text, line), level) << line;
}

TEST_F(Decoder, AStartThatCrashesSaysSo) {
    CRunLog log;
    first.SetHook([](const DECODER_CALL& call, uint32_t) {
        if (call.name == "Start") Crash();
        return 0;
    });
    EXPECT_EQ(Prepare(egress, business), 0xA003u);
    // Without this the hook would stay in place for whatever the teardown still calls.
    first.SetHook({});
    EXPECT_EQ(LevelOf(log.Read(), "CSoftDecoderEgress::StartDecoder Execute function memory crashed"), "CRITICAL");
}

TEST_F(Decoder, StartFailures) {
    // Window 50 starts without a plug-in, so a name that cannot be loaded does no harm there,
    // while window 0 is refused. A name of 300 characters is as good as none. The minimal plug-in
    // is enough for plain video but lacks what a callback needs, and callback type 4 does not
    // exist.
    const struct {
        std::string plugIn;
        uint32_t window, callbackType, result;
    } cases[] = {
        {"nothing.so", 50, 0, 0},
        {first.Setting(), 0, 0, 0xA00D},
        {std::string(300, 'x'), WINDOW, 0, 0xA001},
        {"nothing.so", WINDOW, 0, 0xA002},
        {PlugInSetting(COUNTING_DECODER_INCOMPLETE), WINDOW, 0, 0xA004},
        {PlugInSetting(COUNTING_DECODER_MINIMAL), WINDOW, 0, 0},
        // The name is always taken from the middleware's folder.
        {"/" + PlugInSetting(COUNTING_DECODER_MINIMAL), WINDOW, 0, 0},
        {COUNTING_DECODER_MINIMAL, WINDOW, 0, 0xA002},
        {PlugInSetting(COUNTING_DECODER_MINIMAL), WINDOW, 1, 0xA004},
        {first.Setting(), WINDOW, 4, 0x20},
    };
    for (const auto& [plugIn, window, callbackType, result] : cases) {
        config.SetValue("EncoderType_SoftDecoder", "0x30", plugIn);
        business.m_lWnd = window;
        business.m_lBusinessType = callbackType ? BUSINESS_TYPE_STREAM_CALLBACK : BUSINESS_TYPE_REAL_VIDEO;
        business.m_ulStreamCallBackType = callbackType;
        CSoftDecoderEgress other;
        EXPECT_EQ(Prepare(other, business), result) << plugIn;
        uint32_t frames = 0;
        if (result == 0) {
            // The minimal plug-in cannot count frames, which shows that it was really loaded;
            // window 50 has none to ask and answers 0.
            EXPECT_EQ(other.GetTotalFrames(frames), window == WINDOW ? 0xA004u : 0u);
        }
    }
    // No failed start may leave an instance behind.
    EXPECT_EQ(first.Instances(), 0u);
    // No plug-in is configured for this encoder.
    business.m_ulEncodeType = 0x77;
    EXPECT_EQ(Prepare(egress, business), 0xA001u);
}

TEST_F(Decoder, SurvivesAPlugInThatFailsThrowsOrCrashes) {
    ASSERT_EQ(Prepare(egress, business), 0u);
    first.SetHook([](const DECODER_CALL& call, uint32_t) {
        if (call.name == "StartAudio") throw std::runtime_error("no sound");
        // The payload is filled with the frame's number, so only frame 13 crashes the plug-in.
        if (call.name == "InsertBuffer" && call.payload[0] == 13) Crash();
        return call.name == "RefreshImage" ? -1 : 0;
    });
    EXPECT_EQ(egress.RefreshImage(), 0xA005u);
    EXPECT_EQ(egress.StartAudio(), 0xA003u);
    EXPECT_EQ(egress.InsertBuffer(Frame(13, true)), 0xA003u);
    // The second crash shows that the guard still works after it has caught one, and the next
    // frame that the plug-in is still in use.
    EXPECT_EQ(egress.InsertBuffer(Frame(13, true)), 0xA003u);
    EXPECT_EQ(egress.InsertBuffer(Frame(14)), 0u);
}

TEST(FaultGuard, LeavesOtherSignalsToTheEarlierHandler) {
    // In this style the test program is run anew for each death test, so neither the handlers nor
    // the crash touch this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto afterGuarding = [](auto guarded, auto unguarded) {
        // The earlier handler is set before the guard is first used, and exit code 77 proves that
        // it was called.
        signal(SIGSEGV, [](int) { _exit(77); });
        if (RunGuarded(guarded)) unguarded();
    };
    EXPECT_EXIT(afterGuarding([] {}, Crash), testing::ExitedWithCode(77), "");
    // A signal raised by hand is no memory fault, so even inside the guard it must go to the
    // earlier handler.
    EXPECT_EXIT(afterGuarding([] { raise(SIGSEGV); }, [] {}), testing::ExitedWithCode(77), "");
}

}  // namespace
