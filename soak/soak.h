#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "simulator/platform.h"
#include "soak/client_process.h"
#include "soak/options.h"
#include "tests/support/files.h"

/// A control room's day, then the kills: see main.cpp.
class CSoak {
public:
    explicit CSoak(const SoakOptions& options) : m_options(options), m_random(options.seed) {}

    int Run();

private:
    void Fault(const std::string& text);
    void Say(const std::string& text) {
        std::lock_guard lock(m_printMutex);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    /// On a port below those that the system hands out: a client that tries to connect while the platform is down
    /// could otherwise be given the very port as its own, and connect to itself.
    void StartPlatform();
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

    void RunDay();
    /// One fault at a time, at random moments, none while the client settles for a reading.
    void InjectFaults(const CClientProcess& client, const std::atomic<bool>& running);
    /// Leaves the recordings almost no room.
    void FillDisk();
    /// Every recording must play up to its last whole frame. With `finishedOnly`, the newer ones are still being
    /// written and are left alone.
    void CheckRecordings(const std::filesystem::path& folder, bool finishedOnly);

    // The kills.

    void RunKills();

    size_t Pick(size_t choices) {
        std::lock_guard lock(m_randomMutex);
        return std::uniform_int_distribution<size_t>(0, choices - 1)(m_random);
    }

    const SoakOptions m_options;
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
