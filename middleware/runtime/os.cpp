/*
 * Provides events, threads, ticks and sleep on top of the standard library. An event is a flag
 * under a mutex with a condition variable, and each thread sets one when its body returns, which
 * gives ULX_ThreadJoin something to wait for with a limit.
 */
#include "middleware/runtime/os.h"

#include <pthread.h>
#include <unistd.h>

#include <utility>

#include "platform/memory/arenas.h"

namespace {

/// A process that loads the middleware before it starts threads of its own gets the bound without asking; the host
/// asks for it itself, since it loads the middleware late.
[[gnu::constructor]] void BoundArenasOnLoad() {
    BoundMallocArenas();
}

}  // namespace

void ULX_SetEvent(ULX_EVENT& event) {
    const std::lock_guard lock(event.mutex);
    event.signalled = true;
    event.changed.notify_one();
}

void ULX_ResetEvent(ULX_EVENT& event) {
    const std::lock_guard lock(event.mutex);
    event.signalled = false;
}

uint32_t ULX_WaitEvent(ULX_EVENT& event, uint32_t timeoutMs) {
    std::unique_lock lock(event.mutex);
    const auto signalled = [&] { return event.signalled; };
    if (timeoutMs == ULX_INFINITE) {
        event.changed.wait(lock, signalled);
    } else if (timeoutMs > 0) {
        event.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
    }
    // Taking the signal clears it, so one ULX_SetEvent releases one waiter, and a second set
    // before the wait adds nothing. A timeout of 0 only tests the flag.
    return std::exchange(event.signalled, false) ? ULX_OK : ULX_ERR_TIMEOUT;
}

uint32_t ULX_CreateThread(ULX_THREAD& thread, const char* name, std::function<void()> body) {
    if (thread.IsStarted()) return ULX_ERR;
    // The end signal of an earlier run would otherwise pass for the end of this one.
    ULX_ResetEvent(thread.m_ended);
    try {
        // The thread keeps a reference to m_ended and the bare name pointer, so both must outlive
        // their use there.
        thread.m_thread = std::thread([&ended = thread.m_ended, name, body = std::move(body)] {
            pthread_setname_np(pthread_self(), name);
            body();
            ULX_SetEvent(ended);
        });
    } catch (const std::bad_alloc&) {
        return ULX_ERR_NO_MEMORY;
    } catch (const std::system_error&) {
        return ULX_ERR;
    }
    return ULX_OK;
}

uint32_t ULX_ThreadJoin(ULX_THREAD& thread, uint32_t limitMs) {
    if (thread.IsStarted() && ULX_WaitEvent(thread.m_ended, limitMs) == ULX_OK) thread.Join();
    return ULX_OK;
}

uint32_t ULX_GetCurrentThread() {
    return static_cast<uint32_t>(gettid());
}

uint32_t ULX_GetTicks() {
    // Wraps after 2^32 ms, about 49.7 days; an unsigned difference stays right across it: from
    // 4294967290 to 4 is 10.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1));
}

void ULX_Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
