// soak_wendrel: a control room's day, shortened. The client plays 36 panes with recordings while cameras are
// switched at random, and this program cuts links, restarts the platform, loses packets and fills the disk. Then it
// kills clients at random moments and checks what they leave. Any fault ends it with status 1.
//
//     soak_wendrel [--minutes N] [--kills N] [--seed N]

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

#include "platform/text/text.h"
#include "simulator/platform.h"
#include "soak/checks.h"
#include "soak/client.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char USAGE[] = "usage: soak_wendrel [--minutes N] [--kills N] [--seed N]\n";
constexpr int CAMERAS = 40;
constexpr size_t DISK_MEGABYTES = 96;
constexpr uint16_t FIRST_PORT = 21000, LAST_PORT = 32000;
/// A recording untouched for so long is finished, or its stream has broken: it is checked, then removed.
constexpr auto FINISHED = 10s;
/// A client that reports nothing for so long hangs.
constexpr auto SILENCE = 30s;
/// Memory may grow by this share after the warm-up.
constexpr double GROWTH = 0.05;
/// ThreadSanitizer's shadow memory grows with the run whatever the client does, so there memory says nothing.
#ifdef __SANITIZE_THREAD__
constexpr bool JUDGE_MEMORY = false;
#else
constexpr bool JUDGE_MEMORY = true;
#endif

struct Options {
    uint32_t minutes = 30;
    uint32_t kills = 100;
    uint32_t seed = 1;
};

bool ParseNumber(std::string_view text, uint32_t& number) {
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end();
}

