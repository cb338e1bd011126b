#pragma once

// Our voice decoder, in place of the chip vendor's library tesk_voice_engine.

#include "platform/codecs/av_decoder.h"

/// Which standard codec stands behind each number is our own choice. All are 8 kHz, one channel, without headers.
enum VOICE_CODEC {
    VOICE_G711_ALAW = 1,
    VOICE_G711_MULAW,
    VOICE_IMA_ADPCM,  ///< high nibble first; the predictor runs on from frame to frame
    VOICE_G726_16,    ///< kbit/s; codes packed from the most significant bit
    VOICE_G726_24,
    VOICE_G726_32,
    VOICE_G726_40,
};

/// The decoder state of one stream, for one thread at a time.
class CVoiceDecoder {
public:
    /// False for a number that is no VOICE_CODEC.
    bool QO_VOICE_DecReset(int codec);
    std::vector<int16_t> QO_VOICE_DecodeFrame(ByteView coded);

private:
    CAvDecoder m_decoder;
};
