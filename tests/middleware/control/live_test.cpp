/*
 * Tests live video, PTZ control and talk-back through the public calls of the bus. Most tests
 * connect, start views on the simulated platform, and then compare three sides: the code a call
 * returns, the notifications heard, and what the platform or the counting decoder has seen. Faults
 * are provoked by having the platform refuse a request, rewrite an answer or cut a stream. Frames
 * and messages arrive on other threads, so a test waits for a view to show before it relies on its
 * stream.
 */
#include <linux/capability.h>
#include <sys/syscall.h>

#include "middleware/control/control_bus.h"
#include "simulator/probes.h"
#include "tests/middleware/control/bus_test.h"

using namespace testing;
using LiveVideo = CBusTest;

namespace {

/// Does the work on a thread of its own that, as any user but root, can write only where the permissions allow.
uint32_t AsPlainUser(const std::function<uint32_t()>& work) {
    // Stays 0 if the capabilities cannot be changed, because the assertions leave only the lambda;
    // a caller that expects an error then fails as well.
    uint32_t result = 0;
    std::thread([&] {
        // A process ID of 0 means the calling thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
        ASSERT_EQ(syscall(SYS_capget, &header, capabilities), 0);
        // The effective set is the one the kernel checks. With it empty, even root is bound by the
        // permission bits of files and folders.
        for (auto& set : capabilities) set.effective = 0;
        ASSERT_EQ(syscall(SYS_capset, &header, capabilities), 0);  // This thread's alone.
        result = work();
    }).join();
    return result;
}

}  // namespace

TEST_F(LiveVideo, EachPaneGetsItsCameraOverEveryRoute) {
    m_platform.Edit([](sim::State& state) { state.cameras[3].relayed = false; });
    Connect();
    for (const auto& [camera, protocol] :
         {std::pair(1, PROTOCOL_TYPE_TCP), {2, PROTOCOL_TYPE_UDP}, {3, PROTOCOL_TYPE_TCP}}) {
        IPI_STARTREALVIDEO request = LiveRequest(camera, PANE + camera);
        request.lProtocolType = protocol;
        ASSERT_EQ(m_bus->StartRealVideo(&request), 0u);
        ASSERT_TRUE(Shows(PANE + camera, 10));
        EXPECT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {request.lBusinessID, 1}));
        // Camera 3 asks for TCP as well, but is not relayed, and its stream is expected to come
        // without it.
        EXPECT_EQ(m_platform.Streams().back().tcp, camera == 1);
        // Each synthetic frame names its camera, so a frame delivered to the wrong pane is
        // noticed.
        for (const auto& frame : m_decoder.Payloads(PANE + camera))
            EXPECT_EQ(sim::ReadSynthetic(frame).value().camera, camera);
    }
    EXPECT_EQ(m_bus->Logout(), 0u);
    // No view was stopped by hand: the logout has to end all three.
    EXPECT_TRUE(Receives(sim::STOP_LIVE, 3));
    EXPECT_THAT(m_platform.Complaints(), IsEmpty());
}

