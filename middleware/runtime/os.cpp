#include "middleware/runtime/os.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <utility>

namespace {

/// Streams come and go all day, each with threads of its own. The allocator would give every new thread an arena
/// and keep what those threads freed, so that the process grows by hundreds of megabytes that nobody uses; a few
/// arenas serve them all. This holds for the whole process that loads the middleware.
constexpr int MAX_MALLOC_ARENAS = 2;

[[gnu::constructor]] void BoundMallocArenas() {
    mallopt(M_ARENA_MAX, MAX_MALLOC_ARENAS);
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
    return std::exchange(event.signalled, false) ? ULX_OK : ULX_ERR_TIMEOUT;
}

uint32_t ULX_CreateThread(ULX_THREAD& thread, const char* name, std::function<void()> body) {
    if (thread.IsStarted()) return ULX_ERR;
    ULX_ResetEvent(thread.m_ended);
    try {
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
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1));
}

void ULX_Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
