#pragma once

#include <functional>

#include "platform/codecs/voice_engine.h"
#include "plugins/decoders/gorsk/frame.h"

/// Decodes one stream's audio frames, following changes of codec. For one thread.
class CGorskVoice {
public:
    using Output = std::function<void(std::span<const int16_t>)>;

    /// Hands `output` the samples of each voice frame that decodes, up to the first whose length is 0, above 1023 or
    /// past the end of the frame.
    void Decode(const GORSK_FRAME& frame, const Output& output);

private:
    bool Select(uint8_t codec);
    /// Empty if the voice frame is damaged.
    std::vector<int16_t> DecodeAmr(ByteView coded, uint8_t packing);

    uint8_t m_codec = 0;
    CVoiceDecoder m_decoder;
    std::shared_ptr<void> m_amrState;  ///< with an AMR codec, in place of m_decoder
};
