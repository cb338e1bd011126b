#pragma once

// The middleware's threads, events, locks and ticks. Nothing here logs or throws, and any thread may call it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

constexpr uint32_t ULX_OK = 0;
constexpr uint32_t ULX_ERR = 1;
constexpr uint32_t ULX_ERR_NO_MEMORY = 3;
constexpr uint32_t ULX_ERR_SYSTEM = 4;
constexpr uint32_t ULX_ERR_QUEUE_EMPTY = 0x1000;
constexpr uint32_t ULX_ERR_QUEUE_FULL = 0x1001;
constexpr uint32_t ULX_ERR_TIMEOUT = 0x1002;

/// As a time-out in milliseconds: no limit.
constexpr uint32_t ULX_INFINITE = 0xFFFFFFFF;

/// For a component whose callbacks come back into it under its lock. Others use std::mutex.
using ULX_MUTEX = std::recursive_mutex;
using CAutoLock = std::lock_guard<ULX_MUTEX>;

/// An auto-reset event: one set releases one waiter, now or at its next wait.
/// A waiter may destroy the event as soon as its wait has succeeded.
struct ULX_EVENT {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

void ULX_SetEvent(ULX_EVENT& event);
void ULX_ResetEvent(ULX_EVENT& event);
/// ULX_OK or ULX_ERR_TIMEOUT. A time-out of 0 does not wait.
uint32_t ULX_WaitEvent(ULX_EVENT& event, uint32_t timeoutMs);

/// Owns one thread. It is never killed or let go: the owner sets a flag, wakes it and calls Join.
/// Declare it after the members that the thread uses, so that it is the first to be destroyed.
class ULX_THREAD {
public:
    ~ULX_THREAD() { Join(); }

    /// Waits for the thread's end, however long it takes; does nothing if none was started.
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    /// Started and not yet joined. Like Join, for the owner only.
    bool IsStarted() const { return m_thread.joinable(); }

private:
    friend uint32_t ULX_CreateThread(ULX_THREAD&, const char*, std::function<void()>);
    friend uint32_t ULX_ThreadJoin(ULX_THREAD&, uint32_t);

    ULX_EVENT m_ended;
    std::thread m_thread;
};

/// Runs `body` on a new thread. `name` is a literal of at most 15 characters, for debuggers and `top`.
/// ULX_ERR when the system refuses, or when `thread` has not been joined since its last start.
uint32_t ULX_CreateThread(ULX_THREAD& thread, const char* name, std::function<void()> body);

/// Waits for the thread's end for a limited time and answers ULX_OK either way. While `thread.IsStarted()`
/// it still runs, and nothing that it uses may be freed.
uint32_t ULX_ThreadJoin(ULX_THREAD& thread, uint32_t limitMs = 10000);

/// The system's number of the calling thread, as the log shows it.
uint32_t ULX_GetCurrentThread();

/// Milliseconds of the monotonic clock. They wrap, so only differences mean anything.
uint32_t ULX_GetTicks();

/// Nothing can end it early: to wait for something, use an event.
void ULX_Sleep(uint32_t ms);

/// A new object, or null when the allocation or the constructor fails.
template <class T, class... Arguments>
std::unique_ptr<T> ULX_NEW(Arguments&&... arguments) noexcept {
    try {
        return std::make_unique<T>(std::forward<Arguments>(arguments)...);
    } catch (...) {
        return nullptr;
    }
}

/// The root of every object that registers itself as a callback's user pointer.
class CUlxObject {
public:
    virtual ~CUlxObject() = default;

    /// The only form of `this` that ULX_DYNAMIC_CAST understands.
    void* AsUserData() { return this; }
};

/// The object behind a pointer from AsUserData, or null when it is no T.
template <class T>
T* ULX_DYNAMIC_CAST(void* pUserData) {
    return dynamic_cast<T*>(static_cast<CUlxObject*>(pUserData));
}