TEST_F(LiveVideo, ViewsOfOneCameraShareItsChannel) {
    Connect();
    IPI_STARTREALVIDEO decoded = LiveRequest(1);
    decoded.ulPlayType = PLAY_TYPE_CALLBACK_VIDEO;
    ASSERT_EQ(m_bus->StartRealVideo(&decoded), 0u);
    const int32_t first = Live(1);
    ASSERT_TRUE(Shows(PANE));
    const int32_t second = Live(1, PANE + 1);
    EXPECT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {second, 1}));
    // A view that joins a running stream can begin decoding only at a key frame, so three are
    // asked for although the channel is opened once.
    EXPECT_TRUE(Receives(sim::KEY_FRAME, 3));
    EXPECT_EQ(m_platform.Count(sim::GET_PARAMETERS), 1u);
    EXPECT_EQ(m_platform.Count(sim::START_LIVE), 1u);
    ASSERT_TRUE(Shows(101));
    // The decoder counts the callback view under 101, so a picture emitted there must come back as
    // that view's notification.
    ASSERT_TRUE(m_decoder.EmitDecoded(101, {176, 144, 0, 3, 25}, sim::Bytes(10)));
    EXPECT_TRUE(Hears(NOTIFY_TYPE_STREAM_CALLBACK, {decoded.lBusinessID, 0x30}));

    // One report about the shared stream has to reach every view on it.
    m_platform.Send(sim::StreamShutdownReport({12345, m_platform.Streams().at(0).id}));
    for (const int32_t id : {first, second, +decoded.lBusinessID})
        EXPECT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {id, 2}));

    EXPECT_EQ(m_bus->StopRealVideo(first), 0u);
    // The ID is gone after the first stop, and 0x200 is the answer for an ID the bus does not
    // know.
    EXPECT_EQ(m_bus->StopRealVideo(first), 0x200u);
    EXPECT_EQ(m_bus->StopRealVideo(decoded.lBusinessID), 0u);
    EXPECT_TRUE(Shows(PANE + 1));
    // The channel must stay open while one view is left; only the last stop closes it.
    EXPECT_EQ(m_platform.Count(sim::STOP_LIVE), 0u);
    EXPECT_EQ(m_bus->StopRealVideo(second), 0u);
    EXPECT_TRUE(Eventually([&] { return !m_platform.Streams().at(0).open; }));
}

TEST_F(LiveVideo, AProgressReportIsForPlaybacksAlone) {
    Connect();
    const int32_t view = Live(1);
    ASSERT_TRUE(Shows(PANE));
    // The handler is called directly with the bus's own user data, in place of a report from a
    // real playback.
    void* user = static_cast<CControlBus&>(*m_bus).AsUserData();
    // A stream that belongs to a live view gives 0x201, while one that belongs to nothing gives
    // 0x200.
    for (const auto& [stream, result] : {std::pair(m_platform.Streams().at(0).id, 0x201u), {12345u, 0x200u}}) {
        MEDIA_PROGRESS_INFO progress{.StreamID = stream};
        UNIFY_CALLBACK_PARAM param{NOTIFY_TYPE_MEDIA_PROGRESS, &progress, sizeof progress};
        EXPECT_EQ(CControlBus::HandleUnifyCallBack(&param, user), result) << stream;
    }
    // The misplaced report must have left the view running, so it can still be stopped normally.
    EXPECT_EQ(m_bus->StopRealVideo(view), 0u);
}

TEST_F(LiveVideo, AViewStartedOnALostLinkLeavesNothingBehind) {
    Connect();
    Live(1);
    ASSERT_TRUE(Shows(PANE));
    m_platform.CutLinks();
    ASSERT_TRUE(Hears(NOTIFY_TYPE_ERROR, {0x600E, 0}));

    // Whether the second view still shares the first one's channel, and fails only for want of its key frame, or
    // asks for a channel of its own, depends on how soon the broken stream is reported: either way it is gone.
    IPI_STARTREALVIDEO request = LiveRequest(1, PANE + 1);
    EXPECT_EQ(m_bus->StartRealVideo(&request), 0x6007u);
    char info[sizeof(BUSINESS_INFO)];
    // The failed start must not leave its business behind, so its ID is unknown.
    EXPECT_EQ(m_bus->GetBusinessInfoByID(request.lBusinessID, info, sizeof info), 0x200u);
    EXPECT_EQ(m_decoder.Frames(PANE + 1), 0u);
}

TEST_F(LiveVideo, ABrokenStreamIsReportedAndNotSharedAgain) {
    Connect();
    const int32_t broken = Live(1);
    ASSERT_TRUE(Shows(PANE));
    m_platform.CutStream(m_platform.Streams().at(0).id);
    ASSERT_TRUE(Hears(NOTIFY_TYPE_STREAM_STATUS, {broken, 2}));
    // The broken view has not been stopped yet, so its dead channel could still be found for this
    // camera; the new view must get one that works.
    Live(1, PANE + 1);
    EXPECT_EQ(m_bus->StopRealVideo(broken), 0u);
    // Stopping the broken view must not take down the newer one on the same camera.
    EXPECT_TRUE(Shows(PANE + 1));
}

