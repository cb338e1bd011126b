// Businesses on simulated remote decoders, from the request to the frames that the decoder fetches.

#include <cstring>
#include <list>
#include <regex>

#include "platform/text/text.h"
#include "simulator/frames.h"
#include "tests/middleware/routing/raw_peer.h"
#include "tests/middleware/routing/routing_rig.h"
#include "tests/middleware/routing/run_log.h"

namespace {

using testing::Each;
using testing::ElementsAre;

// Starts out with one simulated decoder, numbered 1, to which a test points its wall businesses.
class VideoWall : public CRoutingRig {
protected:
    void SetUp() override {
        BootWall();
        m_pDecoder = &AddDecoder();
    }

    /// Each has an address of its own, the only one that its relays serve.
    sim::CRemoteDecoder& AddDecoder() {
        const int number = m_decoders.size() + 1;
        auto& decoder = m_decoders.emplace_back(sim::DecoderOptions{
            .port = m_listenPort, .id = DecoderId(number), .localAddress = Format("127.0.1.%d", number)});
        EXPECT_TRUE(Registers(DecoderId(number)));
        return decoder;
    }

    // Decoder 2 is only registered if a test adds it, so naming it here otherwise gives a request
    // that finds no decoder. Businesses that name the same decoder and channel share one place on
    // the wall.
    CVideoBusiness& OnWall(uint32_t type, uint32_t channel, int camera = 1, int decoder = 1) {
        auto& business = Business(type, camera);
        SetField(business.m_pszDecoderID, DecoderId(decoder));
        business.m_ulChannelID = channel;
        return business;
    }

    static bool Fetches(const sim::CRemoteDecoder& decoder, int channel, size_t frames) {
        return Eventually([&] { return decoder.Channel(channel).frameCount >= frames; });
    }

    static int CameraOf(const sim::Bytes& frame) {
        return sim::ReadSynthetic(sim::ByteView(frame).subspan(sim::FRAME_HEADER_SIZE)).value().camera;
    }

    // A list, since growing it leaves earlier elements in place and m_pDecoder stays valid;
    // clearing it does not, so that pointer must not be used afterwards.
    std::list<sim::CRemoteDecoder> m_decoders;
    sim::CRemoteDecoder* m_pDecoder = nullptr;
};

TEST_F(VideoWall, ADecoderObeysAndGetsThePictureOverEitherTransport) {
    SetVideo({.width = 176, .height = 144, .sound = false});
    for (const uint32_t protocol : {PROTOCOL_TYPE_UDP, PROTOCOL_TYPE_TCP}) {
        const int channel = protocol + 1, camera = protocol + 3;
        auto& wall = OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, channel, camera);
        wall.m_lProtocolType = protocol;
        ASSERT_EQ(Start(wall), 0u);
        // Start has already started it, so this is the repeat: it succeeds, and adds nothing to
        // the two starts counted after the loop, one for each protocol.
        EXPECT_EQ(Call(&IStreamMgr::StartBusiness, wall), 0u);
        EXPECT_EQ(Call(&IStreamMgr::PlayAudio, wall, true), 0u);
        EXPECT_EQ(Call(&IStreamMgr::SetVolume, wall, 70), 0u);

        ASSERT_TRUE(Fetches(*m_pDecoder, channel, 5));
        const sim::DecoderChannel state = m_pDecoder->Channel(channel);
        EXPECT_EQ(std::tuple(state.business, state.camera, state.encoder, state.tcp, state.mediaPort),
                  std::tuple(wall.m_lBusinessID, sim::CameraId(camera), 0x30u, protocol == PROTOCOL_TYPE_TCP,
                             wall.m_usRemoteDispatchPort));
        EXPECT_EQ(std::pair(state.audio, state.volume), std::pair(true, 70));
        EXPECT_EQ(sim::DecodeMarks(state.frames).at(0).camera, camera);

        EXPECT_FALSE(TestPort(wall.m_usRemoteDispatchPort));
        EXPECT_EQ(Stop(wall), 0u);
        EXPECT_FALSE(m_pDecoder->Channel(channel).started);
        EXPECT_TRUE(TestPort(wall.m_usRemoteDispatchPort));
    }
    EXPECT_EQ(m_pDecoder->Received(sim::DECODER_INIT)[0].bytes.size(), 103u);
    const auto starts = m_pDecoder->Received(sim::DECODER_START);
    ASSERT_EQ(starts.size(), 2u) << "a repeated start is not sent";
    EXPECT_EQ(starts[0].bytes.size(), 96u);
    EXPECT_THAT(std::string(AsText(starts[0].bytes)), testing::HasSubstr("0.0.0.0"));
}

