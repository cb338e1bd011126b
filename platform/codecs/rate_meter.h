#pragma once

#include <atomic>
#include <chrono>
#include <optional>

/// Sums amounts by the seconds of the clock. One thread adds; any may read.
class CRateMeter {
public:
    void Add(uint32_t amount) {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        m_total += amount;
        if (!m_second) m_second = now;
        if (*m_second == now) return;
        m_rate = m_total;
        m_total = 0;
        m_second.reset();
    }

    /// The sum of the last second that has ended; 0 before the first.
    uint32_t Rate() const { return m_rate; }

private:
    std::optional<std::chrono::sys_seconds> m_second;
    uint32_t m_total = 0;
    std::atomic<uint32_t> m_rate = 0;
};
