/*
 * Maps a codec number to a libavcodec decoder and its bits per sample, then turns each coded block
 * into 16-bit samples. QO_VOICE_DecReset has to choose the codec before the first block is
 * decoded.
 */
#include "platform/codecs/voice_engine.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/sound/sound.h"

namespace {

// Rows follow the order of VOICE_CODEC, which starts at 1: VOICE_G726_24 is 5, so it takes row 4,
// with 3 bits a sample, and 3 x 8000 is 24 kbit/s.
constexpr struct {
    AVCodecID id;
    int bitsPerSample;
} CODECS[] = {{AV_CODEC_ID_PCM_ALAW, 8},   {AV_CODEC_ID_PCM_MULAW, 8},  {AV_CODEC_ID_ADPCM_IMA_SSI, 4},
              {AV_CODEC_ID_ADPCM_G726, 2}, {AV_CODEC_ID_ADPCM_G726, 3}, {AV_CODEC_ID_ADPCM_G726, 4},
              {AV_CODEC_ID_ADPCM_G726, 5}};

}  // namespace

bool CVoiceDecoder::QO_VOICE_DecReset(int codec) {
    if (codec < VOICE_G711_ALAW || codec > VOICE_G726_40) return false;
    const auto& chosen = CODECS[codec - VOICE_G711_ALAW];
    return m_decoder.Open(chosen.id, [&](AVCodecContext& context) {
        context.sample_rate = CSoundOutput::SAMPLE_RATE;
        context.bits_per_coded_sample = chosen.bitsPerSample;
        av_channel_layout_default(&context.ch_layout, 1);
    });
}

std::vector<int16_t> CVoiceDecoder::QO_VOICE_DecodeFrame(ByteView coded) {
    std::vector<int16_t> samples;
    m_decoder.Send(coded);
    while (const auto frame = m_decoder.Receive()) {
        const auto* first = reinterpret_cast<const int16_t*>(frame->data[0]);
        samples.insert(samples.end(), first, first + frame->nb_samples);
    }
    return samples;
}
