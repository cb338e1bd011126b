// A download of 500 MB of the simulator's video, and seeks in the file that it gives.

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "bench/support/measure.h"
#include "bench/support/middleware/client.h"
#include "bench/support/middleware/platform_process.h"
#include "bench/support/report.h"
#include "platform/text/text.h"
#include "simulator/frames.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The simulator's recording, the requested time span and the byte count of the plain copy all
// follow from this. It must stay above the largest seek target, 2489.
constexpr uint32_t SECONDS = 2500;
constexpr char START[] = "20240101120000";
// Also the number of bare channels, since each round's plain copy takes one of its own.
constexpr int ROUNDS = 7;
constexpr size_t BUFFER_SIZE = 256 << 10;

/// A number that one thread reports and another waits for, without polling.
class CLatest {
public:
    void Set(uint32_t value) {
        const std::lock_guard lock(m_mutex);
        m_value = value;
        if (m_value == m_awaited) m_changed.notify_one();
    }

    /// Makes `request`, and returns when `value` has been reported since.
    void Await(uint32_t value, const std::function<void()>& request) {
        std::unique_lock lock(m_mutex);
        // Forgetting the last value first keeps an earlier report of the same number from counting
        // as the answer to this request.
        m_value.reset();
        m_awaited = value;
        // Set takes the same mutex, so holding it during the request would block the reporting
        // thread. A report that comes before the wait begins is not lost, because wait_for tests
        // the value before it sleeps.
        lock.unlock();
        request();
        lock.lock();
        Require(m_changed.wait_for(lock, 60s, [&] { return m_value == value; }), "the middleware never got there");
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<uint32_t> m_value, m_awaited;
};

struct COSTS {
    std::vector<double> times, cpuTimes;

    void Add(const std::function<void()>& work) {
        // The meter covers the whole process, so the work of the middleware's own threads counts
        // too.
        const CCpuMeter meter;
        times.push_back(MillisecondsOf(work));
        cpuTimes.push_back(meter.CpuMilliseconds());
    }
};

size_t BytesOnTheWire() {
    // Nothing is sent here: the packets are built in memory to learn how much Copy has to read.
    // The closing packet is counted first, then the frames, with the writer emptied after each
    // step.
    size_t size = sim::EndOfDownloadPacket(0).size();
    sim::CFrameSource source(1, {});
    for (sim::CWriter packets; source.Position() < SECONDS * sim::FRAME_RATE; packets.Clear()) {
        for (const sim::Bytes& frame : source.Next()) sim::AppendPackets(packets, 0, frame);
        size += packets.Size();
    }
    return size;
}

/// Reads `size` bytes in large pieces, and hands them on.
void Pump(const CFileDescriptor& from, size_t size, const std::function<bool(std::string_view)>& take) {
    std::vector<char> buffer(BUFFER_SIZE);
    while (size > 0) {
        // Asking for no more than is left ends the loop at exactly `size` bytes, without waiting
        // for a socket that stays open.
        const ssize_t count = read(from.Get(), buffer.data(), std::min(size, buffer.size()));
        // An early end gives 0 and an error -1; both must be caught before the cast, which would
        // turn -1 into a huge length.
        Require(count > 0 && take({buffer.data(), static_cast<size_t>(count)}), "plain copying has failed");
        size -= count;
    }
}

void Copy(const CFileDescriptor& socket, size_t size, const fs::path& path) {
    const CFileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    Pump(socket, size, [&](std::string_view bytes) { return WriteAll(file.Get(), bytes); });
}

class CRecordBench {
public:
    /// From the request until the file is closed.
    void Download(const fs::path& path) {
        IPI_STARTRECORDDOWNLOAD request{.ulRecordType = RECORD_TYPE_PLATFORM};
        FillField(request.szCameraID, sim::CameraId(1));
        SetField(request.pszStartTime, START);
        SetField(request.pszEndTime, sim::TimeText(sim::ParseTime(START) + SECONDS));
        SetField(request.szRecordFilePath, path.string());
        m_downloaded.Await(RAVO_PROGRESS_FINISHED,
                           [&] { Succeed(m_client->StartRecordDownload(&request), "StartRecordDownload"); });
        Succeed(m_client->StopRecordDownload(request.lBusinessID), "StopRecordDownload");
    }

