#pragma once

#include <map>

#include "middleware/runtime/os.h"

struct CTimerItem;

/// What the timer calls. Its owner cancels it before destroying it.
class ITrigger {
public:
    virtual ~ITrigger() = default;

    /// Runs on the timer thread, under the timer's lock, with the argument and type of the registration.
    /// It may register, cancel and even destroy its trigger; it may not wait for a thread that does so.
    virtual void onTrigger(void* pArg, uint64_t tick, uint32_t type) = 0;

private:
    friend class CQivTimer;
    CTimerItem* m_pTimerItem = nullptr;  ///< the newest registration, while it is scheduled
};

constexpr uint32_t TIMER_ONE_SHOT = 0;
constexpr uint32_t TIMER_PERIODIC = 1;

/// Calls triggers after a number of ticks ("scales"). Ticks are read off the clock, so they do not drift,
/// and the thread sleeps until the next trigger is due. Results are 0 or -1.
class CQivTimer {
public:
    CQivTimer();
    ~CQivTimer();

    /// Sets the length of a tick (0 means 1 ms), before anything is registered.
    int32_t init(uint32_t intervalMs) { return init(std::chrono::milliseconds(intervalMs ? intervalMs : 1)); }
    int32_t init(std::chrono::microseconds interval);
    int32_t run();
    /// Empties the schedule and ends the thread for good.
    void exit();
    /// Empties the schedule without touching the triggers. Cancelling them stays harmless.
    void clearTimer();

    /// Any type but TIMER_ONE_SHOT repeats; firings that were missed are not made up.
    /// Registering a scheduled trigger adds a second schedule, and only the newer can be cancelled.
    int32_t registerTimer(ITrigger* pTrigger, void* pArg, uint32_t nScales, uint32_t type);
    /// Waits for a running pass, so once it returns the trigger is not called again. Hold no lock that a trigger takes.
    int32_t cancelTimer(ITrigger* pTrigger);

private:
    using Clock = std::chrono::steady_clock;
    using Schedule = std::multimap<uint64_t, std::unique_ptr<CTimerItem>>;  ///< by due tick

    uint64_t CurrentTick() const { return Clock::now().time_since_epoch() / m_interval; }
    void mainLoop();
    void FireEarliest(uint64_t now);

    std::chrono::microseconds m_interval = std::chrono::milliseconds(100);
    ULX_MUTEX m_mutexListOfTrigger;
    std::condition_variable_any m_changed;
    Schedule m_listTrigger;
    Schedule m_cleared;  ///< kept, since their triggers still point at them
    bool m_bExit = false;
    ULX_THREAD m_thread;
};
