#include "middleware/runtime/timer.h"

#include <algorithm>

struct CTimerItem {
    ITrigger* pTrigger;  ///< null once cancelled; the item itself leaves when it is due
    void* pArg;
    uint32_t nScales;
    uint32_t ulType;
};

CQivTimer::CQivTimer() : m_tickStart(Clock::now()) {}

CQivTimer::~CQivTimer() {
    exit();
}

int32_t CQivTimer::init(std::chrono::microseconds interval) {
    if (interval.count() <= 0) return -1;
    const CAutoLock lock(m_mutexListOfTrigger);
    m_interval = interval;
    m_ullTick = std::chrono::milliseconds(ULX_GetTicks()) / interval;  // the system's tick, in ticks of this timer
    m_tickStart = Clock::now();
    return 0;
}

int32_t CQivTimer::run() {
    return ULX_CreateThread(m_thread, "ravo-timer", [this] { mainLoop(); }) == ULX_OK ? 0 : -1;
}

void CQivTimer::exit() {
    if (!m_thread.IsStarted()) return;
    {
        const CAutoLock lock(m_mutexListOfTrigger);
        m_bExit = true;
        clearTimer();
        m_changed.notify_one();
    }
    m_thread.Join();
}

void CQivTimer::clearTimer() {
    const CAutoLock lock(m_mutexListOfTrigger);
    m_cleared.merge(m_listTrigger);
}

int32_t CQivTimer::registerTimer(ITrigger* pTrigger, void* pArg, uint32_t nScales, uint32_t type) {
    const CAutoLock lock(m_mutexListOfTrigger);
    if (!pTrigger || nScales == 0 || m_bExit) return -1;
    auto item = ULX_NEW<CTimerItem>(CTimerItem{pTrigger, pArg, nScales, type});
    if (!item) return -1;
    pTrigger->m_pTimerItem = item.get();
    m_listTrigger.emplace(CurrentTick() + nScales, std::move(item));
    m_changed.notify_one();
    return 0;
}

int32_t CQivTimer::cancelTimer(ITrigger* pTrigger) {
    if (!pTrigger) return -1;
    const CAutoLock lock(m_mutexListOfTrigger);
    if (pTrigger->m_pTimerItem) pTrigger->m_pTimerItem->pTrigger = nullptr;
    pTrigger->m_pTimerItem = nullptr;
    return 0;
}

void CQivTimer::mainLoop() {
    std::unique_lock lock(m_mutexListOfTrigger);
    while (!m_bExit) {
        // The passes until the earliest trigger is due; none are made up for a thread that wakes late.
        uint64_t passes = UINT64_MAX;
        if (m_listTrigger.empty()) {
            m_changed.wait(lock);
        } else {
            const uint64_t due = m_listTrigger.begin()->first;
            passes = due > m_ullTick ? due - m_ullTick : 1;
            m_changed.wait_until(lock, m_tickStart + m_interval * static_cast<int64_t>(passes));
        }
        const uint64_t whole = (Clock::now() - m_tickStart) / m_interval;
        const uint64_t passed = std::min(whole, passes);
        if (m_bExit || passed == 0) continue;  // a registration woke it within the tick

        const uint64_t now = m_ullTick += passed;
        bool fired = false;
        m_bFiring = true;
        while (!m_listTrigger.empty() && m_listTrigger.begin()->first <= now) fired |= FireEarliest(now);
        m_bFiring = false;
        // A wake for a registration keeps the ticks where they were, however often it comes, and so does a pass
        // whose triggers were all cancelled: the tick moves on by the whole ticks passed. A pass that fired lasts
        // as long as its triggers, and a thread that woke late makes up nothing: the next tick starts now.
        if (fired || whole > passes) {
            m_tickStart = Clock::now();
        } else {
            m_tickStart += m_interval * static_cast<int64_t>(passed);
        }
    }
}

bool CQivTimer::FireEarliest(uint64_t now) {
    auto entry = m_listTrigger.extract(m_listTrigger.begin());
    const CTimerItem& item = *entry.mapped();
    if (!item.pTrigger) return false;

    // A one-shot is unhooked first: afterwards its trigger may be scheduled anew, or gone.
    const bool periodic = item.ulType != TIMER_ONE_SHOT;
    if (!periodic && item.pTrigger->m_pTimerItem == &item) item.pTrigger->m_pTimerItem = nullptr;
    item.pTrigger->onTrigger(item.pArg, now, item.ulType);
    if (!periodic || !item.pTrigger) return true;

    entry.key() = now + item.nScales;
    m_listTrigger.insert(std::move(entry));
    return true;
}