TEST_F(VideoWall, ARefusalComesBackAsItIsAndNoChannelIsOpened) {
    EXPECT_EQ(Start(OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, 1, 1, 2)), 0xC002u);

    m_pDecoder->Refuse(sim::DECODER_START, 0x77);
    auto& wall = OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, 1);
    EXPECT_EQ(Start(wall), 0x77u);
    EXPECT_EQ(Stop(wall), 0u);
    EXPECT_TRUE(Reports(NOTIFY_TYPE_STREAM_REQUEST).empty());

    // The hub lets go even of a business whose decoder has vanished.
    m_pDecoder->Refuse(sim::DECODER_START, 0);
    ASSERT_EQ(Start(wall), 0u);
    m_decoders.clear();
    // Waits for the second decoder report, so that the stop meets a decoder known to be lost and
    // not a connection still thought alive.
    ASSERT_TRUE(Eventually([&] { return DecoderReports().size() == 2; }));
    // The stop fails as it does for a decoder that never registered, yet the stream is still
    // reported as asked to stop.
    EXPECT_EQ(Stop(wall), 0xC002u);
    EXPECT_EQ(Reports(NOTIFY_TYPE_STREAM_REQUEST).back(), (Words{wall.m_lBusinessID, STREAM_REQUEST_STOP, 0}));
}

TEST_F(VideoWall, ARequestThatFindsNoDecoderStillTakesItsPacketAndTransactionNumber) {
    CRunLog log;
    auto& wall = OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, 1);
    ASSERT_EQ(Call(&IStreamMgr::InitBusiness, wall), 0u);
    EXPECT_EQ(Call(&IStreamMgr::InitBusiness, OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, 2, 1, 2)), 0xC002u);
    ASSERT_EQ(Call(&IStreamMgr::StartBusiness, wall), 0u);
    const uint16_t init = m_pDecoder->Received(sim::DECODER_INIT).at(0).packId;

    // The answered request waits on its packet's own event, and lets the packet go once the response is printed.
    const std::string text = log.Read();
    std::smatch wait;
    ASSERT_TRUE(std::regex_search(
        text, wait,
        std::regex(
            Format(R"(start WaitReadPacketEv, ReadEvent\((0x[0-9a-f]+)\) RDAPacket\((0x[0-9a-f]+)\) PacketNo\(%u\)\.)",
                   init))));
    EXPECT_NE(wait[1], wait[2]);
    // Searching on from a line already found proves the order too. A missing line is a failure,
    // and npos then makes later searches that start from it fail as well, without reading past the
    // end.
    const auto at = [&](const std::string& line, size_t from = 0) {
        const size_t found = text.find(line, from);
        EXPECT_NE(found, std::string::npos) << line;
        return found;
    };
    const size_t woken = at(Format("end WaitReadPacketEv, ReadEvent(%s) RDAPacket(%s) PacketNo(%u).",
                                   wait[1].str().c_str(), wait[2].str().c_str(), init),
                            wait.position());
    const size_t response = at("MsgType = 0x1003", woken);
    // This search starts at the top, so a release before the response would be found first and
    // fail the comparison.
    EXPECT_LT(response, at(Format("release RDAPacket(%s, PacketNo %u) success.", wait[2].str().c_str(), init)));
    // The refused one gives its packet back before it says that it failed.
    const size_t lookup = at("get DecoderConnHandle by DecoderID(" + DecoderId(2) + ") fail.");
    // Looks backwards from the failed lookup, so it finds the number printed last before it, which
    // is the refused request's; stoi then stops at the first character that is no digit.
    const size_t printed = text.rfind("PackID = ", lookup);
    ASSERT_NE(printed, std::string::npos) << "the request is printed first";
    const uint16_t refused = std::stoi(text.substr(printed + std::strlen("PackID = ")));
    EXPECT_NE(refused, init) << "it took a number of its own";
    // The start was sent after the refusal, so a number that had been given back would turn up
    // here again.
    EXPECT_NE(refused, m_pDecoder->Received(sim::DECODER_START).at(0).packId);
    const size_t release = at(Format("PacketNo %u) success.", refused), lookup);
    EXPECT_LT(release, at("SendRDAPacket(put send event into eventqueue) fail", release));
}