TEST_F(LiveVideo, SurvivesRequestsFromSeveralThreadsWhileStreamsBreak) {
    Connect("[LOG_CFG]\nLogLM=4\n");
    const auto operate = [&](int camera, uint32_t window) {
        for (int round = 0; round < 20; ++round, ++window) {
            // Every third round, starting with round 0, is a playback, which makes 7 playbacks and
            // 13 live views for each operator.
            const int32_t business = round % 3 ? Live(camera, window) : Playback(camera, 60, window);
            // The results are ignored here and for the audio call, since the stream may break at
            // any moment and a playback takes no talk-back.
            m_bus->StartLocalRecord(business, m_files.Path().c_str(), 1);
            m_bus->StartAudioCall(business, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(round));  // To stop at every stage of a start.
            // The latest stream may belong to another operator, so a view can lose its stream at a
            // moment its own thread did not choose.
            if (round % 4 == 0) m_platform.CutStream(m_platform.Streams().back().id);
            // A stop has to succeed even when the stream is already broken.
            EXPECT_EQ(round % 3 ? m_bus->StopRealVideo(business) : Command(business, RAVO_PLAYBACK_OPERCODE_STOP), 0u);
        }
    };
    {
        // Two operators compete for camera 1. Their windows start 100 apart and each uses 20, so
        // they never overlap. The end of the block joins them all before the streams are checked.
        const std::jthread operators[] = {std::jthread(operate, 1, PANE), std::jthread(operate, 1, PANE + 100),
                                          std::jthread(operate, 2, PANE + 200)};
    }
    EXPECT_TRUE(Eventually([&] { return std::ranges::none_of(m_platform.Streams(), &sim::StreamInfo::open); }));
}

TEST_F(LiveVideo, ARefusedStartLeavesNothingBehind) {
    Connect();
    IPI_STARTREALVIDEO request = LiveRequest(1);
    for (const auto& [playType, result] : {std::pair(3u, 0x20u), {0x1003, 0x20}, {PLAY_TYPE_REMOTE_DECODER, 0xB004}}) {
        request.ulPlayType = playType;
        EXPECT_EQ(m_bus->StartRealVideo(&request), result);
    }
    m_platform.SetFault(sim::START_LIVE, {.refuse = sim::DEVICE_OFFLINE, .times = 1});
    // Built afresh, because the loop left a refused play type in the request.
    request = LiveRequest(1);
    EXPECT_EQ(m_bus->StartRealVideo(&request), 0x13Eu);
    EXPECT_EQ(m_bus->StopRealVideo(request.lBusinessID), 0x200u);
    EXPECT_EQ(m_decoder.Instances(), 0u);
    // The fault was set for one time, so the same camera must now start as if nothing had
    // happened.
    Live(1);
    EXPECT_TRUE(Shows(PANE));
    EXPECT_THAT(m_platform.Complaints(), IsEmpty());
}

