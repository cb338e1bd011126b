#pragma once

// The middleware's one log. Any thread may log at any time: a call formats into a ring, and one thread
// writes, rotates the file, and pauses while the disk is full. Lines outside Start and Stop are dropped.
// Never log a password, a digest, a key or a session identifier, and never use a peer's text as a format.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>

enum LOG_LEVEL : int32_t {
    LOG_LEVEL_EMERGENCY,
    LOG_LEVEL_ALERT,
    LOG_LEVEL_CRITICAL,
    LOG_LEVEL_ERROR,
    LOG_LEVEL_WARNING,
    LOG_LEVEL_NOTICE,
    LOG_LEVEL_INFO,
    LOG_LEVEL_DEBUG,
};

/// One logging site. Use it through the macros below.
class CLogCall {
public:
    CLogCall(const char* file, uint32_t line) : m_file(file), m_line(line) {}
    explicit CLogCall(const std::source_location& where) : m_file(where.file_name()), m_line(where.line()) {}

    static bool IsWanted(int32_t level) { return level <= s_threshold.load(std::memory_order_relaxed); }
    [[gnu::format(printf, 3, 4)]] void Write(int32_t level, const char* format, ...) const;
    /// What a line below the level still does: while the disk is full, it looks whether there is room again.
    static void Filtered() {
        if (s_diskFull.load(std::memory_order_relaxed)) LookForRoom();
    }

private:
    friend class CQivLog;
    static void LookForRoom();
    static inline std::atomic<int32_t> s_threshold = INT32_MIN;  ///< the level while the log runs
    static inline std::atomic<bool> s_diskFull = false;          ///< writing is paused

    const char* m_file;
    uint32_t m_line;
};

/// Below the level this costs one comparison: the arguments are not evaluated. A line's header shows errno as
/// the thread last left it, and logging leaves errno as it found it.
#define LOG_AT(level, ...) \
    (CLogCall::IsWanted(level) ? CLogCall(__FILE_NAME__, __LINE__).Write(level, __VA_ARGS__) : CLogCall::Filtered())
#define LOG_CRITICAL(...) LOG_AT(LOG_LEVEL_CRITICAL, __VA_ARGS__)
#define LOG_ERROR(...) LOG_AT(LOG_LEVEL_ERROR, __VA_ARGS__)
#define LOG_WARNING(...) LOG_AT(LOG_LEVEL_WARNING, __VA_ARGS__)
#define LOG_INFO(...) LOG_AT(LOG_LEVEL_INFO, __VA_ARGS__)
#define LOG_DEBUG(...) LOG_AT(LOG_LEVEL_DEBUG, __VA_ARGS__)

/// For a helper that logs on its caller's behalf: `where` is the caller's place, a `std::source_location`
/// that the helper takes as a defaulted last parameter, so the line names the caller's file and line.
#define LOG_FROM(where, level, ...) \
    (CLogCall::IsWanted(level) ? CLogCall(where).Write(level, __VA_ARGS__) : CLogCall::Filtered())

/// Lets the lines of one kind through at most LINES_PER_SECOND times a second, for lines that a peer can cause
/// as often as it likes. When lines were left out, the next one that passes is preceded by their count.
/// Any thread may ask.
class CLogLimiter {
public:
    static constexpr uint32_t LINES_PER_SECOND = 5;

    /// Whether a line of this kind may be written now, at `file` and `line`.
    bool Admit(int32_t level, const char* file, uint32_t line);

private:
    std::atomic<int64_t> m_windowStart = 0;  ///< in milliseconds of the steady clock
    std::atomic<uint32_t> m_admitted = 0;    ///< lines written in the window
    std::atomic<uint64_t> m_dropped = 0;     ///< lines left out since the last one written
};

/// LOG_AT for a trusted peer's line, LOG_LIMITED for anyone else's.
#define LOG_LIMITED_UNLESS(trusted, level, ...) \
    ((trusted) ? LOG_AT(level, __VA_ARGS__) : LOG_LIMITED(level, __VA_ARGS__))

/// LOG_AT with a limiter of its own at each site.
#define LOG_LIMITED(level, ...)                                                                             \
    (CLogCall::IsWanted(level) && []() -> CLogLimiter& {                                                    \
        static CLogLimiter limiter;                                                                         \
        return limiter;                                                                                     \
    }()                                                                                                     \
                                                  .Admit(level, __FILE_NAME__, __LINE__)                    \
                                              ? CLogCall(__FILE_NAME__, __LINE__).Write(level, __VA_ARGS__) \
                                              : CLogCall::Filtered())

[[gnu::format(printf, 4, 0)]] void WriteLogLine(const char* file, uint32_t line, int32_t level, const char* format,
                                                va_list arguments);

/// True when this call started the log: not when it ran already or its file cannot be opened.
bool StartLogModule();
/// Writes what is left and returns level, path and size limit to their defaults.
void StopLogModule();

/// The default is LOG_LEVEL_INFO; a value that is no level is ignored.
void SetLogLevel(int32_t level);
/// Makes the folders of the path, which holds from the next opening of the file. False from 1024 bytes up.
/// The default lies beside the program and is named after it.
bool SetLogPath(std::string_view path);
/// The size at which the file is renamed with a time stamp: 100 KB to 100 MB, 10 MB by default.
void SetLogMaxSize(uint32_t kilobytes);
/// How many renamed files are kept beside the log; the oldest beyond them are removed at each renaming.
/// At least 1; DEFAULT_LOG_KEEP_FILES by default.
constexpr uint32_t DEFAULT_LOG_KEEP_FILES = 20;
void SetLogKeepFiles(uint32_t count);

/// Logs 1 to 65,535 bytes as rows of sixteen, at LOG_LEVEL_DEBUG.
void DumpHexToLog(std::span<const uint8_t> bytes);