TEST_F(VideoWall, EveryRelayThatJoinsLateBeginsAtTheLastKeyFrame) {
    SetVideo({.source = sim::Source::Silent});
    auto& view = Business(BUSINESS_TYPE_REAL_VIDEO);
    ASSERT_EQ(Start(view), 0u);
    // A frame pushed before the stream has its connection would reach nobody.
    ASSERT_TRUE(Eventually([&] { return m_platform.Stream(view.m_ulStreamID).connections == 1; }));
    std::vector<sim::Bytes> frames;
    const auto push = [&](bool key) {
        frames.push_back(sim::MakeFrame({.key = key}, sim::Bytes(2000, frames.size())));
        m_platform.PushFrame(view.m_ulStreamID, frames.back());
        // The view must have the frame before a relay joins, so that it is certain which frames
        // came earlier.
        ASSERT_TRUE(Shows(view, frames.size()));
    };

    for (const bool key : {true, false, true, false}) push(key);
    for (const int channel : {1, 2}) {
        ASSERT_EQ(Start(OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, channel)), 0u);
        push(false);
    }
    push(false);
    for (const int channel : {1, 2}) {
        // Seven frames in all: four at first, one after each of the two joins and one at the end.
        // The last key frame has index 2, so both channels get 7 - 2 = 5, though the second joined
        // one frame later.
        ASSERT_TRUE(Fetches(*m_pDecoder, channel, frames.size() - 2));
        EXPECT_EQ(m_pDecoder->Channel(channel).frames, std::vector(frames.begin() + 2, frames.end()));
    }
}

TEST_F(VideoWall, AFileAndItsPreviewPlayThoughBothWerePreparedFirst) {
    Download(2, 4, "a.tq8");
    auto& wall = OnWall(BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD, 1);
    auto& preview = OnWall(BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD, 1);
    for (CVideoBusiness* pBusiness : {&wall, &preview}) PrepareFile(*pBusiness, "a.tq8");
    // Started in the reverse order of the preparation, so neither start can rely on its business
    // being the one prepared last.
    for (CVideoBusiness* pBusiness : {&preview, &wall}) ASSERT_EQ(Call(&IStreamMgr::StartBusiness, *pBusiness), 0u);

    EXPECT_TRUE(Shows(preview, 5));
    EXPECT_TRUE(Fetches(*m_pDecoder, 1, 5));
    // Each also holds for an empty list, so this wait makes sure that there is a report to judge.
    ASSERT_TRUE(Hears(NOTIFY_TYPE_RECORD_PROGRESS, {wall.m_lBusinessID, 2}));
    EXPECT_THAT(Reports(NOTIFY_TYPE_RECORD_PROGRESS), Each(ElementsAre(wall.m_lBusinessID, testing::_)));
}

TEST_F(VideoWall, APlaybackIsSteeredOnceAndItsSuccessorDoesNotInheritItsStream) {
    auto& preview = OnWall(BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD, 1);
    auto& wall = OnWall(BUSINESS_TYPE_RD_PLAY_NET_RECORD, 1);
    ASSERT_EQ(Start(preview), 0u);
    ASSERT_EQ(Start(wall), 0u);
    EXPECT_EQ(wall.m_ulStreamID, preview.m_ulStreamID);

    const RAVO_PLAYBACK_COMMAND seek{RAVO_PLAYBACK_OPERCODE_DROP, 20};
    EXPECT_EQ(Call(&IStreamMgr::PlayRecordControl, preview, seek), 0u);
    // The shift binds before the or: 20 << 8 is 0x1400, which puts the 20 above the low byte. The
    // seek went in through the preview, yet the report names the wall.
    const Words command{wall.m_lBusinessID, RAVO_PLAYBACK_OPERCODE_DROP | 20 << 8, 0};
    ASSERT_TRUE(Hears(NOTIFY_TYPE_VCR, command));
    EXPECT_EQ(Stop(wall), 0u);
    EXPECT_THAT(Reports(NOTIFY_TYPE_VCR), Each(ElementsAre(wall.m_lBusinessID, testing::_, testing::_)));

    ASSERT_EQ(Start(OnWall(BUSINESS_TYPE_RD_PLAY_NET_RECORD, 1, 2)), 0u);
    ASSERT_TRUE(Fetches(*m_pDecoder, 1, 1));
    // Index 0 is where a frame left over from camera 1 would show.
    EXPECT_EQ(CameraOf(m_pDecoder->Channel(1).frames[0]), 2);
}

TEST_F(VideoWall, SixtyFourDecodersStayConnectedWhileEachPlaysItsCamera) {
    sim::Video video = QuickVideo();
    video.interval = sim::Milliseconds(100);
    SetVideo(video);
    while (m_decoders.size() < 64) AddDecoder();
    for (int number = 1; number <= 64; ++number) {
        auto& wall = OnWall(BUSINESS_TYPE_RD_REAL_VIDEO, 1, number, number);
        // Gives 1 and 0 in turn, so both transports are in use at once.
        wall.m_lProtocolType = number % 2;
        ASSERT_EQ(Start(wall), 0u) << number;
    }
    // The list keeps the order in which the decoders were numbered, so the n-th must show camera
    // n. The count moves on inside the comparison, which evaluates its arguments once.
    for (int number = 1; const auto& decoder : m_decoders) {
        ASSERT_TRUE(Fetches(decoder, 1, 5)) << number;
        EXPECT_EQ(CameraOf(decoder.Channel(1).frames.back()), number++);
        EXPECT_EQ(decoder.Disconnects(), 0);
    }
}

}  // namespace
