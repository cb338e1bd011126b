/*
 * Runs two phases against one simulated platform: a long client run with faults injected, then a
 * series of clients killed at random moments. During the first, one thread injects faults and
 * another checks and removes finished recordings, while the main thread waits for the client; both
 * are joined before the results are judged. A fault is counted and the run goes on, and the count
 * decides the exit status. The private disk must be mounted before any client starts, since
 * children inherit the mount namespace.
 */
#include "soak/soak.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/text/text.h"
#include "soak/checks.h"
#include "soak/private_disk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int CAMERAS = 40;
constexpr uint16_t FIRST_PORT = 21000, LAST_PORT = 32000;
/// A recording untouched for so long is finished, or its stream has broken: it is checked, then removed.
constexpr auto FINISHED = 10s;
/// Memory may grow by this share after the warm-up.
constexpr double GROWTH = 0.05;
/// Or, for the process's own memory, by this many MB: what the allocator cannot give back, the pages that blocks
/// still in use pin, differs between readings by about so much, whatever it has handed out.
constexpr double PINNED_MB = 2;
/// ThreadSanitizer's shadow memory grows with the run whatever the client does, so there memory says nothing.
#ifdef __SANITIZE_THREAD__
constexpr bool JUDGE_MEMORY = false;
#else
constexpr bool JUDGE_MEMORY = true;
#endif

}  // namespace

int CSoak::Run() {
    m_bPrivateDisk = MountPrivateDisk(m_disk.Path());
    if (!m_bPrivateDisk) std::printf("note: no disk of its own here, so the disk is never filled\n");
    StartPlatform();
    RunDay();
    RunKills();
    // A lazy unmount succeeds even if something on the disk is still in use.
    if (m_bPrivateDisk) umount2(m_disk.Path().c_str(), MNT_DETACH);
    std::printf("%s\n", m_faults ? "FAILED" : "passed");
    return m_faults ? 1 : 0;
}

void CSoak::Fault(const std::string& text) {
    std::lock_guard lock(m_printMutex);
    std::printf("FAULT: %s\n", text.c_str());
    std::fflush(stdout);
    // Counted under the print mutex, because the janitor thread reports faults as well as the main
    // thread.
    ++m_faults;
}

void CSoak::StartPlatform() {
    std::lock_guard lock(m_platformMutex);
    const bool first = m_port == 0;
    // Seed 1 gives 21007, and the highest result is 21000 + 999 * 7 = 27993, which leaves room
    // below LAST_PORT for the steps upward.
    if (first) m_port = FIRST_PORT + m_options.seed % 1000 * 7;
    // The first start moves to the next port after each failure. A restart must keep its port,
    // which the running client was given on its command line, so it tries again every 100 ms for
    // about ten seconds. The 101st failure is thrown on.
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
    // Repeated at each start, because a restart builds a new platform. Cameras 1 and 2 get Gorsk,
    // 3 Ketrel, 4 Sabrel, and 5 begins again with Gorsk.
    m_platform->Edit([](sim::State& state) {
        constexpr sim::Encoder ENCODERS[] = {sim::Encoder::Gorsk, sim::Encoder::Gorsk, sim::Encoder::Ketrel,
                                             sim::Encoder::Sabrel};
        for (auto& [number, camera] : state.cameras) {
            camera.video.encoder = ENCODERS[(number - 1) % std::size(ENCODERS)];
        }
    });
}

void CSoak::RunDay() {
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
    // With 30 minutes the limit is 2100 seconds; a silent client is killed sooner, by Wait itself.
    const int status = client.Wait(std::chrono::seconds(seconds) + 5min);
    // Ends both loops. The joins must come before the report, since InjectFaults writes
    // m_faultCounts only as it returns.
    running = false;
    faults.join();
    janitor.join();
    if (status != 0) Fault(status < 0 ? "the client hung" : Format("the client ended with status %d", status));
    // Nothing writes any more, so the newest recordings are checked too.
    CheckRecordings(records, false);

    Say("day: " + client.Stats() + " (seconds, starts, stops, logins, refusals, MB); " + m_faultCounts);
    std::string trend;
    const auto memory = client.Memory();
    // With 1801 samples this takes numbers 225, 450 and so on up to 1800, the last one.
    for (size_t i = 1; i <= 8 && !memory.empty(); ++i) trend += Format(" %.0f", memory[(memory.size() - 1) * i / 8]);
    Say("day: memory at each eighth of the day, MB:" + trend);
    Say(Format("day: %zu recordings checked, %zu of them broken", m_checked, m_broken));
    const auto quiet = client.QuietPoints();
    // One reading from the end of the warm-up and one from the end; everything below needs both.
    if (quiet.size() != 2) return Fault("the client gave no readings at its quiet points");
    Say(Format(
        "day: descriptors %zu -> %zu, threads %zu -> %zu, memory %.1f -> %.1f MB of its own (%.1f -> %.1f MB "
        "with files' pages, %.1f -> %.1f MB before the allocator gave back what it held free), heap in use %.1f "
        "-> %.1f MB",
        quiet[0].descriptors, quiet[1].descriptors, quiet[0].threads, quiet[1].threads, quiet[0].anon, quiet[1].anon,
        quiet[0].pss, quiet[1].pss, quiet[0].kept, quiet[1].kept, quiet[0].inUse, quiet[1].inUse));
    if (quiet[1].descriptors != quiet[0].descriptors) Fault("descriptors did not return to where they began");
    if (quiet[1].threads != quiet[0].threads) Fault("threads did not return to where they began");
    if (!JUDGE_MEMORY) return Say("day: memory not judged under ThreadSanitizer; races, losses and kills are");
    // The larger allowance counts: from 20 MB the limit is 22, from 100 MB it is 105. The two meet
    // at 40 MB.
    if (quiet[1].anon > std::max(quiet[0].anon * (1 + GROWTH), quiet[0].anon + PINNED_MB)) {
        Fault("memory grew after the warm-up");
    }
    // No allowance for pinned pages here: this figure is what has been handed out, not the pages
    // that hold it.
    if (quiet[1].inUse > quiet[0].inUse * (1 + GROWTH)) Fault("the heap in use grew after the warm-up");
}

