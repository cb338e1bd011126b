#include "middleware/media/reverse_audio_ingress.h"

#include "middleware/media/fail.h"
#include "middleware/media/microphone.h"

namespace {

uint32_t NotInitialised(const char* pszOperation) {
    return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_INIT, "ReverseAudioIngress hasn't Inited On %s ReverseAudioIngress.",
                      pszOperation);
}

}  // namespace

CReverseAudioIngress::CReverseAudioIngress() : CIngress(enReverseAudioIngress) {}

CReverseAudioIngress::~CReverseAudioIngress() = default;

uint32_t CReverseAudioIngress::Init(const INIT_PARAM_INFO&) {
    Release();
    if (const uint32_t ulResult = CWaveIn::Init()) {
        m_waveInState = enNoDevice;
        return MEDIA_FAIL(ulResult, "Init WaveIn Error On Init ReverseAudioIngress. ErrorCode is 0x%04X.", ulResult);
    }
    m_pobjWaveIn = std::make_unique<CWaveIn>();
    m_pobjMixerVolume = std::make_unique<CMixerVolume>();
    m_waveInState = enReady;
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::Release() {
    m_pobjWaveIn.reset();
    m_pobjMixerVolume.reset();
    if (m_waveInState == enReady) m_waveInState = enNotReady;
    return RAVO_OK;
}

uint32_t CReverseAudioIngress::StartIngress(const CBusiness&) {
    if (m_waveInState != enReady) return NotInitialised("Start");
    const uint32_t ulResult = m_pobjWaveIn->Open([this](ByteView frame) {
        if (const uint32_t ulError = NotifyMediaData(frame)) {
            LOG_ERROR("CallBack Error On RavoWaveInProc. ErrorCode is 0x%04X.", ulError);
        }
    });
    if (ulResult == RAVO_OK) m_pobjMixerVolume->Open();
    LOG_INFO("Start ReverseAudioIngress End. RetCode is 0x%04X.", ulResult);
    return ulResult;
}

uint32_t CReverseAudioIngress::StopIngress() {
    if (m_waveInState != enReady) return NotInitialised("Stop");
    uint32_t ulResult = m_pobjWaveIn->Close();
    if (const uint32_t ulMixer = m_pobjMixerVolume->Close()) ulResult = ulMixer;
    LOG_INFO("Stop ReverseAudioIngress End. RetCode is 0x%04X.", ulResult);
    return ulResult;
}

uint32_t CReverseAudioIngress::SetVolume(int32_t lVolume) {
    return m_pobjMixerVolume ? m_pobjMixerVolume->SetValue(lVolume) : RAVO_OK;
}

uint32_t CReverseAudioIngress::GetVolume(int32_t& lVolume) const {
    return m_pobjMixerVolume ? m_pobjMixerVolume->GetValue(lVolume) : RAVO_OK;
}

uint32_t CReverseAudioIngress::GetAudioFormat(AUDIO_DATA_FORMAT& format) const {
    if (m_waveInState != enReady) return NotInitialised("GetAudioFormat");
    format = CWaveIn::FORMAT;
    return RAVO_OK;
}
