#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>

/// The platform's time, carried forward by the local second count from its last time report. Any thread may use it.
class CServerClock {
public:
    /// Whole seconds since the system started. Both ends of an interval are cut to whole seconds before they are
    /// subtracted, so the platform's time moves on at each turn of this count.
    static uint32_t SecondCount() {
        const auto uptime = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(uptime).count() / 1000);
    }

    /// A time report: the platform's time at this second count.
    void Set(uint32_t serverTime, uint32_t secondCount) {
        const std::scoped_lock lock(m_mutex);
        m_bKnown = true;
        m_ulSvrCurTime = serverTime;
        m_ulBaseTick = secondCount;
    }

    /// Until the next time report, the platform's time is not known.
    void Forget() {
        const std::scoped_lock lock(m_mutex);
        m_bKnown = false;
        m_ulSvrCurTime = m_ulBaseTick = 0;
    }

    /// Seconds since 1970 at this second count. Until the first time report the local clock's, which is at least
    /// near the platform's: counted from a base of 0, a bookmark would lie in the first days of 1970.
    uint32_t Now(uint32_t secondCount) const {
        const std::scoped_lock lock(m_mutex);
        if (!m_bKnown) return static_cast<uint32_t>(std::time(nullptr));
        return m_ulSvrCurTime + (secondCount - m_ulBaseTick);
    }

private:
    mutable std::mutex m_mutex;
    bool m_bKnown = false;
    uint32_t m_ulSvrCurTime = 0;
    uint32_t m_ulBaseTick = 0;
};
