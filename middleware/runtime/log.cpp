/*
 * Turns logging calls into lines of text and moves them through a ring to a file. WriteLogLine
 * formats in the caller's thread and CQivLog::Write stores the line; WriterLoop takes out all that
 * has gathered and writes it with the mutex released. m_mutex guards the ring, the path and the
 * running and disk-full flags, and m_changed wakes callers and writer alike when one of these
 * matters to them. Two atomics in CLogCall mirror the level and the disk state, so a filtered call
 * is decided without the mutex. A full disk pauses the writer until a later call finds room, while
 * another error ends it until the next Start.
 */
#include "middleware/runtime/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "middleware/runtime/os.h"
#include "middleware/runtime/ring_cache.h"
#include "platform/files/files.h"
#include "platform/text/bytes.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t RING_SIZE = 0x100000;
constexpr size_t MAX_LINE = 2047;
constexpr size_t MAX_PATH = 1023;
// With '.' and the 18 bytes of the stamp, a path of 1003 bytes grows to 1022, still below
// MAX_PATH.
constexpr size_t MAX_ROTATED_PATH = 1003;
constexpr uint64_t DEFAULT_FILE_SIZE = 10 << 20, MIN_FILE_SIZE = 100 << 10, MAX_FILE_SIZE = 100 << 20;
constexpr uint64_t SPACE_TO_RESUME = 1 << 20;
constexpr std::chrono::seconds DISK_CHECK_PERIOD(10);
constexpr int64_t LIMITER_WINDOW_MS = 1000;
constexpr char ROTATED_STAMP[] = "%Y%m%d%H%M%S";
constexpr size_t ROTATED_STAMP_SIZE = 18;  ///< as TimeStamp(ROTATED_STAMP) writes it: 14 digits, '.', 3 digits

const char* GetLevelName(int32_t level) {
    constexpr const char* NAMES[] = {"EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};
    return level >= LOG_LEVEL_EMERGENCY && level <= LOG_LEVEL_DEBUG ? NAMES[level] : "NOLEVEL";
}

/// The local time in strftime's `format`, then '.' and the milliseconds.
std::string TimeStamp(const char* format) {
    timespec now{};
    tm local{};
    clock_gettime(CLOCK_REALTIME, &now);
    char text[32] = "";
    strftime(text, sizeof text, format, localtime_r(&now.tv_sec, &local));
    return Format("%s.%03ld", text, now.tv_nsec / 1'000'000);
}

/// With a comma between each group of three digits, as an operator reads a large count.
std::string Grouped(uint64_t number) {
    std::string digits = std::to_string(number);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // becomes "1234,567", then "1,234,567".
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

/// The names of the renamed copies of the log at `path`, oldest first: their stamps sort as their times.
std::vector<fs::path> RotatedFiles(const fs::path& path) {
    const std::string prefix = path.filename().native() + '.';
    std::vector<fs::path> rotated;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename().native();
        // RemoveOldest deletes from this list, so the prefix alone is not enough: beside "x.log",
        // a file "x.log.old" has the prefix but neither the length nor the digits of a stamp.
        const bool isCopy =
            name.size() == prefix.size() + ROTATED_STAMP_SIZE && name.starts_with(prefix) &&
            std::ranges::all_of(name.substr(prefix.size()), [](char c) { return isdigit(c) || c == '.'; });
        if (isCopy) rotated.push_back(entry.path());
    }
    std::ranges::sort(rotated);
    return rotated;
}

}  // namespace

/// Lives as long as the library, so a call in flight can never outlive it.
class CQivLog {
public:
    static CQivLog& GetInstance() {
        static CQivLog instance;
        return instance;
    }
    ~CQivLog() { Stop(); }

