#pragma once

#include "fuzz/fuzz.h"
#include "middleware/media/frame.h"

namespace fuzz {

/// A frame as the middleware carries it, with zeroes for video and sound.
inline Bytes MediaFrame(uint32_t tick, uint32_t videoSize, uint16_t audioSize, bool key) {
    Bytes frame;
    CByteWriter writer(frame);
    KRO_MEDIA_FRAME_HEADER{.usWidth = 352,
                           .usHeight = 288,
                           .usVideoEncodeFormat = 1,
                           .nVideoSize = videoSize,
                           .nTimeTick = tick,
                           .nAudioSize = audioSize,
                           .ucKeyFrame = uint8_t(key)}
        .Write(writer);
    writer.Zeros(videoSize + audioSize);
    return frame;
}

}  // namespace fuzz
