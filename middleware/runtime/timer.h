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

/// Calls triggers after a number of ticks ("scales"). A tick is one pass of the timer's thread: an interval of
/// sleep and then the triggers that are due, so a slow pass delays every later tick, and a periodic trigger
/// counts its period from each firing. Passes with nothing due are slept through at once, and registrations,
/// however many, lengthen no tick. Results are 0 or -1.
class CQivTimer {
public:
    CQivTimer();
    ~CQivTimer();

    /// Sets the length of a tick (0 means 1 ms), before anything is registered.
    int32_t init(uint32_t intervalMs) { return init(std::chrono::milliseconds(intervalMs ? intervalMs : 1)); }
    int32_t init(std::chrono::microseconds interval);
    int32_t run();
    /// Empties the schedule and ends the thread for good; does nothing to a timer that was never run.
    void exit();
    /// Empties the schedule without touching the triggers. Cancelling them stays harmless.
    void clearTimer();

    /// Any type but TIMER_ONE_SHOT repeats, `nScales` ticks after each firing; a late firing shifts the later ones.
    /// Registering a scheduled trigger adds a second schedule, and only the newer can be cancelled.
    int32_t registerTimer(ITrigger* pTrigger, void* pArg, uint32_t nScales, uint32_t type);
    /// Waits for a running pass, so once it returns the trigger is not called again. Hold no lock that a trigger takes.
    int32_t cancelTimer(ITrigger* pTrigger);

private:
    using Clock = std::chrono::steady_clock;
    using Schedule = std::multimap<uint64_t, std::unique_ptr<CTimerItem>>;  ///< by due tick

    /// Counts the passes that nothing was due in as if they had run; within a pass the tick stands still, so a
    /// trigger that registers counts from the tick it fires on. Under the list's lock.
    uint64_t CurrentTick() const {
        return m_bFiring ? m_ullTick : m_ullTick + (Clock::now() - m_tickStart) / m_interval;
    }
    void mainLoop();
    /// Whether it called a trigger: the earliest may have been cancelled.
    bool FireEarliest(uint64_t now);

    std::chrono::microseconds m_interval = std::chrono::milliseconds(100);
    ULX_MUTEX m_mutexListOfTrigger;
    std::condition_variable_any m_changed;
    Schedule m_listTrigger;
    Schedule m_cleared;  ///< kept, since their triggers still point at them
    bool m_bExit = false;
    bool m_bFiring = false;  ///< the thread is in a pass, calling triggers
    uint64_t m_ullTick = 0;  ///< the system's tick at `init`, and one more for each pass since
    /// When the current tick began: the end of the last pass that fired a trigger or woke late; a pass that
    /// fired none moves it on by the whole ticks it counted.
    Clock::time_point m_tickStart;
    ULX_THREAD m_thread;
};
