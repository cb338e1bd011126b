/*
 * Shares a few threads among the lanes of all egresses. Signal, Stop, a timer or the end of a turn
 * puts a lane on the ready list; Work takes the oldest, runs one turn without the lock, and
 * AfterTurn files the lane according to the answer. EnsureWorker decides whether another thread is
 * needed, and Watch calls it too, besides firing the timers. One mutex guards the lanes, lists and
 * counters, and the private helpers expect it to be held.
 */
#include "middleware/media/egress_workers.h"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "middleware/media/egress.h"
#include "middleware/media/frame.h"

thread_local int CEgressWorkers::t_depth = 0;

CEgressWorkers::CBatch::~CBatch() {
    // Batches nest; only the end of the outermost one on this thread wakes a worker.
    if (--t_depth != 0) return;
    CEgressWorkers& workers = Instance();
    std::unique_lock lock(workers.m_mutex);
    const Clock::time_point now = Clock::now();
    workers.Active(now);
    const bool bWake = !workers.m_ready.empty() && workers.EnsureWorker(now);
    lock.unlock();
    if (bWake) workers.m_work.notify_one();
}

CEgressWorkers& CEgressWorkers::Instance() {
    static CEgressWorkers workers;
    return workers;
}

CEgressWorkers::~CEgressWorkers() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so that no thread can check it and then miss the notification. The
        // joins come after the lock is released, because the threads need it to end.
        m_bExit = true;
    }
    m_work.notify_all();
    m_watch.notify_all();
    m_watcher.Join();
    for (WORKER& worker : m_workers) worker.thread.Join();
}

uint32_t CEgressWorkers::Start(LANE& lane, const char* pszName) {
    std::unique_lock lock(m_mutex);
    if (lane.m_state == LANE::STATE::RUNNING) return lane.m_ulFirstThreadID;
    lane.m_pszName = pszName;
    lane.m_state = LANE::STATE::RUNNING;
    lane.m_ulFirstThreadID = 0;
    ++m_lanes;
    if (!m_bWatcherRunning) {
        // An earlier watcher clears its running flag as its last act under the lock, so joining it
        // here, with the lock held, cannot deadlock. If creation fails, the flag stays false and
        // the next Start tries again.
        m_watcher.Join();
        m_bWatcherRunning = ULX_CreateThread(m_watcher, "egress watch", [this] { Watch(); }) == ULX_OK;
    }
    Queue(lane);
    Active(Clock::now());
    // Checked again and again, as in Stop.
    while (lane.m_ulFirstThreadID == 0) {
        if (EnsureWorker(Clock::now())) m_work.notify_one();
        m_turned.wait_for(lock, STALL);
    }
    return lane.m_ulFirstThreadID;
}

void CEgressWorkers::Signal(LANE& lane) {
    std::unique_lock lock(m_mutex);
    if (lane.m_state != LANE::STATE::RUNNING) return;
    // Queuing the lane now could put two workers into it at once. AfterTurn sees the mark and
    // queues it again; a held lane waits for its timer.
    if (lane.m_bActive || lane.m_bHeld) {
        lane.m_bSignalled = true;
        return;
    }
    if (lane.m_bQueued) return;
    Queue(lane);
    // The lane is queued, but the wake-up is left to the end of the batch.
    if (t_depth > 0) return;
    const Clock::time_point now = Clock::now();
    Active(now);
    const bool bWake = EnsureWorker(now);
    lock.unlock();
    if (bWake) m_work.notify_one();
}

void CEgressWorkers::Stop(LANE& lane) {
    std::unique_lock lock(m_mutex);
    if (lane.m_state != LANE::STATE::RUNNING) return;
    // Between turns, this lets the last turn come at once instead of after the pause.
    lane.m_bHeld = false;
    ClearTimer(lane);
    if (lane.m_bActive) {
        lane.m_bSignalled = true;
    } else if (!lane.m_bQueued) {
        Queue(lane);
    }
    // Checked again and again: the worker that would come may get stuck in another egress meanwhile.
    while (lane.m_state != LANE::STATE::DONE) {
        if (EnsureWorker(Clock::now())) m_work.notify_one();
        m_turned.wait_for(lock, STALL);
    }
}

void CEgressWorkers::Work(WORKER& self) {
    const char* pszName = nullptr;

    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_ready.empty()) {
            LANE& lane = *m_ready.front();
            m_ready.pop_front();
            // The mark is cleared before the turn, so that a signal during it is kept and earns
            // another turn.
            lane.m_bQueued = lane.m_bSignalled = false;
            lane.m_bActive = true;
            if (lane.m_ulFirstThreadID == 0) {
                lane.m_ulFirstThreadID = ULX_GetCurrentThread();
                m_turned.notify_all();
            }
            self.bInTurn = true;
            self.since = Clock::now();
            lock.unlock();
            // Whoever looks at the threads sees which kind of egress the time goes to.
            if (lane.m_pszName != pszName) pthread_setname_np(pthread_self(), pszName = lane.m_pszName);
            const TURN turn = lane.m_egress.SendThread();
            lock.lock();
            self.bInTurn = false;
            AfterTurn(lane, turn);
            continue;
        }
        if (m_bExit || m_lanes == 0) break;
        ++m_idle;
        m_work.wait(lock);
        --m_idle;
        // A wake-up need not be one that EnsureWorker counted, hence the test against going below
        // zero.
        if (m_waking > 0) --m_waking;
    }
    self.bEnded = true;
    --m_live;
}

