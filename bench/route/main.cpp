// The middleware at its limits: 100 live streams over TCP, each shown in four panes by a plug-in that only counts.

#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "bench/support/measure.h"
#include "bench/support/middleware/client.h"
#include "bench/support/middleware/platform_process.h"
#include "bench/support/report.h"
#include "platform/text/text.h"
#include "simulator/frames.h"
#include "simulator/probes.h"

using namespace std::chrono_literals;

namespace {

constexpr int STREAMS = 100;
constexpr int PANES = 400;
constexpr auto WARM_UP = 1s;
constexpr auto PERIOD = 8s;
/// Real cameras do not send in step, which would let one wake-up serve many of them.
constexpr auto STAGGER = 1'000'000us / sim::FRAME_RATE / STREAMS;
constexpr uint32_t FRAMES = (WARM_UP + PERIOD + 2s) / 1s * sim::FRAME_RATE;

/// Counts the times that the threads of this process gave up a core, from its construction. Where a wake-up is dear,
/// as on a virtual machine, they rather than the bytes decide what the routing costs.
class CSwitchMeter {
public:
    double PerSecond() const {
        return (Count() - m_start) / std::chrono::duration<double>(Clock::now() - m_begin).count();
    }

private:
    static long Count() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_nvcsw + usage.ru_nivcsw;
    }

    const long m_start = Count();
    const Clock::time_point m_begin = Clock::now();
};

struct LOAD {
    double cpu = 0;
    double switches = 0;  ///< a second
};

/// Frames as large as those of the simulator's H.264, which carry their number and the time of their sending.
sim::Video StampedVideo() {
    sim::Video video{.source = sim::Source::Synthetic, .sizes = {}, .limit = FRAMES};
    for (const sim::Bytes& frame : sim::MakeFrames(1, {.sound = false}, sim::SCENE_PICTURES)) {
        video.sizes.push_back(frame.size() - sim::FRAME_HEADER_SIZE);
    }
    return video;
}

Clock::time_point SentAt(std::span<const uint8_t> payload) {
    // Not through ReadSynthetic, whose check of every byte would count as the middleware's work.
    constexpr size_t STAMP_OFFSET = 8;
    return Clock::time_point(Clock::duration(sim::CReader(payload, STAMP_OFFSET).Le64()));
}

/// Starts the streams evenly over the time between two frames.
void StartStaggered(const std::function<void(int stream)>& start) {
    const auto begin = Clock::now();
    for (int stream = 0; stream < STREAMS; ++stream) {
        std::this_thread::sleep_until(begin + stream * STAGGER);
        start(stream);
    }
}

/// The CPU of one thread that reads all the sockets and throws the bytes away.
LOAD BareLoop(const CPlatformProcess& platform) {
    const CFileDescriptor poller(epoll_create1(0));
    std::vector<CFileDescriptor> sockets;
    StartStaggered([&](int stream) {
        epoll_event event{EPOLLIN, {.fd = sockets.emplace_back(platform.ConnectBare(stream)).Get()}};
        Require(epoll_ctl(poller.Get(), EPOLL_CTL_ADD, event.data.fd, &event) == 0, "a socket cannot be watched");
    });

    std::vector<uint8_t> buffer(256 << 10);
    const auto readFor = [&](Clock::duration time) {
        epoll_event events[STREAMS];
        for (const auto end = Clock::now() + time; Clock::now() < end;) {
            for (int i = epoll_wait(poller.Get(), events, STREAMS, -1); i-- > 0;) {
                if (read(events[i].data.fd, buffer.data(), buffer.size()) <= 0) Require(false, "a stream has ended");
            }
        }
    };
    readFor(WARM_UP);
    const CCpuMeter meter;
    const CSwitchMeter switches;
    readFor(PERIOD);
    return {meter.PercentOfCore(), switches.PerSecond()};
}

struct ROUTED {
    LOAD load;
    std::vector<double> delays;  ///< one for each frame of the period that reached a pane, in milliseconds
    double due = 0;              ///< how many should have
};

ROUTED Route(const CPlatformProcess& platform) {
    // Each pane counts the same run of frame numbers, so that a frame is missed wherever it was lost.
    constexpr uint32_t FIRST_COUNTED = 2 * sim::FRAME_RATE;
    std::vector<std::vector<double>> delays(PANES);
    for (auto& pane : delays) pane.reserve(FRAMES);
    const auto onFrame = [&](uint32_t pane, std::span<const uint8_t> payload) {
        constexpr size_t NUMBER_OFFSET = 4;
        if (sim::CReader(payload, NUMBER_OFFSET).Le32() < FIRST_COUNTED) return;
        delays[pane].push_back(Milliseconds(Clock::now() - SentAt(payload)));
    };

    ROUTED routed{.due = PANES * (FRAMES - FIRST_COUNTED)};
    {
        const CClient client(platform.Port(), {onFrame});
        const auto show = [&](int pane) {
            IPI_STARTREALVIDEO request{.lProtocolType = PROTOCOL_TYPE_TCP,
                                       .ulPlayType = PLAY_TYPE_WINDOW,
                                       .lWnd = CClient::FIRST_WINDOW + pane};
            FillField(request.szCameraID, sim::CameraId(pane % STREAMS + 1));
            Succeed(client->StartRealVideo(&request), "StartRealVideo");
        };
        const auto begin = Clock::now();
        StartStaggered(show);
        const auto lastFrame = Clock::now() + FRAMES * 1000ms / sim::FRAME_RATE;
        for (int pane = STREAMS; pane < PANES; ++pane) show(pane);
        Require(Clock::now() < begin + WARM_UP, "the panes were not started in time; is the machine busy?");

        std::this_thread::sleep_until(begin + WARM_UP + 1s);
        const CCpuMeter meter;
        const CSwitchMeter switches;
        std::this_thread::sleep_for(PERIOD);
        routed.load = {meter.PercentOfCore(), switches.PerSecond()};
        std::this_thread::sleep_until(lastFrame + 1s);
    }
    for (const auto& pane : delays) routed.delays.insert(routed.delays.end(), pane.begin(), pane.end());
    return routed;
}

}  // namespace

int main() {
    return CReport::Run("route", [](const CReport& report) {
        const CPlatformProcess platform({.cameras = STREAMS, .video = StampedVideo(), .keepHistory = false}, STREAMS,
                                        [](sim::CPlatform& simulator, int i) { return simulator.OpenLive(i + 1); });
        const LOAD bare = BareLoop(platform);
        const ROUTED routed = Route(platform);
        report.Compare("100 streams into 400 panes / only reading the sockets", routed.load.cpu, bare.cpu, OF_A_CORE,
                       AtMost(3));
        report.Compare("thread switches a second: routing / only reading the sockets", routed.load.switches,
                       bare.switches, "");
        report.State("from sending to InsertBuffer, 99th percentile", Percentile(routed.delays, 0.99), "ms", AtMost(5));
        report.State(Format("frames lost, of %.0f", routed.due), routed.due - routed.delays.size(), "", AtMost(0));
    });
}
