/*
 * Plays live video, platform recordings and files on a simulated remote decoder that connects to
 * the middleware. The fixture starts the bus with a listen port, lets the decoder connect to it
 * and waits until the bus has reported it. OnChannel then turns an ordinary request into one for a
 * decoder channel, and Fetches tells whose frames arrive there.
 */
#include <future>

#include "simulator/probes.h"
#include "simulator/remote_decoder.h"
#include "tests/middleware/control/bus_test.h"
#include "tests/support/wall_settings.h"

using namespace testing;

class VideoWall : public CBusTest {
protected:
    void SetUp() override {
        Connect(m_settings.Text());
        m_wall.emplace(m_options);
        // Until the decoder has been reported, requests that name it are answered 0xC002.
        ASSERT_TRUE(Hears(NOTIFY_TYPE_DECODER_STATUS));
    }

    // Works on a copy of the request and returns it, so the same builder serves live, playback and
    // file requests.
    template <class Request>
    Request OnChannel(Request request, int channel, uint32_t playType = PLAY_TYPE_REMOTE_DECODER) {
        request.ulPlayType = playType;
        SetField(request.pszDecoderID, m_options.id);
        request.ulChannelNo = channel;
        return request;
    }

    /// The camera whose frames the channel fetches.
    int Fetches(int channel) {
        // If no frames come, the answer is 0, a number that no test uses for a camera.
        if (!Eventually([&] { return m_wall->Channel(channel).frames.size() > 3; })) return 0;
        const sim::Bytes frame = m_wall->Channel(channel).frames.back();
        // The first 24 bytes are the frame's header; the synthetic payload follows.
        return sim::ReadSynthetic(std::span(frame).subspan(24)).value().camera;
    }

    // The order of these members matters: the options take their port from the settings, so the
    // settings have to be built first.
    const CWallSettings m_settings;
    const sim::DecoderOptions m_options{.port = m_settings.ListenPort()};
    std::optional<sim::CRemoteDecoder> m_wall;
};

TEST_F(VideoWall, ShowsLiveVideoAndPlaybackWithPreviews) {
    IPI_STARTREALVIDEO live = OnChannel(LiveRequest(2, 0), 1);
    live.lProtocolType = PROTOCOL_TYPE_UDP;
    ASSERT_EQ(m_bus->StartRealVideo(&live), 0u);
    IPI_PLAYNETRECORD playback = OnChannel(PlaybackRequest(3, 600, 0), 2);
    ASSERT_EQ(m_bus->PlayNetRecord(&playback), 0u);
    EXPECT_EQ(Fetches(1), 2);
    EXPECT_EQ(Fetches(2), 3);

    IPI_STARTREALVIDEO livePreview = OnChannel(LiveRequest(2), 1, PLAY_TYPE_PREVIEW);
    IPI_PLAYNETRECORD playbackPreview = OnChannel(PlaybackRequest(3, 600, PANE + 1), 2, PLAY_TYPE_PREVIEW);
    ASSERT_EQ(m_bus->StartRealVideo(&livePreview), 0u);
    ASSERT_EQ(m_bus->PlayNetRecord(&playbackPreview), 0u);
    EXPECT_TRUE(Shows(PANE) && Shows(PANE + 1));
    // The previews share the streams of their channels, so four requests make only two streams.
    EXPECT_EQ(m_platform.Streams().size(), 2u);

    EXPECT_EQ(m_bus->PlayAudio(live.lBusinessID, 1), 0u);
    EXPECT_EQ(m_bus->SetVolume(live.lBusinessID, 70), 0u);
    EXPECT_TRUE(m_wall->Channel(1).audio);
    EXPECT_EQ(m_wall->Channel(1).volume, 70);
    EXPECT_EQ(m_bus->CaptureImage(live.lBusinessID, "shot.bmp"), 0x201u);
    EXPECT_EQ(m_bus->StopRealVideo(live.lBusinessID), 0u);
    EXPECT_FALSE(m_wall->Channel(1).started || m_wall->Channel(1).audio);
    // Stopping the channel leaves its preview running.
    EXPECT_TRUE(Shows(PANE));
}

TEST_F(VideoWall, AFileNeedsAKnownDecoderOfItsTypeAndIsStoppedAtShutDown) {
    const auto file = MakeRecording(60);
    ASSERT_EQ(m_bus->Logout(), 0u);
    IPI_PREPLAYLOCALRECORD request = OnChannel(FileRequest(file, 0), 1);
    const sim::DecoderOptions other{.port = m_options.port, .id = "20000000000400000002", .type = 0x31};
    SetField(request.pszDecoderID, other.id);
    EXPECT_EQ(m_bus->PrePlayLocalRecord(&request), 0xC002u) << "the stream manager knows no such decoder";
    const sim::CRemoteDecoder otherWall(other);
    ASSERT_TRUE(Eventually([&] { return Notified(NOTIFY_TYPE_DECODER_STATUS).size() == 2; }));
    // The decoder is connected now, but its type does not suit the file, so the code changes from
    // 0xC002 to 0xD001.
    EXPECT_EQ(m_bus->PrePlayLocalRecord(&request), 0xD001u);

    request = OnChannel(request, 1);
    ASSERT_EQ(m_bus->PrePlayLocalRecord(&request), 0u);
    ASSERT_EQ(m_bus->PlayLocalRecord(request.lBusinessID), 0u);
    EXPECT_EQ(Fetches(1), 1);
    EXPECT_EQ(m_bus->FreeQiv(), 0u);
    // The file was still playing, so the shut-down has to stop the channel, and only once.
    EXPECT_EQ(m_wall->Received(sim::DECODER_STOP).size(), 1u);
}

TEST_F(VideoWall, ADecoderIsReportedWhileARequestWaits) {
    m_platform.SetFault(sim::GET_SMS_INFO, {.hold = true});
    IPI_GETSMSINFO sms{};
    auto answered = std::async(std::launch::async, [&] { return m_bus->GetSMSInfo(&sms); });
    ASSERT_TRUE(Receives(sim::GET_SMS_INFO));
    // The decoder goes away while the other thread still waits for its answer; the second status
    // report must not wait for that request.
    m_wall.reset();
    EXPECT_TRUE(Eventually([&] { return Notified(NOTIFY_TYPE_DECODER_STATUS).size() == 2; }));
    m_platform.ReleaseAnswers();
    EXPECT_EQ(answered.get(), 0u);

    IPI_STARTREALVIDEO live = OnChannel(LiveRequest(1, 0), 1);
    EXPECT_EQ(m_bus->StartRealVideo(&live), 0xC002u);
}