    /// From each command until the plug-in has the frame.
    std::vector<double> Seek(const fs::path& path) {
        RECORD_TIME_SPAN sections[MAX_RECORD_SECTIONS];
        IPI_PREPLAYLOCALRECORD request{.ulPlayType = PLAY_TYPE_WINDOW,
                                       .lWnd = CClient::FIRST_WINDOW,
                                       .pSectionInfoBuf = sections,
                                       .ulSectionBufLen = sizeof sections};
        SetField(request.pszLocalFileName, path.string());
        Succeed(m_client->PrePlayLocalRecord(&request), "PrePlayLocalRecord");
        Succeed(m_client->PlayLocalRecord(request.lBusinessID), "PlayLocalRecord");

        // The index has an entry for each half minute, so the last second of one is the longest way.
        std::vector<double> times;
        // 2489 is 82 * 30 + 29, and the others likewise end a half minute. The order jumps back
        // and forth, so playing on from one target does not soon reach the next.
        for (const uint32_t second : {2489, 29, 1259, 629, 1889, 329, 2189}) {
            const RAVO_PLAYBACK_COMMAND command{RAVO_PLAYBACK_OPERCODE_DROP, second};
            const auto seek = [&] { Succeed(m_client->PlayRecordControl(request.lBusinessID, &command), "a seek"); };
            times.push_back(MillisecondsOf([&] { m_played.Await(second, seek); }));
        }
        return times;
    }

    explicit CRecordBench(uint16_t port)
        : m_client(port, {[this](uint32_t, std::span<const uint8_t> payload) { OnFrame(payload); },
                          [this](const UNIFY_CALLBACK_PARAM& param) { OnNotify(param); }}) {}

private:
    void OnFrame(std::span<const uint8_t> payload) {
        constexpr size_t GORSK_SECONDS_OFFSET = 16;
        // Less the video's first tick in seconds, the result counts from the start of the
        // recording, as the seek commands do: with a first tick of 5000, a stored 34 becomes 29.
        m_played.Set(sim::CReader(payload, GORSK_SECONDS_OFFSET).Le32() - sim::Video().firstTick / 1000);
    }

    void OnNotify(const UNIFY_CALLBACK_PARAM& param) {
        // The type says what the body is, so it must be checked before the body is read as
        // download progress.
        if (param.ulNotifyType != NOTIFY_TYPE_DOWNLOAD_PROGRESS) return;
        m_downloaded.Set(NotifyBody<DOWNLOAD_PROGRESS_INFO>(param)->lSize);
    }

    // Declared before the client, so that they exist before its callbacks can come and are
    // destroyed only after it.
    CLatest m_downloaded, m_played;
    const CClient m_client;
};

}  // namespace

int main() {
    return CReport::Run("record", [](const CReport& report) {
        // This also encodes the video, which the simulator's process then inherits.
        const size_t wireSize = BytesOnTheWire();
        const CPlatformProcess platform({.keepHistory = false}, ROUNDS, [](sim::CPlatform& simulator, int) {
            return simulator.OpenRecording(1, SECONDS, sim::FILE_DOWNLOAD);
        });
        const CTempDir folder;
        const fs::path path = folder / "download.tq8";
        // The client brings threads with it, so it must come after the platform's fork. It is also
        // destroyed first, while the simulator still runs.
        CRecordBench bench(platform.Port());

        COSTS copies, downloads;
        for (int round = 0; round < ROUNDS; ++round) {
            // Copy does not truncate, so each way starts without a file. Taking turns lets a slow
            // spell of the machine fall on both.
            fs::remove(path);
            copies.Add([&] { Copy(platform.ConnectBare(round), wireSize, path); });
            fs::remove(path);
            downloads.Add([&] { bench.Download(path); });
        }
        const size_t size = fs::file_size(path);
        report.Compare(Format("download of %zu MB / copying from socket to file", size / 1'000'000),
                       Percentile(downloads.times, 0.5), Percentile(copies.times, 0.5), "ms", AtMost(1.5));
        report.Compare("the same, in CPU time", Percentile(downloads.cpuTimes, 0.5), Percentile(copies.cpuTimes, 0.5),
                       "ms");

        const CFileDescriptor file(open(path.c_str(), O_RDONLY));
        const double scan = MillisecondsOf([&] { Pump(file, size, [](std::string_view) { return true; }); });
        report.Compare("slowest seek in that file / reading it through", Percentile(bench.Seek(path), 1), scan, "ms");
    });
}