void CEgressWorkers::Watch() {
    std::unique_lock lock(m_mutex);
    while (!m_bExit && m_lanes != 0) {
        const Clock::time_point now = Clock::now();
        FireTimers(now);
        if (!m_ready.empty() && EnsureWorker(now)) m_work.notify_one();

        Clock::time_point until = m_timers.empty() ? Clock::time_point::max() : m_timers.begin()->first;
        // While frames come, the next one finds a stuck worker; this finds it when they stop.
        m_bWatcherAsleep = now - m_lastActive > QUIET;
        if (!m_bWatcherAsleep) until = std::min(until, now + WATCH);
        if (until == Clock::time_point::max()) {
            m_watch.wait(lock);
        } else {
            m_watch.wait_until(lock, until);
        }
    }
    m_bWatcherRunning = false;
}

void CEgressWorkers::Active(Clock::time_point now) {
    m_lastActive = now;
    if (std::exchange(m_bWatcherAsleep, false)) m_watch.notify_one();
}

void CEgressWorkers::AfterTurn(LANE& lane, const TURN& turn) {
    lane.m_bActive = false;
    if (turn.bDone) {
        ClearTimer(lane);
        lane.m_state = LANE::STATE::DONE;
        m_turned.notify_all();
        // With the last lane gone, the idle workers and the watcher must wake to find the count at
        // zero and end.
        if (--m_lanes == 0) {
            m_work.notify_all();
            m_watch.notify_all();
        }
        return;
    }
    if (turn.at != Clock::time_point{}) {
        // Asked before the timer is added: the watcher already sleeps until the earliest one, and
        // only a still earlier one must wake it.
        const bool bFirst = m_timers.empty() || turn.at < m_timers.begin()->first;
        SetTimer(lane, turn.at, turn.bHoldUntil);
        if (bFirst) m_watch.notify_one();
    }
    if (!lane.m_bHeld && (turn.bAgain || lane.m_bSignalled)) Queue(lane);
}

void CEgressWorkers::Queue(LANE& lane) {
    lane.m_bQueued = true;
    m_ready.push_back(&lane);
}

void CEgressWorkers::SetTimer(LANE& lane, Clock::time_point at, bool bHold) {
    // A lane has at most one timer, so the old one goes first; m_timer is valid only while
    // m_bTimed is set.
    ClearTimer(lane);
    lane.m_timer = m_timers.emplace(at, &lane);
    lane.m_bTimed = true;
    lane.m_bHeld = bHold;
}

void CEgressWorkers::ClearTimer(LANE& lane) {
    if (std::exchange(lane.m_bTimed, false)) m_timers.erase(lane.m_timer);
}

void CEgressWorkers::FireTimers(Clock::time_point now) {
    while (!m_timers.empty() && m_timers.begin()->first <= now) {
        LANE& lane = *m_timers.begin()->second;
        m_timers.erase(m_timers.begin());
        lane.m_bTimed = lane.m_bHeld = false;
        if (lane.m_bActive) {
            lane.m_bSignalled = true;
        } else if (!lane.m_bQueued) {
            Queue(lane);
        }
    }
}

bool CEgressWorkers::EnsureWorker(Clock::time_point now) {
    if (m_waking > 0) return false;
    // With three live workers, one idle and one in a turn, two are awake but only one is busy, so
    // the other will find the lane itself. A thread just created counts as awake too.
    const size_t ulAwake = m_live - m_idle;
    const auto inTurn = [](const WORKER& worker) { return worker.bInTurn; };
    const auto ulInTurn = static_cast<size_t>(std::ranges::count_if(m_workers, inTurn));
    if (ulAwake > ulInTurn) return false;  // one is between turns and will look at the ready list
    const auto fresh = [&](const WORKER& worker) { return worker.bInTurn && now - worker.since < STALL; };
    // One worker that entered its turn less than 10 ms ago is expected back soon, so no other is
    // brought in yet, even if the rest are stuck.
    if (std::ranges::any_of(m_workers, fresh)) return false;

    if (m_idle > 0) {
        ++m_waking;
        return true;
    }
    if (m_live == MAX_WORKERS) return false;
    // Those that ended let go of the lock for good before they did.
    std::erase_if(m_workers, [](WORKER& worker) { return worker.bEnded && (worker.thread.Join(), true); });
    WORKER& worker = m_workers.emplace_back();
    // The new thread first waits for the lock held here, so m_live is raised before it can end and
    // lower it. It looks at the ready list unasked, so the answer is still false.
    if (ULX_CreateThread(worker.thread, "egress send", [this, &worker] { Work(worker); }) == ULX_OK) {
        ++m_live;
    } else {
        m_workers.pop_back();
    }
    return false;
}
