/*
 * Plays a restless user against the simulated platform for a set time: it opens and closes live
 * views at random, records some of them, changes settings and logs in again when the link is lost.
 * One loop makes the calls to the control bus. The middleware's notifications arrive on its own
 * threads and go only into CReports, which the loop empties at each step before it acts. Progress
 * and quiet readings go to standard output as lines of plain fields.
 */
#include "soak/client.h"

#include <malloc.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "controls/config/stores/user_files.h"
#include "middleware/control/icontrol_bus.h"
#include "middleware/signalling/signalling_results.h"
#include "platform/files/files.h"
#include "platform/surface/surface.h"
#include "platform/text/text.h"
#include "simulator/state.h"
#include "soak/checks.h"
#include "tests/support/files.h"
#include "tests/support/simulator_login.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t PANES = 36;
constexpr size_t MAX_DEVICES = 2000;
constexpr int32_t NO_BUSINESS = -1;
/// The share of the day after which memory should stay level. The allocator makes an arena for each new thread
/// until it has eight for every core, and keeps what they held; that takes minutes of switching.
constexpr int WARM_UP_SHARE = 4;
constexpr int SETTINGS_EVERY = 50;
/// The record limits that the client switches between: by seconds or by MiB.
constexpr uint32_t LIMIT_SECONDS = RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND,
                   LIMIT_MEGABYTES = RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE;
constexpr uint32_t STREAM_BROKEN = 2;
constexpr CPixelSize PANE_SIZE{176, 144};

// A pane is idle while its business is NO_BUSINESS, and recording is true only while it has a
// business.
struct Pane {
    CSurfaceWindow window{[] {}};
    int32_t business = NO_BUSINESS;
    bool recording = false;
};

/// What the middleware reports, gathered on its threads for the client's own.
class CReports {
public:
    // Runs on the middleware's threads, so it only notes IDs under the lock and leaves the calls
    // on the bus to the loop.
    void Take(const UNIFY_CALLBACK_PARAM& param) {
        std::lock_guard lock(m_mutex);
        if (param.ulNotifyType == NOTIFY_TYPE_ERROR && param.ulNotifyInfoLen >= sizeof(ERROR_INFO)) {
            const auto& error = *static_cast<const ERROR_INFO*>(param.pNotifyInfo);
            if (error.lErrorCode == KRO_ERROR_LINK_LOST) m_bLinkLost = true;
            // An error without a business ID concerns no pane. The others are kept whatever their
            // code, and matter later only if the business is being recorded.
            if (error.lBusinessID) m_ended.insert(error.lBusinessID);
        }
        if (param.ulNotifyType == NOTIFY_TYPE_LOCAL_RECORD_LIMIT) {
            m_ended.insert(static_cast<const LOCAL_RECORD_LIMIT_INFO*>(param.pNotifyInfo)->lBusinessID);
        }
        if (param.ulNotifyType == NOTIFY_TYPE_STREAM_STATUS && param.ulNotifyInfoLen >= sizeof(STREAM_STATUS_INFO)) {
            const auto& status = *static_cast<const STREAM_STATUS_INFO*>(param.pNotifyInfo);
            if (status.lState == STREAM_BROKEN) m_broken.insert(status.lBusinessID);
        }
    }

    bool TakeLinkLost() {
        std::lock_guard lock(m_mutex);
        // Reading clears the flag, so one loss leads to one new login.
        return std::exchange(m_bLinkLost, false);
    }
    /// Recordings that the middleware ended, and views whose stream broke.
    std::pair<std::set<int32_t>, std::set<int32_t>> TakeEnded() {
        std::lock_guard lock(m_mutex);
        // Both sets are emptied under one lock. What is reported after that waits for the next
        // step.
        return {std::exchange(m_ended, {}), std::exchange(m_broken, {})};
    }

private:
    std::mutex m_mutex;
    bool m_bLinkLost = false;
    std::set<int32_t> m_ended, m_broken;
};

class CSoakClient {
public:
    explicit CSoakClient(const SoakClientOptions& options)
        : m_options(options), m_random(options.seed), m_userFiles(options.base / "UserInfo", CPwdScrambler()) {
        for (auto& pane : m_panes) pane.window.Resize(PANE_SIZE);
    }

