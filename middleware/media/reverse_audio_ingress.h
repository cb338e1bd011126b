#pragma once

#include <memory>

#include "middleware/media/ingress.h"
#include "middleware/runtime/os.h"

class CMixerVolume;
class CWaveIn;

/// The microphone, for talk-back: one frame of 16 kHz PCM every 40 ms, reported on the sound system's thread.
class CReverseAudioIngress final : public CIngress, public CUlxObject {
public:
    enum DEVICE_STATE : int32_t { enNotReady, enReady, enNoDevice };

    CReverseAudioIngress();
    ~CReverseAudioIngress() override;

    /// RAVO_ERROR_WAVEIN_NO_DEVICE without a microphone.
    uint32_t Init(const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartIngress(const CBusiness& business) override;
    /// The code of the last close that failed.
    uint32_t StopIngress() override;

    DEVICE_STATE GetWaveInState() const { return m_waveInState; }
    /// From 0 to 100, while started. Without a mixer they do nothing and give 0.
    uint32_t SetVolume(int32_t lVolume);
    uint32_t GetVolume(int32_t& lVolume) const;
    uint32_t GetAudioFormat(AUDIO_DATA_FORMAT& format) const;

    /// Registered with the capture, with the ingress's AsUserData as user data.
    static uint32_t UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);

private:
    static uint32_t CallBackAudioData(const uint8_t* pBuf, uint32_t ulBufLen, void* pUserData);

    DEVICE_STATE m_waveInState = enNotReady;
    DEVICE_STATE m_mixerState = enNotReady;
    std::unique_ptr<CWaveIn> m_pobjWaveIn;
    std::unique_ptr<CMixerVolume> m_pobjMixerVolume;
};