    bool Start() {
        // Stop lets go of m_mutex while it joins the writer; m_startStopMutex keeps a Start out of
        // that gap.
        const std::scoped_lock lock(m_startStopMutex, m_mutex);
        if (m_bRunning) return false;
        // Joining under m_mutex cannot deadlock: with m_bRunning false and Stop shut out, a former
        // writer has already left the mutex for good.
        m_writer.Join();  // one that gave up after a write error
        if (m_filePath.empty()) {
            std::error_code ignored;
            m_filePath = fs::read_symlink("/proc/self/exe", ignored).replace_extension(".log");
        }
        if (m_RingCache.Init(RING_SIZE) != RING_SIZE || !Open(m_filePath)) return false;
        // The new thread halts at m_mutex, which is still held here, so WriterLoop first reads
        // m_bRunning after it has been set.
        SetRunning(ULX_CreateThread(m_writer, "ravo-log", [this] { WriterLoop(); }) == ULX_OK);
        return m_bRunning;
    }

    void Stop() {
        const std::lock_guard startStop(m_startStopMutex);
        std::unique_lock lock(m_mutex);
        // This also lifts a disk-full pause, so the writer tries to write what the ring still
        // holds before it returns. It needs m_mutex for that, hence the unlock before the join;
        // the file and the ring are released only once it is gone.
        SetRunning(false);
        lock.unlock();
        m_writer.Join();
        lock.lock();
        m_file = CFileDescriptor();
        m_RingCache.Init(0);
        m_lLevel = LOG_LEVEL_INFO;
        m_maxFileSize = DEFAULT_FILE_SIZE;
        m_keepFiles = DEFAULT_LOG_KEEP_FILES;
        m_filePath.clear();
    }

    /// Waits for room only while the writer is there to make it: a line that waits when the disk is found
    /// full is dropped, as every line is until there is room again.
    void Write(std::string_view line) {
        std::unique_lock lock(m_mutex);
        if (m_bDiskFull) TryToResume();
        // The condition itself stores the line, and the wait ends as soon as the ring accepts it.
        // The flags are tested first, so nothing enters the ring of a stopped or paused log.
        m_changed.wait(lock, [&] { return !m_bRunning || m_bDiskFull || m_RingCache.Write(AsBytes(line)); });
        m_changed.notify_all();
    }

    void LookForRoom() {
        const std::lock_guard lock(m_mutex);
        if (m_bDiskFull) TryToResume();
    }

    void SetLevel(int32_t level) {
        const std::lock_guard lock(m_mutex);
        m_lLevel = level;
        // Before Start the level is only remembered; SetRunning publishes it when the log begins
        // to run.
        if (m_bRunning) CLogCall::s_threshold = level;
    }

    void SetPath(std::string_view path) {
        const std::lock_guard lock(m_mutex);
        m_filePath = path;
    }

    // No mutex is needed for these two: they are atomic because the writer reads them during a
    // rotation, when it does not hold m_mutex.
    void SetMaxFileSize(uint64_t size) { m_maxFileSize = size; }
    void SetKeepFiles(uint32_t count) { m_keepFiles = count; }

private:
    void SetRunning(bool running) {
        m_bRunning = running;
        SetDiskFull(false);
        m_nextDiskCheck = {};
        // INT32_MIN lies below each LOG_LEVEL, so IsWanted turns their lines away while the log is
        // stopped.
        CLogCall::s_threshold = running ? m_lLevel : INT32_MIN;
    }

    void SetDiskFull(bool full) {
        m_bDiskFull = full;
        CLogCall::s_diskFull = full;
        // A change to full frees the callers that wait for room, and a change back wakes the
        // writer.
        m_changed.notify_all();
    }

    bool Open(const std::string& path) {
        // O_APPEND continues a file that is already there, and O_CLOEXEC keeps the descriptor from
        // programs started by exec.
        m_file = CFileDescriptor(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
        return bool(m_file);
    }

    /// Looks at the room on the log's disk, at most every 10 s while there is too little or none can be
    /// found, and at once again after a look that found enough.
    void TryToResume() {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_nextDiskCheck) return;
        std::error_code error;
        const fs::space_info space = fs::space(fs::absolute(m_filePath, error).parent_path(), error);
        if (error || space.available < SPACE_TO_RESUME) {
            m_nextDiskCheck = now + DISK_CHECK_PERIOD;
            return;
        }
        m_nextDiskCheck = {};
        // The writer does not touch m_file while m_bDiskFull is set, so a caller's thread may
        // replace it here. Clearing the flag hands it back.
        if (Open(m_filePath)) SetDiskFull(false);
    }

