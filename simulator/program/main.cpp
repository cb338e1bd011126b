// wendrel-sim: a platform, and a video-wall decoder, for the client to talk to.

#include <charconv>
#include <csignal>
#include <cstdio>

#include "simulator/platform.h"
#include "simulator/remote_decoder.h"

namespace {

constexpr char USAGE[] =
    "usage: wendrel-sim [--port N] [--cameras N] [--decoder-port N] [--decoder-key TEXT] [--alarm-seconds N]\n"
    "  --port           of the access server; 0 for any (5500)\n"
    "  --cameras        1 to 1000 (16)\n"
    "  --decoder-port   where the client listens for decoders; 0 for no decoder (8800)\n"
    "  --decoder-key    the client's AuthKey (abc)\n"
    "  --alarm-seconds  between two alarms; 0 for none (45)\n";

// The defaults are repeated in brackets in USAGE, so the two must change together.
struct Settings {
    int port = 5500;
    int cameras = 16;
    int decoderPort = 8800;
    std::string decoderKey = "abc";
    int alarmSeconds = 45;
};

// The whole text must be a number within the limits: an empty text and "12x" both fail. A number
// out of range is still written to `number`, so the caller must give up on false.
bool ParseNumber(std::string_view text, int least, int most, int& number) {
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end() && number >= least && number <= most;
}

bool ParseOption(std::string_view name, std::string_view value, Settings& settings) {
    if (name == "--port") return ParseNumber(value, 0, UINT16_MAX, settings.port);
    if (name == "--cameras") return ParseNumber(value, 1, 1000, settings.cameras);
    if (name == "--decoder-port") return ParseNumber(value, 0, UINT16_MAX, settings.decoderPort);
    if (name == "--alarm-seconds") return ParseNumber(value, 0, INT32_MAX, settings.alarmSeconds);
    if (name == "--decoder-key") settings.decoderKey = value;
    // Reached by the key, which takes any text, and by unknown names, which are thereby refused.
    return name == "--decoder-key";
}

void Furnish(sim::State& state) {
    constexpr sim::Encoder ENCODERS[] = {sim::Encoder::Gorsk, sim::Encoder::Gorsk, sim::Encoder::Ketrel,
                                         sim::Encoder::Sabrel};
    // Camera numbers start at 1, so 1 and 2 get Gorsk, 3 Ketrel, 4 Sabrel, and 5 begins the round
    // again.
    for (auto& [number, camera] : state.cameras) camera.video.encoder = ENCODERS[(number - 1) % std::size(ENCODERS)];
    sim::AddArchive(state, std::time(nullptr));
    state.paceDownloads = true;
    state.restartTime = std::chrono::seconds(5);
}

/// Until one of the signals arrives.
void RaiseAlarms(sim::CPlatform& platform, const Settings& settings, const sigset_t& signals) {
    const timespec pause{settings.alarmSeconds, 0};
    // A signal gives its positive number and ends the loop; a timeout gives -1 with EAGAIN and is
    // the moment for an alarm. With 0 seconds the null pointer waits for a signal alone, where a
    // pause of zero would return at once and spin.
    for (int alarms = 0; sigtimedwait(&signals, nullptr, settings.alarmSeconds ? &pause : nullptr) < 0;) {
        if (errno != EAGAIN || platform.Sessions().empty()) continue;
        // The count moves on only when an alarm is sent, so none is lost while nobody is
        // connected. With 16 cameras the 17th alarm comes from camera 1 again.
        const std::string camera = sim::CameraId(alarms++ % settings.cameras + 1);
        platform.Send(sim::AlarmReport({.device = camera, .text = "移动侦测 Motion detected", .targets = {camera}}));
    }
}

void Serve(const Settings& settings) {
    // Blocked before any thread starts, so that they all inherit it.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    sim::CPlatform platform(
        {.port = static_cast<uint16_t>(settings.port), .cameras = settings.cameras, .keepHistory = false});
    platform.Edit(Furnish);
    // Declared after the platform, so it is destroyed first.
    std::optional<sim::CRemoteDecoder> decoder;
    if (settings.decoderPort) {
        decoder.emplace(sim::DecoderOptions{.port = static_cast<uint16_t>(settings.decoderPort),
                                            .key = settings.decoderKey,
                                            .retry = std::chrono::seconds(1),
                                            .keepHistory = false});
    }
    std::printf("%s:%d\n", sim::HOST, platform.Port());
    // Output to a pipe is buffered in blocks, so without this a program waiting for the address
    // would not see it while the simulator runs.
    std::fflush(stdout);
    RaiseAlarms(platform, settings, signals);
}

}  // namespace

int main(int argc, char** argv) try {
    Settings settings;
    for (int i = 1; i < argc; i += 2) {
        // Options come in pairs of name and value, so a last name without its value also ends in
        // the usage text and exit code 2.
        if (i + 1 < argc && ParseOption(argv[i], argv[i + 1], settings)) continue;
        std::fputs(USAGE, stderr);
        return 2;
    }
    Serve(settings);
} catch (const std::exception& failure) {
    std::fprintf(stderr, "wendrel-sim: %s\n", failure.what());
    return 1;
}
