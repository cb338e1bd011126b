#pragma once

#include <deque>

#include "middleware/runtime/os.h"

/// The base of queued event records; the consuming thread switches on the type.
struct CRavoEvent {
    virtual ~CRavoEvent() = default;

    uint32_t m_ulEventType = 0;
};

/// The waiting machinery of a queue: the lock that guards it, and the two conditions that its ends wait for.
class CSynchronized {
protected:
    /// A time-out of 0 means no limit.
    static void Wait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs,
                     auto ready) {
        if (timeoutMs == 0) {
            condition.wait(lock, ready);
        } else {
            condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty, m_notFull;
};

/// A bounded first-in-first-out queue between any number of threads. It owns what it holds:
/// T is a value or a unique_ptr. In its waits a time-out of 0 means no limit.
template <class T>
class CSyncQueue : private CSynchronized {
public:
    explicit CSyncQueue(size_t limit) : m_limit(limit) {}

    /// A full queue gives ULX_ERR_QUEUE_FULL, or with `wait` ULX_ERR_SYSTEM once the time has run out;
    /// so does a closed one, at once. An item that is refused stays with the caller.
    uint32_t pushBackEv(T&& item, uint32_t timeoutMs = 0, bool wait = false) {
        std::unique_lock lock(m_mutex);
        if (wait) Wait(m_notFull, lock, timeoutMs, [&] { return m_closed || m_items.size() < m_limit; });
        if (m_closed) return ULX_ERR_SYSTEM;
        if (m_items.size() >= m_limit) return wait ? ULX_ERR_SYSTEM : ULX_ERR_QUEUE_FULL;
        m_items.push_back(std::move(item));
        m_notEmpty.notify_one();
        return ULX_OK;
    }

    /// An empty queue gives ULX_ERR_QUEUE_EMPTY, or with `wait` ULX_ERR_TIMEOUT once the time has run out.
    /// A closed one gives ULX_ERR_SYSTEM at once.
    uint32_t popFrontEv(T& item, uint32_t timeoutMs = 0, bool wait = true) {
        std::unique_lock lock(m_mutex);
        if (wait) Wait(m_notEmpty, lock, timeoutMs, [&] { return m_closed || !m_items.empty(); });
        if (m_closed) return ULX_ERR_SYSTEM;
        if (m_items.empty()) return wait ? ULX_ERR_TIMEOUT : ULX_ERR_QUEUE_EMPTY;
        T oldest = std::move(m_items.front());
        m_items.pop_front();
        m_notFull.notify_one();
        lock.unlock();
        item = std::move(oldest);  // may destroy the caller's previous item, which is not for under our lock
        return ULX_OK;
    }

    /// Drops what is queued, wakes every waiter and refuses all until `open`: the way to stop a consumer.
    void close() {
        std::deque<T> dropped;
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_items);
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

    /// Undoes `close`. A new queue is open.
    void open() {
        const std::lock_guard lock(m_mutex);
        m_closed = false;
    }

    size_t size() const {
        const std::lock_guard lock(m_mutex);
        return m_items.size();
    }

private:
    const size_t m_limit;
    std::deque<T> m_items;
    bool m_closed = false;
};