    void WriterLoop() {
        std::vector<uint8_t> batch;
        std::unique_lock lock(m_mutex);
        for (;;) {
            const auto hasWork = [&] { return !m_bDiskFull && m_RingCache.GetDataSize() > 0; };
            m_changed.wait(lock, [&] { return !m_bRunning || hasWork(); });
            // A stop alone does not end the loop: it goes on until the ring is empty or the disk
            // is full.
            if (!hasWork()) return;
            batch.resize(m_RingCache.GetDataSize());
            m_RingCache.Read(batch);
            // The ring has room again, so waiting callers can go on while the batch is being
            // written.
            m_changed.notify_all();
            // A copy, since SetPath may change m_filePath while the mutex is released.
            const std::string path = m_filePath;

            lock.unlock();
            const int error = WriteAll(m_file.Get(), AsText(batch)) && RotateIfLarge(path) ? 0 : errno;
            lock.lock();

            if (error == ENOSPC || error == EDQUOT) {
                SetDiskFull(true);
            } else if (error) {
                return SetRunning(false);
            }
        }
    }

    bool RotateIfLarge(const std::string& path) {
        // After a write with O_APPEND the offset is the end of the file, so it gives the whole
        // size, including what an earlier run left there.
        if (lseek(m_file.Get(), 0, SEEK_CUR) < off_t(m_maxFileSize) || path.size() > MAX_ROTATED_PATH) return true;
        // If the renaming fails, the next batch tries again.
        if (rename(path.c_str(), (path + '.' + TimeStamp(ROTATED_STAMP)).c_str()) == 0) RemoveOldest(path);
        // After a renaming this creates a new file under the old name; otherwise it goes on with
        // the same one. A failure here reaches WriterLoop as a write error.
        return Open(path);
    }

    /// Keeps the disk from filling with old logs, which would stop the recordings too.
    void RemoveOldest(const std::string& path) const {
        const std::vector<fs::path> rotated = RotatedFiles(path);
        const size_t keep = m_keepFiles;
        std::error_code ignored;
        // With 23 copies and 20 to keep, indexes 0 to 2 are removed. The sum avoids size - keep,
        // which would wrap when there are fewer copies than the limit.
        for (size_t i = 0; i + keep < rotated.size(); ++i) fs::remove(rotated[i], ignored);
    }

    std::mutex m_startStopMutex;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bRunning = false;
    bool m_bDiskFull = false;
    std::chrono::steady_clock::time_point m_nextDiskCheck;
    int32_t m_lLevel = LOG_LEVEL_INFO;
    std::atomic<uint64_t> m_maxFileSize = DEFAULT_FILE_SIZE;
    std::atomic<uint32_t> m_keepFiles = DEFAULT_LOG_KEEP_FILES;
    std::string m_filePath;
    CRingCache m_RingCache;
    CFileDescriptor m_file;  ///< the writer's, unless it is paused or absent
    ULX_THREAD m_writer;
};

void CLogCall::Write(int32_t level, const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    WriteLogLine(m_file, m_line, level, format, arguments);
    va_end(arguments);
}

void CLogCall::LookForRoom() {
    const int error = errno;
    CQivLog::GetInstance().LookForRoom();
    errno = error;
}