    int Run() {
        // The settings file must be in place before the middleware starts; if it cannot be
        // written, InitQiv is not called.
        if (!WriteFirstSettings() || m_bus->InitQiv() != RAVO_OK) return Fail("InitQiv");
        const auto notify = [](UNIFY_CALLBACK_PARAM* pParam, void* pSelf) {
            static_cast<CSoakClient*>(pSelf)->m_reports.Take(*pParam);
            return 0u;
        };
        // Registered before the first login, so that its reports are not missed. The middleware
        // keeps this pointer, so the client must not move.
        m_bus->RegisterCallBack(CALLBACK_TYPE_UNIFY, notify, this);
        const auto begin = Clock::now(), end = begin + std::chrono::seconds(m_options.seconds);
        // Without quiet points the client counts as warm from the start and the reading in the
        // loop is skipped. With them, a run of 3600 seconds takes its first one after 900.
        bool warm = !m_options.quietPoints;
        auto next = begin;
        for (uint64_t step = 0; Clock::now() < end; ++step) {
            if (!warm && Clock::now() - begin >= (end - begin) / WARM_UP_SHARE) {
                warm = true;
                QuietPoint();
            }
            // The first step logs in here too.
            if (!m_bLoggedIn || m_reports.TakeLinkLost()) LogInAgain(end);
            // Must come after the login and before Act. A new login has left every pane idle, so
            // reports about old businesses match nothing and are dropped before a new business can
            // start.
            EndWhatTheMiddlewareEnded();
            if (m_bLoggedIn) Act();
            if (step % SETTINGS_EVERY == 0) WriteSettings(step);
            if (Clock::now() >= m_nextStats) Stats(begin);
            // The schedule is fixed in advance, so lost time is made up: at a pace of 100 ms, a
            // step that took 2 seconds is followed by about twenty without a pause.
            std::this_thread::sleep_until(next += std::chrono::milliseconds(m_options.paceMilliseconds));
        }
        if (m_options.quietPoints) QuietPoint();
        m_bus->Logout();
        m_bus->FreeQiv();
        std::printf("done\n");
        return 0;
    }

private:
    static int Fail(const char* what) {
        std::fprintf(stderr, "soak client: %s failed\n", what);
        return 1;
    }

    /// The shipped settings with the shipped plug-ins, unless an earlier client left some.
    bool WriteFirstSettings() const {
        const fs::path file = m_options.base / "conf/RAVO.ini";
        if (fs::exists(file)) return true;
        const fs::path draft = file.string() + ".new";
        // A plug-in is named from the middleware's folder, which is this program's.
        const std::string folder = fs::relative(PLUGIN_FOLDER, ModuleFolder()).native();
        PutFile(draft, FileContent(SHIPPED_INI) + "[EncoderType_SoftDecoder]\n0x30=" + folder +
                           "/libgorsk.so\n0x31=" + folder + "/libketrel.so\n0x32=" + folder + "/libsabrel.so\n");
        std::error_code error;
        // The rename makes the file appear whole or not at all. A client killed while writing
        // leaves only the draft, and the next one writes it again instead of taking half a file
        // for settings.
        fs::rename(draft, file, error);
        return !error;
    }

    void LogInAgain(Clock::time_point end) {
        if (m_bLoggedIn) {
            m_bus->Logout();  // ends every business, recordings included
            // The panes are reset without Stop, since their businesses are gone. Views that end
            // this way are therefore not counted in m_stops.
            for (auto& pane : m_panes) {
                pane.business = NO_BUSINESS;
                pane.recording = false;
            }
            m_bLoggedIn = false;
        }
        // Gives up at the end of the run and leaves m_bLoggedIn false, so the caller has to check
        // it.
        while (!m_bLoggedIn && Clock::now() < end) {
            m_bLoggedIn = LogInWithTree(*m_bus, m_options.port, MAX_DEVICES) == RAVO_OK;
            if (!m_bLoggedIn) {
                m_bus->Logout();
                std::this_thread::sleep_for(200ms);  // the platform restarts
            }
            // Forgets a loss reported during the login, which would otherwise make the next step
            // log in once more.
            m_reports.TakeLinkLost();
            // Counts every attempt, failed ones and the first login included.
            ++m_relogins;
        }
    }

    void EndWhatTheMiddlewareEnded() {
        const auto [ended, broken] = m_reports.TakeEnded();
        for (auto& pane : m_panes) {
            // The end of a recording leaves its view open. If the stream broke as well, the
            // recording flag is already cleared when Stop runs, so the recording is not stopped
            // twice.
            if (pane.recording && ended.contains(pane.business)) StopRecording(pane);
            if (pane.business != NO_BUSINESS && broken.contains(pane.business)) Stop(pane);
        }
    }

    void Act() {
        Pane& pane = m_panes[Pick(PANES)];
        // A pane that is in use is closed, an idle one opened, so the number of open views wanders
        // by one a step.
        if (pane.business != NO_BUSINESS) return Stop(pane);
        IPI_STARTREALVIDEO request{.lProtocolType = Pick(2) ? PROTOCOL_TYPE_TCP : PROTOCOL_TYPE_UDP,
                                   .ulPlayType = PLAY_TYPE_WINDOW,
                                   .lWnd = static_cast<uint32_t>(pane.window.Handle())};
        // Camera numbers run from 1 to m_cameras, and several panes may show the same camera.
        FillField(request.szCameraID, sim::CameraId(1 + Pick(m_cameras)));
        ++m_starts;
        // A refused view leaves the pane idle. It has been counted as a start too, so refusals are
        // a part of m_starts.
        if (m_bus->StartRealVideo(&request) != RAVO_OK) return void(++m_refusals);
        pane.business = request.lBusinessID;
        // One view in four is not recorded. If a recording is refused, the view still goes on.
        if (Pick(4) == 0) return;
        const std::string folder = m_options.records.string();
        pane.recording = m_bus->StartLocalRecord(pane.business, folder.c_str(), 1) == RAVO_OK;
    }

