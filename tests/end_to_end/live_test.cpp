// Live video, from the simulator's cameras to the pixels on the screen, and sound in both directions.

#include <numbers>

#include "platform/text/text.h"
#include "tests/end_to_end/operator.h"
#include "tests/middleware/media/g722/black_box.h"
#include "tests/support/speaker.h"

namespace {

constexpr size_t TALK_HEADER_SIZE = 16;
constexpr size_t TALK_FRAME_SIZE = 40;
constexpr int MICROPHONE_RATE = 16000;

// Gives raw 16-bit samples in the machine's byte order, one channel, at about a quarter of full
// scale so that nothing clips.
std::string ToneSamples(int hertz, int seconds) {
    std::vector<int16_t> samples(MICROPHONE_RATE * seconds);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * hertz * i / MICROPHONE_RATE));
    }
    return {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)};
}

/// The loudest frequency in a wideband talk-back packet, as an independent decoder hears it; 0 if that refuses it.
double LoudestHertz(const sim::Bytes& packet) {
    sim::Bytes words(packet.begin() + TALK_HEADER_SIZE, packet.end());
    // The packet has the two bytes of each 16-bit word the other way round from what the decoder
    // reads. The loop needs an even number of bytes, which the size check in the test ensures: 2 *
    // 40 = 80 after the header.
    for (size_t i = 0; i < words.size(); i += 2) std::swap(words[i], words[i + 1]);
    const auto middle = words.begin() + TALK_FRAME_SIZE;
    std::vector<double> samples = DecodeFrames({{words.begin(), middle}, {middle, words.end()}});
    if (samples.empty()) return 0;

    std::vector<double> levels;
    for (int m = 0; m < MLT_SIZE; ++m) levels.push_back(std::abs(Coefficient(samples.data(), m, true)));
    // The MLT_SIZE levels divide the band from 0 to 8000 Hz evenly. Adding 0.5 gives the middle of
    // the loudest one's share instead of its lower edge.
    return (std::ranges::max_element(levels) - levels.begin() + 0.5) * MICROPHONE_RATE / 2 / MLT_SIZE;
}

}  // namespace

TEST_F(Operator, SeesTheRightCameraOfEachEncoderTypeInTheRightPane) {
    // Cameras 2 and 3 get encoders of their own, while 1 and 5 keep the simulator's default.
    m_platform.Edit([](sim::State& state) {
        state.cameras[2].video.encoder = sim::Encoder::Ketrel;
        state.cameras[3].video.encoder = sim::Encoder::Sabrel;
    });
    SitDown();
    DoubleClick(InTree(3));
    AwaitStatus("in pane 1");
    Drag(InTree(1), Pane(4).center());
    AwaitStatus("in pane 4");
    // Pane 4 was filled by the drag, so this double click takes pane 2 and leaves pane 3 empty for
    // the check below.
    DoubleClick(InTree(2));
    AwaitStatus("in pane 2");
    EXPECT_TRUE(Moves(Pane(1), 3));
    EXPECT_TRUE(Moves(Pane(2), 2));
    EXPECT_TRUE(Moves(Pane(4), 1));
    EXPECT_FALSE(MarkIn(Pane(3)));

    Drag(InTree(5), Pane(1).center());
    const QRect first = Pane(1);
    EXPECT_TRUE(Moves(first, 5));
    Click("#stop");
    EXPECT_TRUE(Eventually([&] { return !MarkIn(first); })) << "a stopped pane keeps no picture";
    // Four streams were opened, for cameras 3, 1, 2 and 5. Camera 5 displaced 3 and was then
    // stopped, which leaves 1 and 2 open.
    EXPECT_EQ(std::ranges::count(m_platform.Streams(), true, &sim::StreamInfo::open), 2);
}

