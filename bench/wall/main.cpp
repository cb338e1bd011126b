// The shipped client under Xvfb, playing live cameras into a grid that fills the screen. The simulator runs in this
// process and the client in its own, so the one's CPU time is never the other's.

#include <thread>

#include "bench/support/measure.h"
#include "bench/support/report.h"
#include "platform/text/text.h"
#include "simulator/frames.h"
#include "simulator/h264.h"
#include "simulator/platform.h"
#include "simulator/probes.h"
#include "tests/support/windows/host_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int SIDE = 6;
constexpr int CAMERAS = SIDE * SIDE;
/// Gorsk plays slowly for six seconds, until it has two seconds in reserve.
constexpr std::chrono::milliseconds SETTLING = 8s;
/// Twice the length of the simulator's scene, so that both sides decode the same pictures.
constexpr std::chrono::milliseconds PERIOD = 8s;
constexpr auto PICTURE_INTERVAL = 1'000'000us / sim::FRAME_RATE;

/// A camera's whole scene, in frames.
using Clip = std::vector<sim::Bytes>;

/// Also warms the simulator up: it encodes each picture once in a process.
std::vector<Clip> EncodeClips() {
    std::vector<Clip> clips(CAMERAS);
    std::vector<std::jthread> encoders;
    for (int i = 0; i < CAMERAS; ++i) {
        encoders.emplace_back([&, i] { clips[i] = sim::MakeFrames(i + 1, {.sound = false}, sim::SCENE_PICTURES); });
    }
    encoders.clear();
    return clips;
}

/// The CPU that libavcodec takes to decode the clips from memory in real time, each on a thread of its own.
double DecodeAlone(std::span<const Clip> clips) {
    std::atomic<size_t> pictures = 0;
    std::vector<std::jthread> decoders;
    std::vector<pthread_t> threads;
    const auto begin = Clock::now();
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto decode = [&, i](std::stop_token stop) {
            sim::CH264Decoder decoder;
            const auto first = begin + PICTURE_INTERVAL * i / clips.size();
            for (size_t n = 0; !stop.stop_requested(); ++n) {
                std::this_thread::sleep_until(first + n * PICTURE_INTERVAL);
                decoder.Decode(sim::H264Of(clips[i][n % sim::SCENE_PICTURES]), [&](auto&&...) { ++pictures; });
            }
        };
        threads.push_back(decoders.emplace_back(decode).native_handle());
    }
    std::this_thread::sleep_for(500ms);
    const size_t before = pictures;
    const auto meter = CCpuMeter::OfThreads(threads);
    std::this_thread::sleep_for(PERIOD);
    Require(pictures - before >= 0.98 * clips.size() * (PERIOD / PICTURE_INTERVAL), "decoding alone cannot keep up");
    return meter.PercentOfCore();
}

/// As a script's array, in the order of Login's arguments.
std::string LoginArguments(const sim::CPlatform& platform) {
    return Format("['%s', %d, '%s', '%s', '%s']", sim::HOST, platform.Port(), sim::DOMAIN, sim::USER, sim::PASSWORD);
}

/// Not through CHostSession::Open, whose agent in the page is never idle.
void Start(CHostSession& host, const fs::path& page, const std::string& script) {
    const fs::path copy = host.Root() / "page/bench.html";
    PutFile(copy, FileContent(page) + "<script>" + script + "</script>");
    host.Start({"--page", copy, "--size", "1280x1024"});
}

/// Waits for the page's line with this number, counted from 0.
double NumberLogged(const CHostSession& host, size_t line) {
    const bool isThere = Eventually([&] { return host.Console().size() > line; }, 60s);
    Require(isThere, "the page has stopped\n" + host.Errors());
    return std::stod(host.Console()[line]);
}

double PicturesSent(const sim::CPlatform& platform) {
    double pictures = 0;
    for (const sim::StreamInfo& stream : platform.Streams()) pictures += stream.pictures;
    return pictures;
}

struct WALL {
    double cpu, shown, sent, megabytes, slowestStart;
};

WALL Play(int panes, int side) {
    const sim::CPlatform platform({.cameras = CAMERAS, .keepHistory = false});
    CHostSession host;
    fs::copy(METER_LIBRARY, host.Root() / "controls");
    std::string cameras;
    for (int camera = 1; camera <= panes; ++camera) cameras += "'" + sim::CameraId(camera) + "',";
    Start(host, WALL_PAGE,
          Format("run(%s, %d, [%s], %ld, %ld)", LoginArguments(platform).c_str(), side, cameras.c_str(),
                 SETTLING.count(), PERIOD.count()));

    const double slowestStart = NumberLogged(host, 0);
    const std::vector<pid_t> processes = ProcessFamily(host.ProcessId());
    const double shownBefore = NumberLogged(host, 1);
    const double sentBefore = PicturesSent(platform);
    const auto meter = CCpuMeter::OfProcesses(processes);
    const double shown = NumberLogged(host, 2) - shownBefore;
    const double sent = PicturesSent(platform) - sentBefore;
    return {meter.PercentOfCore(), shown, sent, PssMegabytes(processes), slowestStart};
}

/// The CPU of a client that has logged in on the default page and been left alone.
double Idle() {
    const sim::CPlatform platform({.cameras = CAMERAS});
    CHostSession host;
    Start(host, host.Root() / "page/index.html",
          R"(
        const form = document.forms.login;
        [form.ip.value, form.port.value, form.domain.value, form.userName.value, form.password.value] = )" +
              LoginArguments(platform) + R"(;
        form.requestSubmit();
        setTimeout(() => console.log(0), 3000);)");
    NumberLogged(host, 0);
    Require(platform.Sessions().size() == 1, "the default page has not logged in");
    const auto meter = CCpuMeter::OfProcesses(ProcessFamily(host.ProcessId()));
    std::this_thread::sleep_for(PERIOD);
    return meter.PercentOfCore();
}

void Measure(const CReport& report) {
    const std::vector<Clip> clips = EncodeClips();
    const auto decodeAlone = [&](size_t count) { return DecodeAlone(std::span(clips).first(count)); };

    const WALL wall = Play(CAMERAS, SIDE);
    report.Compare("36 panes / decoding alone", wall.cpu, decodeAlone(CAMERAS), OF_A_CORE, AtMost(1.2));
    report.Compare("36 panes: pictures shown / sent", wall.shown, wall.sent, "", AtLeast(0.99));
    report.State("36 panes: memory (PSS)", wall.megabytes, "MB", AtMost(300));
    report.State("36 panes: from PlayVideo to the first picture, slowest", wall.slowestStart, "ms", AtMost(200));

    const double nine = Play(9, SIDE).cpu;
    report.Compare("9 panes of that size / decoding alone", nine, decodeAlone(9), OF_A_CORE);
    const double one = decodeAlone(1);
    report.Compare("1 pane of that size / decoding alone", Play(1, SIDE).cpu, one, OF_A_CORE);
    report.Compare("cost of a pane, among 36 / among 9", wall.cpu / CAMERAS, nine / 9, OF_A_CORE, AtMost(1.2));
    report.Compare("1 pane that fills the screen / decoding alone", Play(1, 1).cpu, one, OF_A_CORE, AtMost(2.5));
    report.State("logged in and idle on the default page", Idle(), OF_A_CORE, AtMost(1));
}

}  // namespace

int main() {
    return CReport::Run("wall", Measure);
}
