/*
 * Keeps frames as bytes in one ring between pushing and popping threads, and asks a listener for
 * another sending pace as the ring fills or drains. PushOneFrame and PopOneFrame each move one
 * whole frame under the mutex and then run CheckSendStatus, which compares the fill with the last
 * request that was accepted. The ring marks no frame borders, so a frame's end is known from its
 * own header alone.
 */
#include "middleware/media/playback_cache.h"

#include "middleware/media/fail.h"
#include "middleware/media/frame.h"

namespace {

constexpr std::chrono::milliseconds PUSH_WAIT(100);

// In percent. The gaps between the three bands keep the status from flapping.
constexpr uint32_t FASTER_BELOW = 20;
constexpr uint32_t NORMAL_FROM = 40;
constexpr uint32_t NORMAL_BELOW = 70;
constexpr uint32_t PAUSE_FROM = 90;

}  // namespace

uint32_t CPlaybackCache::Init(uint32_t ulSize) {
    if (m_Cache.Init(ulSize) == ulSize) return RAVO_OK;
    return MEDIA_FAIL(RAVO_ERROR_CACHE_INIT_FAILED, "CPlaybackCache::Init() Fail to init the RingCache.Err:0x%X",
                      RAVO_ERROR_CACHE_INIT_FAILED);
}

uint32_t CPlaybackCache::PushOneFrame(ByteView frame) {
    if (frame.empty()) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CPlaybackCache::PushOneFrame() Parameter is invalid.Err:0x%X",
                          RAVO_ERROR_PARAM);
    }
    std::unique_lock lock(m_mutex);
    // The wait gives up the mutex, so a pop can make room meanwhile. A frame larger than the whole
    // ring fails after the full wait.
    if (!m_roomMade.wait_for(lock, PUSH_WAIT, [&] { return m_Cache.GetEmptySize() >= frame.size(); })) {
        return MEDIA_FAIL(RAVO_ERROR_CACHE_FULL,
                          "CPlaybackCache::PushOneFrame() Fail to write to ring cache.m_Cache.GetCacheSize()=%d,"
                          "m_Cache.GetEmptySize()=%d lFrameLen=%zu m_lSendStatus=%d Err:0x%X",
                          m_Cache.GetCacheSize(), m_Cache.GetEmptySize(), frame.size(), m_lSendStatus,
                          RAVO_ERROR_CACHE_FULL);
    }
    m_Cache.Write(frame);
    CheckSendStatus();
    return RAVO_OK;
}

uint32_t CPlaybackCache::PopOneFrame(std::span<uint8_t> buffer) {
    if (buffer.empty()) return RAVO_ERROR_PARAM;
    const std::lock_guard lock(m_mutex);
    uint8_t header[FRAME_HEADER_SIZE];
    if (m_Cache.Peek(header) < FRAME_HEADER_SIZE) {
        LOG_DEBUG("CPlaybackCache::PopOneFrame() The RingCache is empty.Err:0x%X", RAVO_ERROR_CACHE_EMPTY);
        return RAVO_ERROR_CACHE_EMPTY;
    }

    // Woken pushes still need the mutex, so they check the room after this pop has returned.
    // Notifying here also covers the two exits below that clear the ring.
    m_roomMade.notify_all();
    const uint64_t ullLength = KRO_MEDIA_FRAME_HEADER::Read(header).Length();
    if (ullLength > buffer.size()) {
        // Peek has left the header in the ring; kept there, this frame would fail the next pop in
        // the same way.
        m_Cache.Clear();
        return MEDIA_FAIL(
            RAVO_ERROR_CACHE_BUFFER_TOO_SMALL,
            "CPlaybackCache::PopOneFrame() The buflen less than frame len.lBufLen=%zu, ulDataLen=%lu  Err:0x%X",
            buffer.size(), ullLength, RAVO_ERROR_CACHE_BUFFER_TOO_SMALL);
    }
    if (m_Cache.Read(buffer.first(ullLength)) < ullLength) {
        // What is left no longer begins with a frame.
        m_Cache.Clear();
        return RAVO_ERROR_CACHE_SHORT_READ;
    }
    CheckSendStatus();
    return RAVO_OK;
}

void CPlaybackCache::Clear() {
    const std::lock_guard lock(m_mutex);
    m_Cache.Clear();
    m_roomMade.notify_all();
}

void CPlaybackCache::NotifyReceiveFinish(bool bFinished) {
    const std::lock_guard lock(m_mutex);
    m_bReceiveFinish = bFinished;
}

void CPlaybackCache::ResetSendStatus() {
    const std::lock_guard lock(m_mutex);
    // CheckSendStatus sends no request for enSendUnknown, so whatever band the fill is in next
    // differs from it and is asked for.
    m_lSendStatus = enSendUnknown;
}

// While the ring fills, 15 % gives enSendFaster, 30 % enSendUnknown, 40 % enSendNormal and 90 %
// enSendPause. While it drains, 75 % gives enSendUnknown, so a pause holds until the fill is below
// 70 %.
CPlaybackCache::SEND_STATUS CPlaybackCache::WantedStatus() const {
    const uint32_t ulFill = m_Cache.GetUsagePercent();
    if (ulFill < FASTER_BELOW) return enSendFaster;
    if (ulFill >= NORMAL_FROM && ulFill < NORMAL_BELOW) return enSendNormal;
    return ulFill >= PAUSE_FROM ? enSendPause : enSendUnknown;
}

// The caller holds m_mutex.
void CPlaybackCache::CheckSendStatus() {
    if (m_bReceiveFinish) {
        return LOG_DEBUG("CPlaybackCache::CheckSendStatus() Finish receive data, stop check Send status.");
    }
    const SEND_STATUS wanted = WantedStatus();
    if (wanted == enSendUnknown || wanted == m_lSendStatus) return;
    const uint32_t ulResult = m_listener(wanted);
    if (ulResult == RAVO_OK) {
        LOG_INFO("CPlaybackCache::CheckSendStatus() OK.OldStatus=%d, NewStatus=%d, Err:0x%X", m_lSendStatus, wanted,
                 ulResult);
        m_lSendStatus = wanted;
    } else {
        LOG_ERROR("CPlaybackCache::CheckSendStatus() OldStatus=%d, NewStatus=%d, Err:0x%X", m_lSendStatus, wanted,
                  ulResult);
    }
}
