#pragma once

// A frame, as it travels through the middleware and lies in a record file: a header, the video, the audio.

#include <algorithm>
#include <memory>

#include "platform/text/bytes.h"

inline constexpr size_t FRAME_HEADER_SIZE = 24;

/// The largest frame, with its header, that the routing hub and the egresses pass on.
inline constexpr size_t MAX_FRAME_SIZE = 0x20000;

/// The largest frame that a playback reads.
inline constexpr size_t FRAME_BUF_SIZE = 0x80000;

/// As a key-frame flag: this is no frame, the download is complete.
inline constexpr uint8_t END_OF_DOWNLOAD = 0xFF;

struct KRO_MEDIA_FRAME_HEADER {
    uint16_t usWidth = 0;
    uint16_t usHeight = 0;
    uint16_t usVideoEncodeFormat = 0;
    uint32_t nVideoSize = 0;
    uint32_t nTimeTick = 0;  ///< milliseconds; wraps
    uint16_t nAudioSize = 0;
    uint8_t ucKeyFrame = 0;

    /// From the start of a frame. What a short one lacks reads as 0, so its Length() exceeds its size.
    static KRO_MEDIA_FRAME_HEADER Read(ByteView frame) {
        CByteReader reader(frame);
        return {reader.U16(), reader.U16(), reader.U16(), reader.Skip(6).U32(),
                reader.U32(), reader.U16(), reader.U8()};
    }

    void Write(CByteWriter& writer) const {
        writer.U16(usWidth).U16(usHeight).U16(usVideoEncodeFormat).Zeros(6);
        writer.U32(nVideoSize).U32(nTimeTick).U16(nAudioSize).U8(ucKeyFrame).Zeros(1);
    }

    /// Of the whole frame. The sizes are a peer's, and their sum can exceed 32 bits.
    uint64_t Length() const { return FRAME_HEADER_SIZE + uint64_t{nVideoSize} + nAudioSize; }
    bool IsKeyFrame() const { return ucKeyFrame != 0; }

    bool operator==(const KRO_MEDIA_FRAME_HEADER&) const = default;
};

/// One or more whole frames that any number of threads read and none changes, freed with their last holder: the
/// routing hub copies a frame once, and every egress of its stream queues the same bytes.
class CSharedFrames {
public:
    CSharedFrames() = default;
    /// A copy of them.
    explicit CSharedFrames(ByteView frames) : m_ulSize(frames.size()) {
        if (frames.empty()) return;
        auto pBytes = std::make_shared_for_overwrite<uint8_t[]>(frames.size());
        std::ranges::copy(frames, pBytes.get());
        m_pBytes = std::move(pBytes);
    }

    ByteView View() const { return {m_pBytes.get(), m_ulSize}; }
    size_t size() const { return m_ulSize; }
    bool empty() const { return m_ulSize == 0; }

private:
    std::shared_ptr<const uint8_t[]> m_pBytes;
    size_t m_ulSize = 0;
};

/// The milliseconds from one tick to another, across a wrap too. A tick slightly before `ulFrom` gives 0.
inline uint32_t TicksBetween(uint32_t ulFrom, uint32_t ulTo) {
    return std::max(static_cast<int32_t>(ulTo - ulFrom), 0);
}
