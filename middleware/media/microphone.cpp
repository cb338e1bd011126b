#include "middleware/media/microphone.h"

#include <utility>

#include "middleware/media/fail.h"
#include "middleware/media/frame.h"

namespace {

constexpr int32_t MAX_VOLUME = 100;

}  // namespace

uint32_t CWaveIn::Init() {
    if (CSoundInput::HasDevice()) return RAVO_OK;
    return MEDIA_FAIL(RAVO_ERROR_WAVEIN_NO_DEVICE, "There's No WaveIn Device On Init WaveIn.");
}

uint32_t CWaveIn::Open(Listener listener) {
    if (IsOpened()) return MEDIA_FAIL(RAVO_ERROR_WAVEIN_ALREADY_OPEN, "WaveIn Has Already Opened On Open WaveIn.");
    auto onBlock = [listener = std::move(listener),
                    frame = std::vector<uint8_t>()](std::span<const int16_t> samples) mutable {
        frame.clear();
        CByteWriter writer(frame);
        KRO_MEDIA_FRAME_HEADER{.nAudioSize = static_cast<uint16_t>(samples.size_bytes())}.Write(writer);
        for (const int16_t sample : samples) writer.U16(static_cast<uint16_t>(sample));
        listener(frame);
    };
    if (m_input.Open(FORMAT.ulSampleRate, BLOCK_BYTES / sizeof(int16_t), std::move(onBlock))) return RAVO_OK;
    return MEDIA_FAIL(RAVO_ERROR_WAVEIN_OPEN_FAILED, "waveInOpen Error On Open WaveIn.");
}

uint32_t CWaveIn::Close() {
    if (!IsOpened()) return MEDIA_FAIL(RAVO_ERROR_WAVEIN_NOT_OPEN, "WaveIn Has't Opened On Close WaveIn.");
    m_input.Close();
    return RAVO_OK;
}

uint32_t CMixerVolume::Open() {
    if (!std::exchange(m_bOpened, true)) return RAVO_OK;
    return MEDIA_FAIL(RAVO_ERROR_MIXER_ALREADY_OPEN, "MixerVolume Has Opened On Open.");
}

uint32_t CMixerVolume::Close() {
    if (std::exchange(m_bOpened, false)) return RAVO_OK;
    return MEDIA_FAIL(RAVO_ERROR_MIXER_NOT_OPEN, "MixerVolume Has't Opened On Close.");
}

uint32_t CMixerVolume::GetValue(int32_t& lValue) const {
    if (!m_bOpened) return MEDIA_FAIL(RAVO_ERROR_MIXER_NOT_OPEN, "MixerVolume Has't Opened On GetValue.");
    lValue = static_cast<int32_t>(VolumeToPercent(CSoundInput::GetVolume()));
    return RAVO_OK;
}

uint32_t CMixerVolume::SetValue(int32_t lValue) {
    if (lValue < 0 || lValue > MAX_VOLUME) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "lValue Invalidate On MixerVolume SetValue.");
    }
    if (!m_bOpened) return MEDIA_FAIL(RAVO_ERROR_MIXER_NOT_OPEN, "MixerVolume Has't Opened On SetValue.");
    CSoundInput::SetVolume(VolumeFromPercent(lValue));
    return RAVO_OK;
}