/// Gives the recordings a disk of their own, small enough to fill: a tmpfs in a mount namespace of this process
/// and its children. Needs root, or user namespaces; must run before any thread. False if it cannot be had.
bool MountPrivateDisk(const fs::path& folder) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (uid != 0) {
        PutFile("/proc/self/setgroups", "deny");
        PutFile("/proc/self/uid_map", Format("0 %u 1", uid));
        PutFile("/proc/self/gid_map", Format("0 %u 1", gid));
    }
    const std::string size = Format("size=%zum,mode=0700", DISK_MEGABYTES);
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("soak", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

/// A client process and the lines that it writes.
class CClientProcess {
public:
    struct Quiet {
        size_t descriptors = 0, threads = 0;
        double pss = 0, inUse = 0;
    };

    explicit CClientProcess(const SoakClientOptions& options) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        const std::vector<std::string> arguments = {"soak_wendrel",
                                                    "--client",
                                                    std::to_string(options.port),
                                                    options.base,
                                                    options.records,
                                                    std::to_string(options.seconds),
                                                    std::to_string(options.seed),
                                                    std::to_string(options.paceMilliseconds),
                                                    options.quietPoints ? "1" : "0"};
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_output = fdopen(pipeEnds[0], "r");
        m_reader = std::thread([this] { Read(); });
    }

    ~CClientProcess() {
        if (!m_bEnded) Kill();
        m_reader.join();
        std::fclose(m_output);
    }

    pid_t Pid() const { return m_pid; }

    void Kill() {
        kill(m_pid, SIGKILL);
        Wait();
    }

    /// Its exit status, or 128 + the signal that ended it; -1 if it hung and was killed.
    int Wait(std::optional<Clock::duration> limit = {}) {
        const auto deadline = Clock::now() + limit.value_or(0s);
        for (int status = 0;;) {
            const pid_t ended = waitpid(m_pid, &status, limit ? WNOHANG : 0);
            if (ended == m_pid) {
                m_bEnded = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (ended < 0 && errno != EINTR) return -1;
            std::unique_lock lock(m_mutex);
            if (Clock::now() > deadline || Clock::now() - m_lastLine > SILENCE) {
                lock.unlock();
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                m_bEnded = true;
                return -1;
            }
            m_changed.wait_for(lock, 200ms);
        }
    }

    std::vector<Quiet> QuietPoints() const {
        std::lock_guard lock(m_mutex);
        return m_quiet;
    }
    /// The memory of each stats line.
    std::vector<double> Memory() const {
        std::lock_guard lock(m_mutex);
        return m_memory;
    }
    /// The last stats line, without its word.
    std::string Stats() const {
        std::lock_guard lock(m_mutex);
        return m_stats;
    }
    bool Settling() const {
        std::lock_guard lock(m_mutex);
        return m_bSettling;
    }

private:
    void Read() {
        char line[256];
        while (std::fgets(line, sizeof line, m_output)) {
            std::lock_guard lock(m_mutex);
            m_lastLine = Clock::now();
            Quiet quiet;
            if (std::strncmp(line, "stats ", 6) == 0) {
                m_stats.assign(line + 6, std::strcspn(line + 6, "\n"));
                m_memory.push_back(std::stod(m_stats.substr(m_stats.rfind(' '))));
            }
            if (std::strncmp(line, "settle", 6) == 0) m_bSettling = true;
            if (std::sscanf(line, "quiet %zu %zu %lf %lf", &quiet.descriptors, &quiet.threads, &quiet.pss,
                            &quiet.inUse) == 4) {
                m_quiet.push_back(quiet);
                m_bSettling = false;
            }
            m_changed.notify_all();
        }
    }

    pid_t m_pid = -1;
    bool m_bEnded = false;
    FILE* m_output = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_lastLine = Clock::now();
    std::string m_stats;
    bool m_bSettling = false;
    std::vector<Quiet> m_quiet;
    std::vector<double> m_memory;
    std::thread m_reader;
};

class CSoak {
public:
    explicit CSoak(const Options& options) : m_options(options), m_random(options.seed) {}

    int Run() {
        m_bPrivateDisk = MountPrivateDisk(m_disk.Path());
        if (!m_bPrivateDisk) std::printf("note: no disk of its own here, so the disk is never filled\n");
        StartPlatform();
        RunDay();
        RunKills();
        if (m_bPrivateDisk) umount2(m_disk.Path().c_str(), MNT_DETACH);
        std::printf("%s\n", m_faults ? "FAILED" : "passed");
        return m_faults ? 1 : 0;
    }

private:
    void Fault(const std::string& text) {
        std::lock_guard lock(m_printMutex);
        std::printf("FAULT: %s\n", text.c_str());
        std::fflush(stdout);
        ++m_faults;
    }

    void Say(const std::string& text) {
        std::lock_guard lock(m_printMutex);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    /// On a port below those that the system hands out: a client that tries to connect while the platform is down
    /// could otherwise be given the very port as its own, and connect to itself.
    void StartPlatform() {
        std::lock_guard lock(m_platformMutex);
        const bool first = m_port == 0;
        if (first) m_port = FIRST_PORT + m_options.seed % 1000 * 7;
        for (int attempt = 0; !m_platform; ++attempt) {
            try {
                m_platform.emplace(sim::Options{
                    .port = m_port, .cameras = CAMERAS, .video = {.width = 352, .height = 288}, .keepHistory = false});
            } catch (const std::system_error&) {
                if (first && m_port < LAST_PORT) ++m_port;
                if (attempt == 100) throw;
                if (!first) std::this_thread::sleep_for(100ms);
            }
        }
        m_platform->Edit([](sim::State& state) {
            constexpr sim::Encoder ENCODERS[] = {sim::Encoder::Gorsk, sim::Encoder::Gorsk, sim::Encoder::Ketrel,
                                                 sim::Encoder::Sabrel};
            for (auto& [number, camera] : state.cameras) {
                camera.video.encoder = ENCODERS[(number - 1) % std::size(ENCODERS)];
            }
        });
    }

    void StopPlatform() {
        std::lock_guard lock(m_platformMutex);
        m_platform.reset();
    }

    template <class Work>
    void WithPlatform(Work work) {
        std::lock_guard lock(m_platformMutex);
        if (m_platform) work(*m_platform);
    }

    // The day.

    void RunDay() {
        const fs::path records = m_disk / "day";
        fs::create_directories(records);
        const uint32_t seconds = m_options.minutes * 60;
        CClientProcess client(
            {.port = m_port, .base = m_base / "day", .records = records, .seconds = seconds, .seed = m_options.seed});
        std::atomic<bool> running = true;
        std::thread faults([&] { InjectFaults(client, running); });
        std::thread janitor([&] {
            while (running) {
                CheckRecordings(records, true);
                std::this_thread::sleep_for(2s);
            }
        });
        const int status = client.Wait(std::chrono::seconds(seconds) + 5min);
        running = false;
        faults.join();
        janitor.join();
        if (status != 0) Fault(status < 0 ? "the client hung" : Format("the client ended with status %d", status));
        CheckRecordings(records, false);

        Say("day: " + client.Stats() + " (seconds, starts, stops, logins, refusals, MB); " + m_faultCounts);
        std::string trend;
        const auto memory = client.Memory();
        for (size_t i = 1; i <= 8 && !memory.empty(); ++i)
            trend += Format(" %.0f", memory[(memory.size() - 1) * i / 8]);
        Say("day: memory at each eighth of the day, MB:" + trend);
        Say(Format("day: %zu recordings checked, %zu of them broken", m_checked, m_broken));
        const auto quiet = client.QuietPoints();
        if (quiet.size() != 2) return Fault("the client gave no readings at its quiet points");
        Say(
            Format("day: descriptors %zu -> %zu, threads %zu -> %zu, memory %.1f -> %.1f MB, heap in use %.1f -> "
                   "%.1f MB",
                   quiet[0].descriptors, quiet[1].descriptors, quiet[0].threads, quiet[1].threads, quiet[0].pss,
                   quiet[1].pss, quiet[0].inUse, quiet[1].inUse));
        if (quiet[1].descriptors != quiet[0].descriptors) Fault("descriptors did not return to where they began");
        if (quiet[1].threads != quiet[0].threads) Fault("threads did not return to where they began");
        if (!JUDGE_MEMORY) return Say("day: memory not judged under ThreadSanitizer; races, losses and kills are");
        if (quiet[1].pss > quiet[0].pss * (1 + GROWTH)) Fault("memory grew after the warm-up");
        if (quiet[1].inUse > quiet[0].inUse * (1 + GROWTH)) Fault("the heap in use grew after the warm-up");
    }

    /// One fault at a time, at random moments, none while the client settles for a reading.
    void InjectFaults(const CClientProcess& client, const std::atomic<bool>& running) {
        std::map<std::string, int> counts;
        const auto pause = [&](Clock::duration duration) {
            for (const auto end = Clock::now() + duration; running && !client.Settling() && Clock::now() < end;) {
                std::this_thread::sleep_for(100ms);
            }
        };
        while (running) {
            pause(std::chrono::milliseconds(5000 + Pick(10000)));
            if (!running || client.Settling()) {
                std::this_thread::sleep_for(100ms);
                continue;
            }
            switch (Pick(5)) {
            case 0:
                ++counts["link cuts"];
                WithPlatform([](sim::CPlatform& platform) { platform.CutLinks(); });
                break;
            case 1:
                ++counts["platform restarts"];
                StopPlatform();
                pause(std::chrono::milliseconds(500 + Pick(2500)));
                StartPlatform();
                break;
            case 2:
                ++counts["spells of loss"];
                WithPlatform([](sim::CPlatform& platform) {
                    platform.Edit([](sim::State& state) { state.media = {0.02, 0.01, 0.01}; });
                });
                pause(10s);
                WithPlatform(
                    [](sim::CPlatform& platform) { platform.Edit([](sim::State& state) { state.media = {}; }); });
                break;
            case 3:
                ++counts["broken streams"];
                WithPlatform([&](sim::CPlatform& platform) {
                    std::vector<uint32_t> open;
                    for (const auto& stream : platform.Streams()) {
                        if (stream.open && stream.connections) open.push_back(stream.id);
                    }
                    if (!open.empty()) platform.CutStream(open[Pick(open.size())]);
                });
                break;
            case 4:
                if (!m_bPrivateDisk) break;
                ++counts["full disks"];
                FillDisk();
                pause(std::chrono::milliseconds(2000 + Pick(4000)));
                fs::remove(m_disk / "ballast");
                break;
            }
        }
        for (const auto& [name, count] : counts) m_faultCounts += Format("%d %s, ", count, name.c_str());
        if (!m_faultCounts.empty()) m_faultCounts.resize(m_faultCounts.size() - 2);
    }

    /// Leaves the recordings almost no room.
    void FillDisk() {
        const int file = open((m_disk / "ballast").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::vector<char> block(1 << 20);
        while (file >= 0 && write(file, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        }
        if (file >= 0) close(file);
    }

    /// Every recording must play up to its last whole frame. With `finishedOnly`, the newer ones are still being
    /// written and are left alone.
    void CheckRecordings(const fs::path& folder, bool finishedOnly) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            const auto age = fs::file_time_type::clock::now() - it->last_write_time(error);
            if (error || (finishedOnly && age < FINISHED)) continue;
            const RecordingCheck check = CheckRecording(it->path());
            ++m_checked;
            if (check.hasKeyFrame && !check.plays) {
                ++m_broken;
                Fault(it->path().filename().string() + " does not play: " + check.fault);
            }
            fs::remove(it->path(), error);
        }
    }

    // The kills.

    void RunKills() {
        size_t whole = 0, played = 0, keyless = 0;
        const fs::path base = m_base / "kills";
        for (uint32_t round = 0; round < m_options.kills; ++round) {
            const fs::path records = m_disk / "kills";
            fs::create_directories(records);
            {
                CClientProcess client({.port = m_port,
                                       .base = base,
                                       .records = records,
                                       .seconds = 60,
                                       .seed = m_options.seed + round + 1,
                                       .paceMilliseconds = 20,
                                       .quietPoints = false});
                std::this_thread::sleep_for(std::chrono::milliseconds(300 + Pick(3700)));
                client.Kill();
            }
            std::error_code error;
            for (fs::recursive_directory_iterator it(records, error), end; !error && it != end; it.increment(error)) {
                if (!it->is_regular_file(error)) continue;
                const RecordingCheck check = CheckRecording(it->path());
                if (!check.hasKeyFrame) {
                    ++keyless;
                } else if (check.plays) {
                    ++played;
                } else {
                    Fault(Format("kill %u: %s does not play: %s", round + 1, it->path().filename().c_str(),
                                 check.fault.c_str()));
                }
            }
            fs::remove_all(records);
            std::string fault;
            if (fs::exists(base / "conf/RAVO.ini") && !SettingsAreWhole(base, fault)) {
                Fault(Format("kill %u: %s", round + 1, fault.c_str()));
            } else {
                ++whole;
            }
        }
        Say(Format("kills: %u; recordings with a key frame that play: %zu, without one: %zu; settings whole %zu times",
                   m_options.kills, played, keyless, whole));
    }

    size_t Pick(size_t choices) {
        std::lock_guard lock(m_randomMutex);
        return std::uniform_int_distribution<size_t>(0, choices - 1)(m_random);
    }

    const Options m_options;
    const CTempDir m_base;  ///< the clients' settings and logs
    const CTempDir m_disk;  ///< their recordings
    bool m_bPrivateDisk = false;
    std::mutex m_randomMutex;
    std::mt19937 m_random;
    std::mutex m_platformMutex;
    std::optional<sim::CPlatform> m_platform;
    uint16_t m_port = 0;
    std::mutex m_printMutex;
    size_t m_faults = 0;
    size_t m_checked = 0, m_broken = 0;
    std::string m_faultCounts;
};

int RunClient(char** argv) {
    SoakClientOptions options{.base = argv[3], .records = argv[4]};
    uint32_t port = 0, quiet = 0;
    if (!ParseNumber(argv[2], port) || !ParseNumber(argv[5], options.seconds) || !ParseNumber(argv[6], options.seed) ||
        !ParseNumber(argv[7], options.paceMilliseconds) || !ParseNumber(argv[8], quiet)) {
        return 2;
    }
    options.port = static_cast<uint16_t>(port);
    options.quietPoints = quiet;
    return RunSoakClient(options);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 9 && std::strcmp(argv[1], "--client") == 0) return RunClient(argv);
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        uint32_t* const number = name == "--minutes" ? &options.minutes
                                 : name == "--kills" ? &options.kills
                                 : name == "--seed"  ? &options.seed
                                                     : nullptr;
        if (!number || i + 1 >= argc || !ParseNumber(argv[i + 1], *number)) {
            std::fputs(USAGE, stderr);
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    return CSoak(options).Run();
}
