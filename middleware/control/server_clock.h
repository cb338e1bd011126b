#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>

/// The platform's time, carried forward from its last heartbeat answer. Any thread may use it.
class CServerClock {
public:
    /// 0 means that the platform's time is not known.
    void Set(uint32_t serverTime) {
        const std::scoped_lock lock(m_mutex);
        m_ulSvrCurTime = serverTime;
        m_baseTick = std::chrono::steady_clock::now();
    }

    /// Seconds since 1970; the local clock's while the platform's time is not known.
    uint32_t Now() const {
        const std::scoped_lock lock(m_mutex);
        if (m_ulSvrCurTime == 0) return static_cast<uint32_t>(std::time(nullptr));
        const auto elapsed = std::chrono::steady_clock::now() - m_baseTick;
        return m_ulSvrCurTime + static_cast<uint32_t>(elapsed / std::chrono::seconds(1));
    }

private:
    mutable std::mutex m_mutex;
    uint32_t m_ulSvrCurTime = 0;
    std::chrono::steady_clock::time_point m_baseTick;
};
