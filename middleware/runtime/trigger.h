#pragma once

#include <atomic>
#include <functional>

#include "middleware/runtime/timer.h"

/// Runs an action on the timer thread after a number of ticks, once or at that period. Start and Stop take
/// the timer's lock, so the caller holds none that the action takes; the action itself may call Stop.
/// The one trigger shape of the middleware: its named triggers derive from it.
class CTimerTrigger : private ITrigger {
public:
    CTimerTrigger(CQivTimer& timer, uint32_t nScales, std::function<void()> action, uint32_t type = TIMER_PERIODIC)
        : CTimerTrigger(timer, nScales,
                        std::function<void(uint64_t)>([action = std::move(action)](uint64_t) { action(); }), type) {}
    /// The action is given the tick that it runs on.
    CTimerTrigger(CQivTimer& timer, uint32_t nScales, std::function<void(uint64_t tick)> action,
                  uint32_t type = TIMER_PERIODIC)
        : m_timer(timer), m_nScales(nScales), m_type(type), m_action(std::move(action)) {}
    ~CTimerTrigger() override { Stop(); }
    CTimerTrigger(const CTimerTrigger&) = delete;
    CTimerTrigger& operator=(const CTimerTrigger&) = delete;

    /// False if the timer refuses. A running periodic trigger keeps its rhythm.
    bool Start() {
        if (m_bRunning.exchange(true)) return true;
        return m_bRunning = m_timer.registerTimer(this, nullptr, m_nScales, m_type) == 0;
    }

    /// Waits for a running action.
    void Stop() {
        m_timer.cancelTimer(this);
        m_bRunning = false;
    }

private:
    void onTrigger(void*, uint64_t tick, uint32_t) override {
        if (m_type == TIMER_ONE_SHOT) m_bRunning = false;
        m_action(tick);
    }

    CQivTimer& m_timer;
    const uint32_t m_nScales;
    const uint32_t m_type;
    const std::function<void(uint64_t)> m_action;
    std::atomic<bool> m_bRunning = false;
};