TEST_F(Operator, KeepsWatchingWhileACallWaitsOnASilentServer) {
    SitDown();
    DoubleClick(InTree(1));
    const QRect pane = Pane(1);
    ASSERT_TRUE(Moves(pane, 1));

    // Logging in has already fetched the list, so the new request shows only as a rise over this
    // count.
    const size_t lists = m_platform.Count(sim::GET_DEVICE_LIST);
    m_platform.SetFault(sim::GET_DEVICE_LIST, {.hold = true});
    Click("#refresh");
    ASSERT_TRUE(Eventually([&] { return m_platform.Count(sim::GET_DEVICE_LIST) > lists; }));
    EXPECT_TRUE(Moves(pane, 1));
    m_platform.ReleaseAnswers();
    Await("Devices.isCamera('" + sim::CameraId(1) + "')");  // So the call was still waiting.
}

TEST_F(Operator, WatchesThirtySixPanesThroughLayoutChanges) {
    SitDown();
    Click("#grids [value=\"6\"]");
    Await("panes.GetWndNum() == 36");
    // Without a pane number each camera goes to the next free pane, so pane 1 shows camera 36 and
    // pane 36 camera 1. The void drops the promise, which Eval would otherwise wait for.
    for (int wid = 1; wid <= 36; ++wid)
        m_host.Eval(Format("void Views.playLive('%s')", sim::CameraId(37 - wid).c_str()));
    // Going down to four panes and back hides 32 of them for a while; their pictures must still be
    // moving when they return.
    for (const int side : {6, 2, 6}) {
        Click(Format("#grids [value=\"%d\"]", side));
        Await(Format("panes.GetWndNum() == %d", side * side));
        for (int wid = 1; wid <= side * side; ++wid) ASSERT_TRUE(Moves(Pane(wid), 37 - wid)) << "in pane " << wid;
    }
    // The simulator lists closed streams too, so a stream that was stopped and started again would
    // make this more than 36.
    EXPECT_EQ(m_platform.Streams().size(), 36u) << "no stream was started again";

    Click("#stop-all");
    EXPECT_TRUE(Eventually([&] { return std::ranges::none_of(m_platform.Streams(), &sim::StreamInfo::open); }));
}

TEST_F(Operator, HearsACameraAndTalksBackInWideband) {
    constexpr int VOICE_HERTZ = 1010;
    const CSpeaker speaker;
    const CTempDir folder;
    PutFile(folder / "microphone", ToneSamples(VOICE_HERTZ, 60));
    // SDL's disk driver takes the microphone's samples from this file. The variables must be set
    // before SitDown starts the client, and the minute of tone has to outlast the steps before the
    // talk-back.
    m_host.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILEIN=" + (folder / "microphone").string()};
    SitDown();
    DoubleClick(InTree(2));
    ASSERT_TRUE(Moves(Pane(1), 2));

    const auto hears = [&](double volume) {
        const sim::Tone tone = sim::MeasureTone(speaker.Heard(4000));
        // The frequency must be exactly camera 2's, so another camera's sound does not pass. The
        // amplitude is compared with the one sent, which gives the volume as a share of 1.
        return tone.hertz == sim::ToneHertz(2) && std::abs(tone.amplitude / sim::TONE_AMPLITUDE - volume) < 0.07;
    };
    Click("#sound");
    EXPECT_TRUE(Eventually([&] { return hears(0.7); }));
    // Click hits the middle of the slider, hence the 0.5 that follows.
    Click("#volume");
    EXPECT_TRUE(Eventually([&] { return hears(0.5); }));

    Click("#talk");
    ASSERT_TRUE(Eventually([&] { return m_platform.Streams().at(0).talk.size() >= 5; }));
    // Index 4 is the fifth packet, which is why the line above waits for five.
    const sim::Bytes packet = m_platform.Streams().at(0).talk.at(4);
    ASSERT_EQ(packet.size(), TALK_HEADER_SIZE + 2 * TALK_FRAME_SIZE);
    EXPECT_NEAR(LoudestHertz(packet), VOICE_HERTZ, 50);
}
