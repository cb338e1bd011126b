#pragma once

#include <condition_variable>
#include <functional>

#include "middleware/runtime/ring_cache.h"
#include "platform/text/bytes.h"

/// The frames between the network and a playback's thread. After every push and pop it looks at how full it is,
/// and asks its owner when the platform should send otherwise. For any number of threads.
class CPlaybackCache {
public:
    enum SEND_STATUS : uint32_t { enSendUnknown, enSendFaster, enSendNormal, enSendPause };

    /// Runs under the cache's lock, so requests come one at a time and in order, and must not call the cache.
    /// Unless it gives 0, the request is repeated at the next push or pop.
    using Listener = std::function<uint32_t(SEND_STATUS)>;

    explicit CPlaybackCache(Listener listener) : m_listener(std::move(listener)) {}

    uint32_t Init(uint32_t ulSize);

    /// Waits up to 100 ms for room; then the frame is lost, with RAVO_ERROR_CACHE_FULL.
    uint32_t PushOneFrame(ByteView frame);
    /// Never waits. A frame that does not fit the buffer empties the cache. Only after 0 is there a frame.
    uint32_t PopOneFrame(std::span<uint8_t> buffer);
    void Clear();

    bool IsEmpty() const { return m_Cache.GetDataSize() == 0; }
    /// What the present fill asks for; enSendUnknown between the bands.
    SEND_STATUS WantedStatus() const;

    /// While set, nothing is asked: the platform has sent everything.
    void NotifyReceiveFinish(bool bFinished);
    /// Makes the next check ask again for what it asked last.
    void ResetSendStatus();

private:
    void CheckSendStatus();

    const Listener m_listener;
    std::mutex m_mutex;
    std::condition_variable m_roomMade;
    CRingCache m_Cache;
    bool m_bReceiveFinish = false;
    SEND_STATUS m_lSendStatus = enSendUnknown;
};
