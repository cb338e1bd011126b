/*
 * Appends whole frames to one buffer, which each key frame empties first.
 */
#include "middleware/routing/tv_wall_cache.h"

#include "middleware/media/frame.h"

void CTVWallCache::CacheTVWallData(ByteView frame) {
    if (frame.size() < FRAME_HEADER_SIZE) return;
    const auto header = KRO_MEDIA_FRAME_HEADER::Read(frame);
    if (header.IsKeyFrame()) {
        m_frames.clear();
        m_bFull = false;
    }
    if (header.Length() != frame.size()) return;
    // Exactly 0x100000 bytes still fit; one more and this frame is left out.
    m_bFull |= m_frames.size() + frame.size() > CACHE_DATA_MAX_SIZE_FOR_TVWALL;
    if (!m_bFull) m_frames.insert(m_frames.end(), frame.begin(), frame.end());
}
