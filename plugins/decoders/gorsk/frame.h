#pragma once

#include <chrono>
#include <optional>

#include "platform/text/bytes.h"

enum GORSK_FRAME_TYPE : uint8_t { GORSK_I_FRAME = 1, GORSK_P_FRAME, GORSK_AUDIO_FRAME };

/// What Gorsk uses of the 32 bytes in front of a frame's data.
struct GORSK_FRAME_HEADER {
    uint32_t sequence = 0;  ///< one counter for video and audio
    uint8_t amrPacking = 0;
    uint8_t type = 0;
    uint8_t frameRate = 0;
    uint8_t audioCodec = 0;
    uint32_t stampMs = 0;
};

struct GORSK_FRAME {
    GORSK_FRAME_HEADER header;
    std::vector<uint8_t> data;

    /// Nothing for a payload that is too large, or shorter than it says.
    static std::optional<GORSK_FRAME> Parse(ByteView payload);
};

/// Keeps P-frames from the decoder when the frames that they build on are missing.
class CSequenceCheck {
public:
    bool Admits(const GORSK_FRAME_HEADER& header);
    /// A video frame was lost after its admission.
    void Break() { m_awaitsIFrame = true; }

private:
    uint32_t m_lastAccepted = 0;
    bool m_awaitsIFrame = true;
};

/// From this many queued frames on, pictures are shown as fast as they decode: playback at 2x and 4x.
constexpr size_t UNPACED_QUEUE_SIZE = 150;

/// The time between pictures. Playing slower than the stream until two seconds are queued builds the reserve that
/// hides the network's jitter; from four seconds on it catches up.
std::chrono::milliseconds PictureInterval(uint32_t frameRate, size_t queued);
