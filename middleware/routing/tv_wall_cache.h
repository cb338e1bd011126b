#pragma once

#include <vector>

#include "platform/text/bytes.h"

inline constexpr size_t CACHE_DATA_MAX_SIZE_FOR_TVWALL = 0x100000;

/// A stream's frames since its last key frame, so that a decoder which joins later has a picture at once.
/// It takes only the memory that it needs, and has no lock of its own.
class CTVWallCache {
public:
    /// Passes over a malformed frame. After one that does not fit, nothing is stored until the next key frame.
    void CacheTVWallData(ByteView frame);
    /// Valid until the next frame is cached.
    ByteView GetTVWallCacheData() const { return m_frames; }

private:
    std::vector<uint8_t> m_frames;
    bool m_bFull = false;
};
