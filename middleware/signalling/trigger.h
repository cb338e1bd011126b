#pragma once

#include <atomic>

#include "middleware/runtime/timer.h"

/// Runs an action on the timer thread at a fixed period. Start and Stop take the timer's lock, so the caller
/// holds none that the action takes; the action itself may call Stop.
class CKroTrigger : private ITrigger {
public:
    CKroTrigger(CQivTimer& timer, uint32_t nScales, std::function<void()> action)
        : m_timer(timer), m_nScales(nScales), m_action(std::move(action)) {}
    ~CKroTrigger() override { Stop(); }

    /// False if the timer refuses. A running trigger keeps its rhythm.
    bool Start() {
        if (m_bRunning.exchange(true)) return true;
        return m_bRunning = m_timer.registerTimer(this, nullptr, m_nScales, TIMER_PERIODIC) == 0;
    }

    /// Waits for a running action.
    void Stop() {
        m_timer.cancelTimer(this);
        m_bRunning = false;
    }

private:
    void onTrigger(void*, uint64_t, uint32_t) override { m_action(); }

    CQivTimer& m_timer;
    const uint32_t m_nScales;
    const std::function<void()> m_action;
    std::atomic<bool> m_bRunning = false;
};
