#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "middleware/runtime/os.h"

class CEgress;

/// The send threads of all egresses: a few workers that the egresses share, so that a frame for four panes wakes
/// one thread instead of four. Each egress keeps its own queue (CEgressQueue) and is served by at most one worker at a
/// time, which keeps its frames in order; a worker serves egress after egress while they have frames. A worker that has
/// been inside one egress for longer than a stall's worth holds up no other: the next frame or stop, or else the
/// watcher, brings in another worker, made if need be, up to a limit. The watcher also keeps the egresses' timers.
/// The threads end when the last egress has stopped, so that an idle process has as many as before the first.
class CEgressWorkers {
public:
    using Clock = std::chrono::steady_clock;

    /// What an egress's turn asks for next.
    struct TURN {
        bool bDone = false;       ///< its last turn: the workers forget the egress
        bool bAgain = false;      ///< it has more to do now
        Clock::time_point at{};   ///< if set, a turn then even without a frame
        bool bHoldUntil = false;  ///< and no turn before then, frames or not
    };

    /// An egress's place among the workers; the egress owns it, the workers' lock guards it.
    class LANE {
    public:
        explicit LANE(CEgress& egress) : m_egress(egress) {}

    private:
        friend class CEgressWorkers;
        enum class STATE { IDLE, RUNNING, DONE };

        CEgress& m_egress;
        const char* m_pszName = "";
        STATE m_state = STATE::IDLE;
        bool m_bQueued = false;     ///< in the ready list
        bool m_bActive = false;     ///< a worker is in its turn
        bool m_bSignalled = false;  ///< something came during its turn or hold
        bool m_bHeld = false;
        uint32_t m_ulFirstThreadID = 0;  ///< of the worker that took its first turn
        std::multimap<Clock::time_point, LANE*>::iterator m_timer;
        bool m_bTimed = false;
    };

    /// While one lives, the frames that its thread hands to egresses wake no worker; its end wakes one for them all,
    /// so that the worker finds every frame of the batch in place and does not race the hand-out for the locks.
    class CBatch {
    public:
        CBatch() { ++t_depth; }
        ~CBatch();
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;
    };

    static CEgressWorkers& Instance();
    ~CEgressWorkers();

    /// Returns once the egress's first turn has begun, with the number of the thread that took it. Each later turn
    /// comes after Signal, or when a turn asked for it.
    uint32_t Start(LANE& lane, const char* pszName);
    /// It has a frame, or is to stop. Cheap when a worker is already on the way.
    void Signal(LANE& lane);
    /// Signals, and returns once the egress's last turn has ended; a lane never started returns at once.
    void Stop(LANE& lane);

private:
    /// A worker inside one egress for longer than this is taken as stuck there.
    static constexpr std::chrono::milliseconds STALL{10};
    static constexpr size_t MAX_WORKERS = 32;
    /// How often the watcher looks while frames come, and how long after the last one it goes on looking.
    static constexpr std::chrono::milliseconds WATCH{50};
    static constexpr std::chrono::seconds QUIET{1};

    struct WORKER {
        ULX_THREAD thread;
        bool bInTurn = false;
        bool bEnded = false;  ///< its thread is to be joined
        Clock::time_point since{};
    };

    CEgressWorkers() = default;
    void Work(WORKER& self);
    void Watch();
    /// Frames are coming: the watcher looks.
    void Active(Clock::time_point now);
    void AfterTurn(LANE& lane, const TURN& turn);
    void Queue(LANE& lane);
    void SetTimer(LANE& lane, Clock::time_point at, bool bHold);
    void ClearTimer(LANE& lane);
    void FireTimers(Clock::time_point now);
    /// Unless a worker is on its way or has been busy for less than STALL, makes one, or answers that one is to be
    /// woken (after the lock is let go, so that it does not wait for it).
    bool EnsureWorker(Clock::time_point now);

    static thread_local int t_depth;

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_turned;  ///< a lane has had its first turn, or its last
    std::condition_variable m_watch;
    std::deque<LANE*> m_ready;
    std::multimap<Clock::time_point, LANE*> m_timers;
    std::list<WORKER> m_workers;  ///< a worker keeps its place while others come and go
    size_t m_live = 0;            ///< workers not ended
    size_t m_lanes = 0;           ///< running; with none, the threads end
    size_t m_idle = 0;
    size_t m_waking = 0;  ///< woken and not yet running
    Clock::time_point m_lastActive{};
    bool m_bWatcherAsleep = false;
    bool m_bWatcherRunning = false;
    bool m_bExit = false;
    ULX_THREAD m_watcher;
};