TEST_F(LiveVideo, SoundAndSnapshots) {
    Connect();
    const int32_t view = Live(1);
    ASSERT_TRUE(Shows(PANE));
    // Neither the volume nor switching off is accepted until sound is on; switching it on twice is
    // an error too. The volume goes up to 100, so 101 is refused even while sound plays.
    EXPECT_EQ(m_bus->SetVolume(view, 40), 0x204u);
    EXPECT_EQ(m_bus->PlayAudio(view, 0), 0x204u);
    EXPECT_EQ(m_bus->PlayAudio(view, 1), 0u);
    EXPECT_EQ(m_bus->PlayAudio(view, 1), 0x205u);
    EXPECT_EQ(m_bus->SetVolume(view, 101), 0x20u);
    EXPECT_EQ(m_bus->SetVolume(view, 40), 0u);
    EXPECT_THAT(m_decoder.Calls(), IsSupersetOf({"StartAudio", "SetAudioVolume 40"}));

    const CTempDir temporary;
    // Points temporary files at an empty folder, so that the end of the test can show that none
    // was left behind.
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    const auto file = m_files / "shot.bmp";
    // Old content in the target shows whether a failed snapshot has touched it.
    PutFile(file, "earlier");
    EXPECT_EQ(m_bus->CaptureImage(Live(1, 100), file.c_str()), 0x206u) << "no window, so nothing was written";
    EXPECT_EQ(FileContent(file), "earlier");
    EXPECT_EQ(m_bus->CaptureImage(view, (m_files / "none/shot.bmp").c_str()), 0x206u);
    EXPECT_EQ(m_bus->CaptureImage(view, file.c_str()), 0u);
    // These are the two letters that begin a BMP file, and all that the decoder of these tests
    // writes.
    EXPECT_EQ(FileContent(file), "BM");

    const auto inLockedFolder = m_files / "locked/shot.bmp";
    PutFile(inLockedFolder, "earlier");
    // The folder takes no new or replaced entries, but the file in it stays writable. Writing
    // straight into the file would therefore succeed, and replacing it must fail.
    std::filesystem::permissions(inLockedFolder.parent_path(), std::filesystem::perms(0555));
    EXPECT_EQ(AsPlainUser([&] { return m_bus->CaptureImage(view, inLockedFolder.c_str()); }), 0x206u)
        << "a snapshot is put in place whole, never written into the file";
    EXPECT_EQ(FileContent(inLockedFolder), "earlier");
    // Without write permission on the folder, a plain user could not delete its contents when the
    // test cleans up.
    std::filesystem::permissions(inLockedFolder.parent_path(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    // The folder goes away with this test, so later ones must not be sent there.
    unsetenv("TMPDIR");
}

class Ptz : public CBusTest {
protected:
    /// Each as {level, command, value}.
    std::vector<std::tuple<int, int, int>> Commands(size_t count) {
        // Waits for at least this many, then gives all received, so a command too many makes the
        // comparison fail as well.
        EXPECT_TRUE(Receives(sim::DEVICE_CONTROL, count));
        std::vector<std::tuple<int, int, int>> commands;
        for (const sim::Message& message : m_platform.Received(sim::DEVICE_CONTROL)) {
            // The level is one byte at 48, followed by the command in two bytes at 49 and the
            // value in four at 51.
            commands.emplace_back(message.At(48).U8(), message.At(49).Le16(), message.At(51).Le32());
        }
        return commands;
    }
};

TEST_F(Ptz, CommandsNeedNoEarlierQuestionAndAStopEndsAPatrol) {
    m_platform.Edit([](sim::State& state) { state.cameras[2].hasPtz = false; });
    Connect();
    const int32_t view = Live(1);
    // Each value lies outside what its command takes: 101 is refused with 0x20, while 100 passes
    // that check further down and fails for another reason.
    for (const auto& [command, value] : {std::pair(0x1002, 101), {0x100B, 0}, {0x1010, 11}, {0x5002, 9}}) {
        EXPECT_EQ(m_bus->PTZControl(view, command, value), 0x20u);
    }
    EXPECT_EQ(m_bus->PTZControl(Live(2, PANE + 1), 0x1002, 100), 0x89u);
    // Refused once only, so the commands that follow must succeed, which shows that the failure is
    // not remembered.
    m_platform.SetFault(sim::GET_DEVICE_LIST, {.refuse = 1, .times = 1});
    EXPECT_EQ(m_bus->PTZControl(view, 0x1002, 100), 0x89u) << "parts that cannot be learnt hold no PTZ to steer";
    // Three calls give four messages. After 0x1010 the first 0x1001 is preceded by 0x1002 with
    // value 0, which ends the patrol; the second 0x1001 finds none running and goes out alone.
    for (const uint32_t command : {0x1010, 0x1001, 0x1001}) EXPECT_EQ(m_bus->PTZControl(view, command, 1), 0u);
    EXPECT_THAT(Commands(4), ElementsAre(FieldsAre(5, 0x1010, 1), FieldsAre(5, 0x1002, 0), FieldsAre(5, 0x1001, 1),
                                         FieldsAre(5, 0x1001, 1)));
}

TEST_F(Ptz, WhatThisClientDidToAPtzOutlivesItsSession) {
    Connect();
    int32_t view = Live(1);
    ASSERT_EQ(m_bus->PTZControl(view, 0x1010, 1), 0u);
    ASSERT_EQ(m_bus->LockPTZ(view, 1, 10), 0u);
    ASSERT_EQ(m_bus->Logout(), 0u);
    ASSERT_EQ(Login(), 0u);
    view = Live(1);
    // The lock from before the logout is still known, so asking again gives 0x8C, as for a lock
    // already held.
    EXPECT_EQ(m_bus->LockPTZ(view, 1, 10), 0x8Cu);
    EXPECT_EQ(m_bus->PTZControl(view, 0x1001, 1), 0u);
    EXPECT_THAT(Commands(3), ElementsAre(FieldsAre(5, 0x1010, 1), FieldsAre(5, 0x1002, 0), FieldsAre(5, 0x1001, 1)))
        << "the patrol started before is stopped";
}

TEST_F(Ptz, AUserWhoseRightIsUnknownDoesNotInheritOne) {
    Connect();
    ASSERT_EQ(m_bus->Logout(), 0u);
    m_platform.SetFault(sim::QUERY_PTZ_LEVEL, {.refuse = 1});
    // The login reports the failed question, yet the session can be used: the view below starts
    // and its PTZ obeys.
    EXPECT_EQ(Login(), 0x12Au);
    EXPECT_EQ(m_bus->PTZControl(Live(1), 0x1002, 50), 0u);
    // The level sent is 0, not the 5 that the earlier session used.
    EXPECT_THAT(Commands(1), ElementsAre(FieldsAre(0, 0x1002, 50)));
}

TEST_F(Ptz, Locks) {
    Connect();
    const int32_t view = Live(1);
    // 9 is too short, while 10 and 600 are accepted below.
    EXPECT_EQ(m_bus->LockPTZ(view, 1, 9), 0x20u);
    EXPECT_EQ(m_bus->LockPTZ(view, 0, 0), 0x8Du);
    const auto lockedBy = [this](uint8_t level) {
        const auto refusal = [level](const sim::Message& request, sim::Bytes) {
            // Makes up an answer that says another user of the given level holds the lock.
            return sim::MakeAnswer(request, sim::CWriter().Zeros(20).U8(1).U8(1).U8(level));
        };
        m_platform.SetFault(sim::LOCK_PTZ, {.rewrite = refusal, .times = 1});
    };
    // This user's level is 5, so the three cases are a holder above, equal and below, each with
    // its own code.
    for (const auto& [level, result] : {std::pair<uint8_t, uint32_t>(6, 0x8A), {5, 0x8B}, {4, 0x8F}}) {
        lockedBy(level);
        EXPECT_EQ(m_bus->LockPTZ(view, 1, 10), result);
    }
    EXPECT_EQ(LevelOf("LockPTZDevice Error On LockPTZ. ErrorCode is 0x008A."), "ERROR");
    EXPECT_EQ(m_bus->LockPTZ(view, 1, 600), 0u);
    EXPECT_EQ(m_bus->LockPTZ(view, 1, 600), 0x8Cu);

    // The report on the other PTZ is sent first, so if it were passed on it would be the first
    // notification instead of camera 1's.
    m_platform.Send(sim::PtzStatusReport(sim::PtzId(4), 1, 9, 60));
    m_platform.Send(sim::PtzStatusReport(sim::PtzId(1), 1, 9, 60));
    ASSERT_TRUE(Hears(NOTIFY_TYPE_PTZ_LOCK_STATUS));
    const sim::Bytes report = Notified(NOTIFY_TYPE_PTZ_LOCK_STATUS).at(0);
    EXPECT_EQ(sim::CReader(report).Text(21), sim::CameraId(1));
    EXPECT_EQ(report.at(28), 2);
    // The bus held its own lock until the report named another holder; now there is nothing of its
    // own to release.
    EXPECT_EQ(m_bus->LockPTZ(view, 0, 0), 0x8Du);

    // By camera, a refused lock is only a warning.
    lockedBy(5);
    IPI_UNIFYLOCKPTZ byCamera{.lLockFlag = 1, .ulLockTime = 10};
    SetField(byCamera.pszCameraID, sim::CameraId(1));
    EXPECT_EQ(m_bus->UnifyLockPTZ(&byCamera), 0x8Bu);
    EXPECT_EQ(LevelOf("LockPTZDevice Error On UnifyLockPTZ. ErrorCode is 0x008B."), "WARNING");
}

class TalkBack : public CBusTest {
protected:
    [[nodiscard]] bool Speaks(size_t stream) {
        const size_t before = m_platform.Streams().at(stream).talk.size();
        // Asks for at least two new packets, as one may have been on its way already: from 5 it
        // waits for 7.
        return Eventually([&] { return m_platform.Streams().at(stream).talk.size() > before + 1; });
    }
};

TEST_F(TalkBack, ToOneCamera) {
    Connect();
    const int32_t view = Live(1);
    Live(2, PANE + 1);
    ASSERT_TRUE(Shows(PANE));
    EXPECT_EQ(m_bus->StopAudioCall(view), 0x20Bu);
    ASSERT_EQ(m_bus->StartAudioCall(view, 0), 0u);
    EXPECT_EQ(m_bus->StartAudioCall(view, 0), 0x20Bu);
    EXPECT_TRUE(Speaks(0));
    // Talking to one camera must not reach the other, although both are being viewed.
    EXPECT_THAT(m_platform.Streams().at(1).talk, IsEmpty());

    int32_t volume = 0;
    EXPECT_EQ(m_bus->SetVolumeForAudioCall(30), 0u);
    EXPECT_EQ(m_bus->GetVolumeForAudioCall(&volume), 0u);
    EXPECT_EQ(volume, 29) << "the microphone's scale cuts off the fraction both ways";
    EXPECT_EQ(m_bus->StopAudioCall(view), 0u);
    EXPECT_TRUE(Shows(PANE));

    const int32_t playback = Playback(1, 60, PANE + 2);
    // Playbacks have no talk-back: the start gives 0x201, and the stop finds no call under this
    // ID.
    EXPECT_EQ(m_bus->StartAudioCall(playback, 0), 0x201u);
    EXPECT_EQ(m_bus->StopAudioCall(playback), 0x200u);
    EXPECT_THAT(m_platform.Complaints(), IsEmpty());
}

TEST_F(TalkBack, ABroadcastReachesAllAndEndsWithTheSession) {
    Connect();
    Live(1);
    Live(2, PANE + 1);
    ASSERT_TRUE(Shows(PANE) && Shows(PANE + 1));
    // A broadcast belongs to no single view, so it is started and stopped with ID 0.
    ASSERT_EQ(m_bus->StartAudioCall(0, 1), 0u);
    EXPECT_EQ(m_bus->StartAudioCall(0, 1), 0x209u);
    EXPECT_TRUE(Speaks(0) && Speaks(1));
    EXPECT_EQ(m_bus->StopAudioCall(0), 0u);

    // Left running on purpose. Had the logout not ended it, the start after the new login would
    // give 0x209.
    ASSERT_EQ(m_bus->StartAudioCall(0, 1), 0u);
    ASSERT_EQ(m_bus->Logout(), 0u);
    ASSERT_EQ(Login(), 0u);
    EXPECT_EQ(m_bus->StartAudioCall(0, 1), 0u);
}

TEST_F(TalkBack, WithoutAMicrophoneTheViewRunsOn) {
    // SDL has no driver of this name, so opening the microphone fails. It replaces the dummy
    // driver set before the tests.
    setenv("SDL_AUDIODRIVER", "none", 1);
    Connect();
    const int32_t view = Live(1);
    ASSERT_TRUE(Shows(PANE));
    // Only the high byte is compared, so the test does not depend on the detail in the low one.
    EXPECT_EQ(m_bus->StartAudioCall(view, 0) & 0xFF00, 0xA200u);
    EXPECT_EQ(m_bus->StartAudioCall(view, 1), 0x20Au);
    EXPECT_TRUE(Shows(PANE));
}