void WriteLogLine(const char* file, uint32_t line, int32_t level, const char* format, va_list arguments) {
    if (!CLogCall::IsWanted(level)) return CLogCall::Filtered();
    // Taken before the formatting below, whose calls may change errno; the header shows this
    // value.
    const int error = errno;
    const char* folderEnd = strrchr(file, '/');
    std::string text =
        Format("%s[%8s|%20s:%05d|PID:0x%04X|TID:0x%04X|Err:0x%04X]    ", TimeStamp("%Y-%m-%d %H:%M:%S").c_str(),
               GetLevelName(level), folderEnd ? folderEnd + 1 : file, line, getpid(), ULX_GetCurrentThread(), error) +
        FormatV(format, arguments);
    if (text.size() + 1 < MAX_LINE) text += '\n';
    // At most 2047 bytes go into a ring of 1,048,576, so a waiting line fits once the writer has
    // emptied it.
    CQivLog::GetInstance().Write(std::string_view(text).substr(0, MAX_LINE));
    errno = error;
}

bool CLogLimiter::Admit(int32_t level, const char* file, uint32_t line) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // When several threads find the window over, one exchange succeeds and only that thread resets
    // the count. A window begun at 5000 still covers 5999; a call at 6000 opens the next.
    if (int64_t start = m_windowStart;
        now - start >= LIMITER_WINDOW_MS && m_windowStart.compare_exchange_strong(start, now)) {
        m_admitted = 0;
    }
    // fetch_add returns the count before this call, so 0 to 4 pass and the sixth call, which gets
    // 5, is dropped.
    if (m_admitted.fetch_add(1) >= LINES_PER_SECOND) {
        ++m_dropped;
        return false;
    }
    // The exchange lets a single thread report each dropped line. After eight calls in one window,
    // three were dropped, and the first call of the next window writes "... repeated 3 times"
    // ahead of its own line. The report bypasses Admit and does not count towards the limit.
    if (const uint64_t dropped = m_dropped.exchange(0)) {
        const int error = errno;  // it belongs to the line that follows
        CLogCall(file, line).Write(level, "... repeated %s times", Grouped(dropped).c_str());
        errno = error;
    }
    return true;
}

bool StartLogModule() {
    const bool started = CQivLog::GetInstance().Start();
    LOG_INFO("Qiv Log Module Start!");
    return started;
}

void StopLogModule() {
    // Logged first, because Stop ends the acceptance of lines.
    LOG_INFO("Qiv Log Module Stop!\n\n\n\n");
    CQivLog::GetInstance().Stop();
}

void SetLogLevel(int32_t level) {
    if (level >= LOG_LEVEL_EMERGENCY && level <= LOG_LEVEL_DEBUG) CQivLog::GetInstance().SetLevel(level);
}

bool SetLogPath(std::string_view path) {
    if (path.size() > MAX_PATH) return false;
    std::error_code ignored;
    // A failure is not reported here; it shows when the file is opened.
    fs::create_directories(fs::path(path).parent_path(), ignored);
    CQivLog::GetInstance().SetPath(path);
    return true;
}

void SetLogMaxSize(uint32_t kilobytes) {
    // Widened before the shift, since 4,194,304 KB would wrap to 0 in 32 bits. A request for 50 KB
    // is raised to 102,400 bytes.
    CQivLog::GetInstance().SetMaxFileSize(std::clamp(uint64_t{kilobytes} << 10, MIN_FILE_SIZE, MAX_FILE_SIZE));
}

void SetLogKeepFiles(uint32_t count) {
    CQivLog::GetInstance().SetKeepFiles(std::max(count, 1u));
}

void DumpHexToLog(std::span<const uint8_t> bytes) {
    // One test ahead of the loop spares the formatting of rows nobody wants. A span above the
    // limit is dropped whole, not cut.
    if (!CLogCall::IsWanted(LOG_LEVEL_DEBUG) || bytes.size() > UINT16_MAX) return CLogCall::Filtered();
    for (CByteReader reader(bytes); reader.Remaining() > 0;) {
        // Read before Bytes moves the reader on, so a row shows the offset of its first byte: 0,
        // 16, 32.
        const size_t offset = reader.Position();
        std::string row;
        for (const uint8_t byte : reader.Bytes(16)) row += Format("%.2X ", byte);
        LOG_DEBUG("%5zu:  %s", offset, row.c_str());
    }
}
