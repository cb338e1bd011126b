#pragma once

#include <array>
#include <bitset>
#include <memory>

#include "plugins/decoders/gorsk/amr.h"

using AmrSpeech = std::array<int16_t, AMR_FRAME_SAMPLES>;

/// One coded frame, in no packing.
struct AMR_FRAME {
    /// Types below SID are speech of that mode.
    static constexpr int SID = 8, NO_DATA = 15;

    int type = NO_DATA;
    bool isGood = true;
    std::bitset<244> bits;  ///< most important first

    static int TypeOf(AMR_FORMAT format, uint8_t firstByte);
    /// 0 for a type that does not exist.
    static size_t PackedSize(AMR_FORMAT format, int type);
    /// The frame's type must exist.
    static AMR_FRAME Unpack(AMR_FORMAT format, const uint8_t* packed);
    /// Answers the size. `mode` is the one that the encoder was asked for.
    size_t Pack(AMR_FORMAT format, int mode, uint8_t* packed) const;
    /// The bits of a speech type's spectrum and first subframe, which decide whether a frame after a homing frame
    /// is one too.
    static const std::bitset<244>& FirstPartMask(int type);
};

/// The codec with the homing of TS 26.073, which the library leaves out: a homing frame resets the state.
class CAmrEncoder {
public:
    explicit CAmrEncoder(bool dtx) : m_dtx(dtx) {}
    /// Before first use too. False when memory runs out.
    bool Reset();
    AMR_FRAME Encode(AmrSpeech speech, int mode, bool resetAfterwards);

    static bool IsHoming(const AmrSpeech& speech);

private:
    const bool m_dtx;
    std::shared_ptr<void> m_state;
};

class CAmrDecoder {
public:
    /// Before first use too. False when memory runs out.
    bool Reset();
    AmrSpeech Decode(const AMR_FRAME& frame);
    /// Without regard to homing.
    AmrSpeech Synthesise(const AMR_FRAME& frame);

private:
    std::shared_ptr<void> m_state;
    bool m_lastWasHoming = true;
};
