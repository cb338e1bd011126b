// Talk-back.

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"

uint32_t CControlBus::StartOneAudioCall(CRealVideoBusiness& business) {
    uint32_t result = m_pIStreamMgr->InitAudioCall(business);
    if (result == RAVO_OK) result = m_pIStreamMgr->StartAudioCall(business);
    if (result != RAVO_OK) m_pIStreamMgr->StopAudioCall(business);
    business.m_bIsAudioCalling = result == RAVO_OK;
    return result;
}

uint32_t CControlBus::StopOneAudioCall(CRealVideoBusiness& business) {
    const uint32_t result = m_pIStreamMgr->StopAudioCall(business);
    if (result == RAVO_OK) business.m_bIsAudioCalling = false;
    return result;
}

uint32_t CControlBus::SwitchAllAudioCalls(bool on) {
    m_bIsBroadcasting = on;
    uint32_t outcome = RAVO_OK;
    for (const auto& [id, business] : m_BusinessMap) {
        if (!IsLiveVideo(business->m_lBusinessType)) continue;
        auto& view = static_cast<CRealVideoBusiness&>(*business);
        if (view.m_bIsAudioCalling == on) continue;
        if (const uint32_t result = on ? StartOneAudioCall(view) : StopOneAudioCall(view)) {
            LOG_ERROR("AudioCall Of Camera(%.20s) Failed. ErrorCode is 0x%04X.", view.m_pszCameraID, result);
            outcome = RAVO_ERROR_BROADCAST_INCOMPLETE;
        }
    }
    return outcome;
}

uint32_t CControlBus::StartAudioCall(int32_t lBusinessID, int32_t lFlagBroadCast) {
    const CBusCall call(m_hMutex, __func__);
    if (const uint32_t result = CheckIsLogin()) {
        return call.Error(result, "Has't Logined On StartAudioCall ErrorCode is 0x%04X.", result);
    }
    if (lFlagBroadCast) {
        if (m_bIsBroadcasting)
            return call.Warning(RAVO_ERROR_BROADCASTING, "StartAudioCall End. Already Broadcasting.");
        return call.End(SwitchAllAudioCalls(true));
    }

    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, IsLiveVideo, business, nullptr,
                                             "StartAudioCall End. Business isn't Local RealVideo.")) {
        return result;
    }
    auto& view = static_cast<CRealVideoBusiness&>(*business);
    if (view.m_bIsAudioCalling) {
        return call.Info(RAVO_ERROR_AUDIO_CALL_STATE, "StartAudioCall End. Camera(%.20s) Is AudioOuting. ",
                         view.m_pszCameraID);
    }
    return call.End(StartOneAudioCall(view));
}

uint32_t CControlBus::StopAudioCall(int32_t lBusinessID) {
    const CBusCall call(m_hMutex, __func__);
    if (const uint32_t result = CheckIsLogin()) return call.Error(result, "RAVO Has't Logined on StopAudioCall.");
    if (m_bIsBroadcasting) return call.End(SwitchAllAudioCalls(false));

    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, IsVideo, business, nullptr,
                                             "StopAudioCall End. Business isn't Local RealVideo.")) {
        return result;
    }
    auto* view = dynamic_cast<CRealVideoBusiness*>(business);
    if (!view) return call.End(RAVO_ERROR_BUSINESS_NOT_FOUND);
    if (!view->m_bIsAudioCalling) {
        return call.Info(RAVO_ERROR_AUDIO_CALL_STATE, "StopAudioCall End. Camera(%.20s) Is Not AudioOuting. ",
                         view->m_pszCameraID);
    }
    return call.End(StopOneAudioCall(*view));
}

uint32_t CControlBus::SetVolumeForAudioCall(int32_t lVolume) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsVolume(lVolume)) return call.Error(RAVO_ERROR_PARAM, "lVolume Invalidate On SetVolumeForAudioCall.");
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    return call.End(m_pIStreamMgr->SetVolumeForAudioCall(lVolume));
}

uint32_t CControlBus::GetVolumeForAudioCall(int32_t* plVolume) {
    const CBusCall call(m_hMutex, __func__);
    if (!plVolume) return call.Error(RAVO_ERROR_PARAM, "lVolume Invalidate On GetVolumeForAudioCall.");
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    return call.End(m_pIStreamMgr->GetVolumeForAudioCall(*plVolume));
}
