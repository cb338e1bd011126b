#include "middleware/media/reverse_audio_ingress.h"

#include "middleware/media/fail.h"
#include "middleware/media/microphone.h"

namespace {

/// The buffers of the capture: 160 ms in all.
constexpr uint32_t WAVE_IN_QUEUE_SIZE = 4;

}  // namespace

CReverseAudioIngress::CReverseAudioIngress() : CIngress(enReverseAudioIngress) {}

CReverseAudioIngress::~CReverseAudioIngress() = default;

uint32_t CReverseAudioIngress::Init(const INIT_PARAM_INFO&) {
    LOG_INFO("Init ReverseAudioIngress Start.");
    auto pWaveIn = std::make_unique<CWaveIn>();
    if (const uint32_t ulResult = pWaveIn->Init(WAVE_IN_QUEUE_SIZE)) {
        m_waveInState = ulResult == RAVO_ERROR_WAVEIN_NO_DEVICE ? enNoDevice : enNotReady;
        return MEDIA_FAIL(ulResult, "Init WaveIn Error On Init ReverseAudioIngress. ErrorCode is 0x%04X.", ulResult);
    }
    auto pMixer = std::make_unique<CMixerVolume>();
    pMixer->Init();
    pWaveIn->RegisterCallBack({CALLBACK_TYPE_UNIFY, UnifyCallBack, AsUserData()});
    m_pobjWaveIn = std::move(pWaveIn);
    m_pobjMixerVolume = std::move(pMixer);
    m_waveInState = m_mixerState = enReady;
    LOG_INFO("Init ReverseAudioIngress End.");
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::Release() {
    LOG_INFO("Release ReverseAudioIngress Start.");
    if (m_pobjWaveIn) m_pobjWaveIn->Release();
    m_pobjWaveIn.reset();
    if (m_pobjMixerVolume) m_pobjMixerVolume->Release();
    m_pobjMixerVolume.reset();
    if (m_waveInState == enReady) m_waveInState = enNotReady;
    if (m_mixerState == enReady) m_mixerState = enNotReady;
    LOG_INFO("Release ReverseAudioIngress End. RetCode is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::StartIngress(const CBusiness&) {
    if (m_waveInState != enReady) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_INIT,
                          "ReverseAudioIngress hasn't Inited On Start ReverseAudioIngress.");
    }
    LOG_INFO("Start ReverseAudioIngress Start.");
    if (const uint32_t ulResult = m_pobjWaveIn->Open()) {
        return MEDIA_FAIL(ulResult, "Open WaveIn Error On Start ReverseAudioIngress. ErrorCode is 0x%04X.", ulResult);
    }
    // Talk-back goes on without a volume control.
    if (m_mixerState == enReady) m_pobjMixerVolume->Open();
    LOG_INFO("Start ReverseAudioIngress End. RetCode is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::StopIngress() {
    if (m_waveInState != enReady) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_INIT,
                          "ReverseAudioIngress hasn't Inited On Stop ReverseAudioIngress.");
    }
    LOG_INFO("Stop ReverseAudioIngress Start.");
    uint32_t ulResult = m_pobjWaveIn->Close();
    if (ulResult != RAVO_OK) {
        LOG_ERROR("Close WaveIn Error On Stop ReverseAudioIngress. ErrorCode is 0x%04X.", ulResult);
    }
    if (m_mixerState == enReady) {
        if (const uint32_t ulMixer = m_pobjMixerVolume->Close()) {
            LOG_ERROR("Close MixerVolume Error On Stop ReverseAudioIngress. ErrorCode is 0x%04X.", ulMixer);
            ulResult = ulMixer;
        }
    }
    LOG_INFO("Stop ReverseAudioIngress End. RetCode is 0x%04X.", ulResult);
    return ulResult;
}

uint32_t CReverseAudioIngress::SetVolume(int32_t lVolume) {
    LOG_INFO("ReverseAudioIngress SetVolume Start.");
    if (m_mixerState == enReady) {
        if (const uint32_t ulResult = m_pobjMixerVolume->SetValue(lVolume)) {
            return MEDIA_FAIL(ulResult, "SetValue Error On ReverseAudioIngress SetVolume. ErrorCode is 0x%04X.",
                              ulResult);
        }
    }
    LOG_INFO("ReverseAudioIngress SetVolume End.");
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::GetVolume(int32_t& lVolume) const {
    LOG_INFO("ReverseAudioIngress GetVolume Start.");
    if (m_mixerState == enReady) {
        if (const uint32_t ulResult = m_pobjMixerVolume->GetValue(lVolume)) {
            return MEDIA_FAIL(ulResult, "GetValue Error On ReverseAudioIngress GetVolume. ErrorCode is 0x%04X.",
                              ulResult);
        }
    }
    LOG_INFO("ReverseAudioIngress GetVolume End.");
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::GetAudioFormat(AUDIO_DATA_FORMAT& format) const {
    if (m_waveInState != enReady) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_INIT,
                          "ReverseAudioIngress hasn't Inited On Stop ReverseAudioIngress.");
    }
    return m_pobjWaveIn->GetAudioFormat(format);
}

uint32_t CReverseAudioIngress::UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    if (!pParaInfo || !pUserData || !pParaInfo->pNotifyInfo) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CReverseAudioIngress::UnifyCallBack: pParams is NULL");
    }
    const uint32_t ulType = pParaInfo->ulNotifyType;
    LOG_DEBUG("Enter  CReverseAudioIngress::UnifyCallBack(),NotifyType: 0x%X", ulType);
    if (ulType != NOTIFY_TYPE_MEDIA_DATA) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CReverseAudioIngress::UnifyCallBack:Undefined CallBackType(0x%X)", ulType);
    }
    if (pParaInfo->ulNotifyInfoLen != sizeof(NOTIFY_MEDIA_DATA)) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CReverseAudioIngress::UnifyCallBack:Params Error CallBackLength(0x%X)",
                          pParaInfo->ulNotifyInfoLen);
    }
    // The capture's port in the body is none: the frame goes up under this ingress's.
    const auto& data = *static_cast<const NOTIFY_MEDIA_DATA*>(pParaInfo->pNotifyInfo);
    const uint32_t ulResult = CallBackAudioData(data.pBuf, data.ulBufLen, pUserData);
    LOG_DEBUG("Exit  CReverseAudioIngress::UnifyCallBack(),NotifyType:0x%X Result=%d.", ulType, ulResult);
    return ulResult;
}

uint32_t CReverseAudioIngress::CallBackAudioData(const uint8_t* pBuf, uint32_t ulBufLen, void* pUserData) {
    if (!pBuf || !pUserData) return MEDIA_FAIL(RAVO_ERROR_PARAM, "Some Param Invalidate On CallBackAudioData.");
    LOG_DEBUG("CallBackAudioData Start. ");
    const auto* pSelf = ULX_DYNAMIC_CAST<const CReverseAudioIngress>(pUserData);
    if (!pSelf) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CReverseAudioIngress::AudioDataProc:pIngress is NULL");
    const CReverseAudioIngress& self = *pSelf;
    if (!self.m_callback.IsRegistered()) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "m_pUnifyCallBackFun is NULL On CallBackAudioData.");
    }
    const uint32_t ulResult = self.NotifyMediaData({pBuf, ulBufLen});
    LOG_DEBUG("CallBackAudioData End. RetCode is 0x%04X.", ulResult);
    return ulResult;
}