void CSoak::InjectFaults(const CClientProcess& client, const std::atomic<bool>& running) {
    std::map<std::string, int> counts;
    // Cut short when the run ends or the client settles, so that a spell of loss or a full disk is
    // undone at once and does not last into a reading.
    const auto pause = [&](Clock::duration duration) {
        for (const auto end = Clock::now() + duration; running && !client.Settling() && Clock::now() < end;) {
            std::this_thread::sleep_for(100ms);
        }
    };
    while (running) {
        pause(std::chrono::milliseconds(5000 + Pick(10000)));
        // The pause may have ended early for either reason, so this is asked again before a fault
        // is chosen.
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
            // The mutex is free while the platform is down, for 500 to 2999 ms; WithPlatform does
            // nothing in that time.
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
            WithPlatform([](sim::CPlatform& platform) { platform.Edit([](sim::State& state) { state.media = {}; }); });
            break;
        case 3:
            ++counts["broken streams"];
            WithPlatform([&](sim::CPlatform& platform) {
                std::vector<uint32_t> open;
                for (const auto& stream : platform.Streams()) {
                    if (stream.open && stream.connections) open.push_back(stream.id);
                }
                // Pick needs at least one choice: with zero, its upper bound would wrap around.
                if (!open.empty()) platform.CutStream(open[Pick(open.size())]);
            });
            break;
        case 4:
            // Without a disk of its own, the ballast would fill the machine's real one.
            if (!m_bPrivateDisk) break;
            ++counts["full disks"];
            FillDisk();
            pause(std::chrono::milliseconds(2000 + Pick(4000)));
            fs::remove(m_disk / "ballast");
            break;
        }
    }
    for (const auto& [name, count] : counts) m_faultCounts += Format("%d %s, ", count, name.c_str());
    // Drops the last ", ". With no faults there is none, and the subtraction would wrap.
    if (!m_faultCounts.empty()) m_faultCounts.resize(m_faultCounts.size() - 2);
}

void CSoak::FillDisk() {
    const int file = open((m_disk / "ballast").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::vector<char> block(1 << 20);
    // Writes 1 MiB at a time until a write fails or comes up short. The file stays after the close
    // and holds the space until InjectFaults removes it.
    while (file >= 0 && write(file, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
    if (file >= 0) close(file);
}

void CSoak::CheckRecordings(const fs::path& folder, bool finishedOnly) {
    std::error_code error;
    // The client may change the tree meanwhile. An error from the iterator ends this pass without
    // throwing, and the janitor begins another two seconds later.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const auto age = fs::file_time_type::clock::now() - it->last_write_time(error);
        if (error || (finishedOnly && age < FINISHED)) continue;
        const RecordingCheck check = CheckRecording(it->path());
        ++m_checked;
        // A recording without a key frame is counted as checked, but not as broken.
        if (check.hasKeyFrame && !check.plays) {
            ++m_broken;
            Fault(it->path().filename().string() + " does not play: " + check.fault);
        }
        // Gives the space back, and keeps the next pass from counting the same recording again.
        fs::remove(it->path(), error);
    }
}

void CSoak::RunKills() {
    size_t whole = 0, played = 0, keyless = 0;
    // Shared by all rounds, so each client starts from the settings that the killed one before it
    // left.
    const fs::path base = m_base / "kills";
    for (uint32_t round = 0; round < m_options.kills; ++round) {
        const fs::path records = m_disk / "kills";
        fs::create_directories(records);
        {
            // Each round has its own seed: with seed 1, the first client gets 2 and the next 3.
            // The short pace puts more actions into its 300 to 3999 ms of life.
            CClientProcess client({.port = m_port,
                                   .base = base,
                                   .records = records,
                                   .seconds = 60,
                                   .seed = m_options.seed + round + 1,
                                   .paceMilliseconds = 20,
                                   .quietPoints = false});
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + Pick(3700)));
            // Returns only once the client is reaped, so nothing is being written when the checks
            // begin.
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
        // The next round must find only its own recordings.
        fs::remove_all(records);
        std::string fault;
        // A client killed before the file first exists leaves nothing to check, and the round
        // counts as whole.
        if (fs::exists(base / "conf/RAVO.ini") && !SettingsAreWhole(base, fault)) {
            Fault(Format("kill %u: %s", round + 1, fault.c_str()));
        } else {
            ++whole;
        }
    }
    Say(Format("kills: %u; recordings with a key frame that play: %zu, without one: %zu; settings whole %zu times",
               m_options.kills, played, keyless, whole));
}