    void Stop(Pane& pane) {
        // The recording is stopped first, while the pane still holds the business ID that it goes
        // by.
        if (pane.recording) StopRecording(pane);
        m_bus->StopRealVideo(std::exchange(pane.business, NO_BUSINESS));
        ++m_stops;
    }

    void StopRecording(Pane& pane) {
        m_bus->StopLocalRecord(pane.business);
        pane.recording = false;
    }

    void WriteSettings(uint64_t step) {
        const bool bySeconds = Pick(2);
        // Both limits are drawn each time, 5 to 34 seconds and 1 to 8 MiB; the type says which one
        // applies.
        const IPI_SETCONFIGURATIONS limit{.LocalRecordLimitType = bySeconds ? LIMIT_SECONDS : LIMIT_MEGABYTES,
                                          .LocalRecordMaxSecond = 5 + Pick(30),
                                          .LocalRecordMaxSize = 1 + Pick(8)};
        m_bus->SetConfigurations(&limit);
        // SettingsAreWhole reads this number back under the same name.
        m_userFiles.SaveLastInfo("soak", std::to_string(step));
    }

    /// Stops everything and waits for the process to settle, so that two such readings can be compared.
    void QuietPoint() {
        std::printf("settle\n");
        // Without a deadline: a reading is taken only when logged in, so this waits until the
        // platform answers. The fresh login also ends all views and recordings.
        LogInAgain(Clock::time_point::max());
        for (auto& pane : m_panes) {
            if (pane.business != NO_BUSINESS) Stop(pane);
        }
        ProcessReading reading = ReadProcess(), last;
        // Waits until descriptors and threads stay the same over five readings in a row, 200 ms
        // apart; one change starts the count again. It takes a second at least.
        for (int stable = 0; stable < 5; std::this_thread::sleep_for(200ms)) {
            last = std::exchange(reading, ReadProcess());
            stable = reading.descriptors == last.descriptors && reading.threads == last.threads ? stable + 1 : 0;
        }
        // What the allocator keeps of freed memory in its arenas is no leak, and how much it keeps swings with the
        // order of the day's frees: it gives back what it can first, so that the reading holds what is still used
        // and the pages that used blocks pin. What it has handed out is read as well.
        const double kept = reading.pssMegabytes;
        malloc_trim(0);
        reading = ReadProcess();
        const struct mallinfo2 heap = mallinfo2();
        // After the word come descriptors, threads, total and own memory after the trim, the heap
        // in use, and the total before the trim. The heap figure adds the blocks that were mapped
        // singly to those in the arenas.
        std::printf("quiet %zu %zu %.1f %.1f %.1f %.1f\n", reading.descriptors, reading.threads, reading.pssMegabytes,
                    reading.anonMegabytes, static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6, kept);
        std::fflush(stdout);
    }

    void Stats(Clock::time_point begin) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - begin).count();
        std::printf("stats %lld %llu %llu %llu %llu %.1f\n", static_cast<long long>(seconds),
                    static_cast<unsigned long long>(m_starts), static_cast<unsigned long long>(m_stops),
                    static_cast<unsigned long long>(m_relogins), static_cast<unsigned long long>(m_refusals),
                    ReadProcess().pssMegabytes);
        std::fflush(stdout);
        // Counted from now and not from the last due time, so a long step is followed by one line,
        // not by several.
        m_nextStats = Clock::now() + 1s;
    }

    // Gives 0 to choices - 1. choices must be at least 1, as 0 would wrap to the full range.
    uint32_t Pick(uint32_t choices) { return std::uniform_int_distribution<uint32_t>(0, choices - 1)(m_random); }

    const SoakClientOptions m_options;
    std::mt19937 m_random;
    CUserFiles m_userFiles;
    // Declared ahead of the bus and so destroyed after it, because the callback writes here.
    // m_pBus in turn needs m_options, and m_bus needs m_pBus, to be set up first.
    CReports m_reports;
    const std::unique_ptr<IControlBus> m_pBus = CreateControlBus({m_options.base});
    IControlBus* const m_bus = m_pBus.get();
    std::array<Pane, PANES> m_panes;
    // More cameras than panes; the platform has to offer this many.
    uint32_t m_cameras = PANES + 4;
    bool m_bLoggedIn = false;
    uint64_t m_starts = 0, m_stops = 0, m_relogins = 0, m_refusals = 0;
    Clock::time_point m_nextStats;
};

}  // namespace

int RunSoakClient(const SoakClientOptions& options) {
    // Must come before any output. Through a pipe stdout would otherwise be buffered in full, and
    // a reader would see "settle" long after it was printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return CSoakClient(options).Run();
}
