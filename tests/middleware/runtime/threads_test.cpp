/*
 * Runs the event, thread, ring, queue and tick timer classes, partly on real threads, and checks
 * their return codes and the order in which things happen. The timer tests share a fixture whose
 * timer already runs. Its triggers keep a firing count and tick in atomics, which the tests poll
 * while the timer goes on. A trigger's action has to be set before the trigger is registered, as
 * it runs within the firing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "middleware/runtime/ring_cache.h"
#include "middleware/runtime/sync_queue.h"
#include "middleware/runtime/timer.h"
#include "tests/support/hex.h"
#include "tests/support/ticks.h"
#include "tests/support/wait.h"

TEST(Os, AnEventReleasesOneWait) {
    ULX_EVENT event;
    EXPECT_EQ(ULX_WaitEvent(event, 0), ULX_ERR_TIMEOUT);
    ULX_SetEvent(event);
    EXPECT_EQ(ULX_WaitEvent(event, 0), ULX_OK);
    EXPECT_EQ(ULX_WaitEvent(event, 1), ULX_ERR_TIMEOUT);
}

TEST(Os, ALimitedJoinGivesUpButTheOwnerStillWaits) {
    ULX_EVENT release;
    bool ended = false;
    {
        ULX_THREAD thread;
        ASSERT_EQ(ULX_CreateThread(thread, "test", [&] { ended = ULX_WaitEvent(release, ULX_INFINITE) == ULX_OK; }),
                  ULX_OK);
        EXPECT_EQ(ULX_ThreadJoin(thread, 1), ULX_OK);
        EXPECT_TRUE(thread.IsStarted());
        ULX_SetEvent(release);
    }
    // `thread` went out of scope just above, and its destructor has to wait for the body, or this
    // read would race with the write to `ended`. Both captured variables are declared outside the
    // block so that they outlive the thread.
    EXPECT_TRUE(ended);
}

TEST(Ring, StoresWholeWritesInOrderAcrossTheWrap) {
    CRingCache ring;
    ASSERT_EQ(ring.Init(5), 5u);
    std::vector<uint8_t> out(3);
    EXPECT_EQ(ring.Write(Hex("01 02 03 04")), 4u);
    EXPECT_EQ(ring.Write(Hex("05 06")), 0u);
    EXPECT_EQ(ring.Read(out), 3u);
    // Reading three bytes left just 04, so these four fill the ring exactly: 1 + 4 = 5.
    EXPECT_EQ(ring.Write(Hex("05 06 07 08")), 4u);
    EXPECT_EQ(ring.GetUsagePercent(), 100u);

    // One byte more than the ring holds, so the last must stay 0. Peek comes first and must take
    // nothing out, or the Read after it would find less than 5.
    out.assign(6, 0);
    EXPECT_EQ(ring.Peek(out), 5u);
    EXPECT_EQ(ring.Read(out), 5u);
    EXPECT_EQ(out, Hex("04 05 06 07 08 00"));
    EXPECT_EQ(ring.Read(out), 0u);
}

TEST(Queue, TellsEmptyFullAndTimeOutApart) {
    CSyncQueue<std::unique_ptr<int>> queue(1);
    std::unique_ptr<int> item;
    EXPECT_EQ(queue.popFrontEv(item, 0, false), ULX_ERR_QUEUE_EMPTY);
    EXPECT_EQ(queue.popFrontEv(item, 1), ULX_ERR_TIMEOUT);
    EXPECT_EQ(queue.pushBackEv(std::make_unique<int>(1)), ULX_OK);
    item = std::make_unique<int>(2);
    EXPECT_EQ(queue.pushBackEv(std::move(item)), ULX_ERR_QUEUE_FULL);
    // Moving from `item` a second time relies on a failed push leaving its argument untouched,
    // which the last check confirms.
    EXPECT_EQ(queue.pushBackEv(std::move(item), 1, true), ULX_ERR_SYSTEM);
    EXPECT_NE(item, nullptr);
}

TEST(Queue, KeepsOrderUnderPressureAndClosingEndsTheConsumer) {
    CSyncQueue<int> queue(2);
    std::atomic<int> next = 0;
    // A pop blocks until an item comes, and a result other than ULX_OK ends the loop. The future's
    // destructor waits for this thread, so the test would hang if close() did not wake it.
    auto consumer = std::async(std::launch::async, [&] {
        for (int item = 0; queue.popFrontEv(item) == ULX_OK;) EXPECT_EQ(item, next++);
    });
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(queue.pushBackEv(int(i), 0, true), ULX_OK);
    EXPECT_TRUE(Eventually([&] { return next == 1000; }));
    queue.close();
}

namespace {

struct CTrigger : ITrigger {
    void onTrigger(void*, uint64_t now, uint32_t) override {
        // Stored before the count goes up, so a test that has seen the count rise finds the tick
        // set too.
        tick = now;
        ++firings;
        // Runs a copy, as the action may delete this trigger and its `action` with it. Touch no
        // member after the call.
        if (const auto copy = action) copy();
    }
    std::function<void()> action;
    std::atomic<int> firings = 0;
    std::atomic<uint64_t> tick = 0;  ///< of the last firing
};

class Timer : public testing::Test {
protected:
    Timer() {
        m_timer.init(0);
        m_timer.run();
    }

    void Pass(uint32_t ticks) { EXPECT_TRUE(PassTicks(m_timer, ticks)); }

    // Declared before the timer and so destroyed after it: the timer does not outlive the triggers
    // it was given.
    CTrigger m_once, m_periodic;
    CQivTimer m_timer;
};

}  // namespace

TEST_F(Timer, FiresOnceOrUntilCancelled) {
    EXPECT_EQ(m_timer.registerTimer(&m_once, nullptr, 0, TIMER_ONE_SHOT), -1);
    m_timer.registerTimer(&m_once, nullptr, 2, TIMER_ONE_SHOT);
    m_timer.registerTimer(&m_periodic, nullptr, 2, TIMER_PERIODIC);
    ASSERT_TRUE(Eventually([&] { return m_periodic.firings >= 3; }));
    m_timer.cancelTimer(&m_periodic);
    // Read after the cancel, when the count has to be final. The ten ticks that follow would hold
    // five more periods of 2.
    const int firings = m_periodic.firings;
    Pass(10);
    EXPECT_EQ(m_periodic.firings, firings);
    EXPECT_EQ(m_once.firings, 1);

    m_timer.exit();
    EXPECT_EQ(m_timer.registerTimer(&m_once, nullptr, 1, TIMER_ONE_SHOT), -1);
}

TEST(TimerNotRun, AnExitBeforeRunLeavesRegistrationsOpen) {
    CQivTimer timer;
    timer.init(10);
    timer.exit();
    CTrigger trigger;
    EXPECT_EQ(timer.registerTimer(&trigger, nullptr, 1, TIMER_ONE_SHOT), 0);
}

TEST_F(Timer, AOneShotThatRegistersAgainCanStillBeCancelled) {
    // If the first firing comes on tick t, both registrations fall due on t + 1. The canceller
    // must then find the one-shot that was registered from within its own firing; if it missed,
    // m_once would reach 2 firings.
    m_once.action = [&] {
        // Due on the same tick, the canceller runs first.
        m_timer.registerTimer(&m_periodic, nullptr, 1, TIMER_ONE_SHOT);
        m_timer.registerTimer(&m_once, nullptr, 1, TIMER_ONE_SHOT);
    };
    m_periodic.action = [&] { m_timer.cancelTimer(&m_once); };
    m_timer.registerTimer(&m_once, nullptr, 1, TIMER_ONE_SHOT);
    ASSERT_TRUE(Eventually([&] { return m_periodic.firings > 0; }));
    Pass(10);
    EXPECT_EQ(m_once.firings, 1);
}

TEST_F(Timer, ATriggerThatRegistersCountsFromTheTickItFiresOn) {
    // However long the timer slept before it: the ticks slept through are not counted twice.
    m_once.action = [&] { m_timer.registerTimer(&m_periodic, nullptr, 5, TIMER_ONE_SHOT); };
    m_timer.registerTimer(&m_once, nullptr, 50, TIMER_ONE_SHOT);
    ASSERT_TRUE(Eventually([&] { return m_periodic.firings == 1; }));
    EXPECT_EQ(m_periodic.tick - m_once.tick, 5u);
}

TEST_F(Timer, ATriggerMayDestroyItself) {
    std::atomic<int> destroyed = 0;
    for (const uint32_t type : {TIMER_ONE_SHOT, TIMER_PERIODIC}) {
        auto* trigger = new CTrigger;
        // The cancel comes before the delete so that the timer keeps no pointer to a freed
        // trigger. `trigger` is captured by value, as the loop's variable is gone when this runs.
        trigger->action = [&, trigger] {
            m_timer.cancelTimer(trigger);
            delete trigger;
            ++destroyed;
        };
        m_timer.registerTimer(trigger, nullptr, 1, type);
    }
    Pass(10);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(Timer, ASlowFiringDelaysTheLaterOnes) {
    // A pass takes as long as its triggers: the period counts from the end of a slow firing.
    std::vector<uint64_t> ticks;
    struct CRecorder : ITrigger {
        void onTrigger(void*, uint64_t tick, uint32_t) override {
            if (ticks->empty()) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ticks->push_back(tick);
        }
        std::vector<uint64_t>* ticks;
    } recorder;
    recorder.ticks = &ticks;
    m_timer.registerTimer(&recorder, nullptr, 3, TIMER_PERIODIC);
    Pass(12);
    // The vector has no lock, so the trigger is cancelled before the test reads it. Twelve ticks
    // have room for four firings 3 apart; three are enough.
    m_timer.cancelTimer(&recorder);
    ASSERT_GE(ticks.size(), 3u);
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 3u) << i;
}

TEST(TimerGrid, RegistrationsAtASteadyRateLengthenNoTick) {
    // As connections that each arm a long time-out when they are accepted and cancel it when they go.
    using namespace std::chrono;
    // How long a one-shot of 100 ticks of 10 ms takes, while another trigger is registered anew every `spacing`.
    const auto oneShot = [](std::optional<milliseconds> spacing) {
        CQivTimer timer;
        timer.init(10);
        timer.run();
        CTrigger once, longWait;
        std::promise<void> fired;
        once.action = [&] { fired.set_value(); };
        std::atomic<bool> done = false;
        std::jthread arming([&] {
            if (!spacing) return;
            // Wake-up times advance from a fixed start, so the time spent in the two calls does
            // not stretch the spacing.
            for (auto next = steady_clock::now(); !done; std::this_thread::sleep_until(next += *spacing)) {
                timer.cancelTimer(&longWait);
                timer.registerTimer(&longWait, nullptr, 10000, TIMER_ONE_SHOT);
            }
        });
        const auto start = steady_clock::now();
        timer.registerTimer(&once, nullptr, 100, TIMER_ONE_SHOT);
        EXPECT_EQ(fired.get_future().wait_for(seconds(10)), std::future_status::ready);
        const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start);
        // The thread is joined before the cancel, or it could register `longWait` again, which is
        // destroyed before the timer.
        done = true;
        arming.join();
        timer.cancelTimer(&longWait);
        return elapsed;
    };
    for (const milliseconds spacing : {milliseconds(9), milliseconds(19)}) {
        // Measured beside a timer that nobody wakes, so that a loaded machine's late ticks count on both sides.
        const milliseconds alone = oneShot(std::nullopt), woken = oneShot(spacing);
        // 100 ticks of 10 ms make 1000 ms, and two ticks less are accepted. The upper bound is
        // relative: 1000 ms alone allows less than 1300 ms.
        EXPECT_GE(woken, milliseconds(980)) << spacing.count();
        // Registering every 9 ms once made the second 1.8 times the first.
        EXPECT_LT(woken.count(), alone.count() * 13 / 10) << spacing.count() << " ms apart, alone " << alone.count();
    }
}
