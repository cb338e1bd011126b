#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "soak/client.h"

using Clock = std::chrono::steady_clock;

/// A client that reports nothing for so long hangs.
inline constexpr auto SILENCE = std::chrono::seconds(30);

/// A client process and the lines that it writes.
class CClientProcess {
public:
    struct Quiet {
        size_t descriptors = 0, threads = 0;
        double pss = 0, anon = 0, inUse = 0, kept = 0;
    };
    explicit CClientProcess(const SoakClientOptions& options);
    ~CClientProcess();
    pid_t Pid() const { return m_pid; }

    void Kill();
    /// Its exit status, or 128 + the signal that ended it; -1 if it hung and was killed.
    int Wait(std::optional<Clock::duration> limit = {});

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
    void Read();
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
