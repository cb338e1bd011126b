// The running businesses, and the media channels that the platform opens for them.

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"
#include "platform/text/text.h"

CVideoBusiness* CControlBus::GetBusinessByID(uint32_t lBusinessID) {
    const auto entry = m_BusinessMap.find(lBusinessID);
    if (entry != m_BusinessMap.end()) return entry->second.get();
    LOG_WARNING("BusinessID(%u) isn't Exist On Get Business.", lBusinessID);
    return nullptr;
}

uint32_t CControlBus::FindBusiness(const CBusCall& call, uint32_t lBusinessID, bool (*serves)(uint32_t),
                                   CVideoBusiness*& pBusiness) {
    pBusiness = GetBusinessByID(lBusinessID);
    if (!pBusiness) return call.End(RAVO_ERROR_BUSINESS_NOT_FOUND, "Get Business Error.");
    if (!serves(pBusiness->m_lBusinessType)) return call.Decline(RAVO_ERROR_BUSINESS_TYPE, "Wrong Business Type.");
    return RAVO_OK;
}

uint32_t CControlBus::GetBusinessInfoByID(int32_t lBusinessID, char* pBusinessInfo, uint32_t ulMaxLen) {
    if (!pBusinessInfo) return RAVO_ERROR_NULL_POINTER;
    if (ulMaxLen < sizeof(BUSINESS_INFO)) return RAVO_ERROR_PARAM;

    // Callbacks ask this on threads that a stop joins under the bus lock. What is read here never changes.
    const std::scoped_lock tables(m_tablesMutex);
    const auto entry = m_BusinessMap.find(lBusinessID);
    if (entry == m_BusinessMap.end()) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    const CVideoBusiness& business = *entry->second;
    const uint32_t type = business.m_lBusinessType;

    auto& info = *reinterpret_cast<BUSINESS_INFO*>(pBusinessInfo);
    SetField(info.szCameraID, business.m_pszCameraID);
    info.lBusinessID = lBusinessID;
    info.lBusinessType = type;
    if (IsVideo(type)) info.lWnd = business.m_lWnd;
    if (NET_PLAYBACK.Has(type)) {
        const auto& playback = static_cast<const CPlayNetRecordBusiness&>(business);
        SetField(info.szBeginTime, playback.m_pszStartTime);
        SetField(info.szEndTime, playback.m_pszEndTime);
    } else if (LOCAL_PLAYBACK.Has(type)) {
        std::ranges::copy(static_cast<const CPlayLocalRecordBusiness&>(business).m_pszLocalFileName,
                          info.szRecordFileName);
    }
    return RAVO_OK;
}

uint32_t CControlBus::DescribeCamera(const CBusCall& call, std::string_view cameraID, CVideoBusiness& business) {
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    CAMERA_INFO* camera = m_DeviceList.GetCamera(cameraID);
    if (!camera) return call.NoCamera();
    if (UsesLiveChannel(business.m_lBusinessType) && !camera->IsOnline()) {
        return call.Decline(RAVO_ERROR_CAMERA_OFFLINE, "Camera is OffLine.");
    }
    if (const uint32_t result = QueryDeviceParam(*camera)) return call.End(result, "Query Device Param Error.");

    SetField(business.m_pszCameraID, cameraID);
    SetField(business.m_pszCameraName, camera->strName);
    business.m_ulEncodeType = camera->fetched.ulEncodeType;
    business.m_ulVideoFormat = camera->fetched.ulVideoFormat;
    std::ranges::copy(m_szSessionID, business.m_pszSessionID);
    return RAVO_OK;
}

uint32_t CControlBus::InitBusiness(std::unique_ptr<CVideoBusiness> pBusiness) {
    if (const uint32_t result = m_pIStreamMgr->InitBusiness(*pBusiness)) {
        m_pIStreamMgr->StopBusiness(*pBusiness);
        return result;
    }
    const std::scoped_lock tables(m_tablesMutex);
    const uint32_t id = pBusiness->m_lBusinessID;
    m_BusinessMap[id] = std::move(pBusiness);
    return RAVO_OK;
}

uint32_t CControlBus::StartBusiness(CVideoBusiness& business) {
    const uint32_t result = m_pIStreamMgr->StartBusiness(business);
    if (result != RAVO_OK) StopBusiness(business);
    return result;
}

void CControlBus::StopBusiness(CVideoBusiness& business) {
    // It stays registered for now: closing its channel comes back to us as a stream request.
    m_pIStreamMgr->StopBusiness(business);
    const uint32_t id = business.m_lBusinessID;
    LOG_INFO("CControlBus::StopBusiness, remove BusinessID(%u)", id);
    const std::scoped_lock tables(m_tablesMutex);
    m_BusinessMap.erase(id);
}

void CControlBus::StopAllBusiness() {
    while (!m_BusinessMap.empty()) StopBusiness(*m_BusinessMap.begin()->second);
}

uint32_t CControlBus::CallBackStreamRequest(const STREAM_REQUEST& request) {
    if (request.lCommand > STREAM_REQUEST_SHARE) return RAVO_ERROR_PARAM;
    CVideoBusiness* business = GetBusinessByID(request.lBusinessID);
    if (!business) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    const bool live = UsesLiveChannel(business->m_lBusinessType);
    if (!live && !UsesRecordChannel(business->m_lBusinessType)) return RAVO_ERROR_PARAM;

    if (request.lCommand == STREAM_REQUEST_SHARE) {
        return RealVideoShareStreamProcess(*business, request.lShareStreamBusinessID);
    }
    return live ? RealVideoStreamProcess(*business, request.lCommand)
                : NetRecordStreamProcess(static_cast<CPlayNetRecordBusiness&>(*business), request.lCommand);
}

uint32_t CControlBus::RealVideoStreamProcess(CVideoBusiness& business, uint32_t command) {
    if (command == STREAM_REQUEST_STOP) return m_pIQivStack->StopRealVideoChannel(business.m_ulStreamID);

    REAL_VIDEO_CHANNEL_INFO channel{};
    SetField(channel.szCameraID, business.m_pszCameraID);
    if (const uint32_t result = m_pIQivStack->StartRealVideoChannel(channel)) return result;
    business.m_ulStreamID = channel.ulStreamID;
    business.m_ulServerIP = channel.ulServerIP;
    business.m_usServerPort = channel.usServerPort;
    business.m_bUseVTDU = channel.bIsUseVTDU;
    return RAVO_OK;
}

uint32_t CControlBus::NetRecordStreamProcess(CPlayNetRecordBusiness& business, uint32_t command) {
    if (command == STREAM_REQUEST_STOP) {
        return m_pIQivStack->PlayRecordCtrl(business.m_ulStreamID, {RAVO_PLAYBACK_OPERCODE_STOP, 0});
    }

    RECORD_CHANNEL_INFO channel{.ulFileType = business.m_lVideoSource};
    SetField(channel.szDeviceID, business.m_pszCameraID);
    SetField(channel.szStartTime, business.m_pszStartTime);
    SetField(channel.szEndTime, business.m_pszEndTime);
    if (const uint32_t result = m_pIQivStack->StartRecordChannel(channel)) return result;
    business.m_ulStreamID = channel.ulStreamID;
    business.m_ulServerIP = channel.ulServerIP;
    business.m_usServerPort = channel.usServerPort;
    return RAVO_OK;
}

uint32_t CControlBus::RealVideoShareStreamProcess(CVideoBusiness& business, uint32_t ownerID) {
    const CVideoBusiness* owner = GetBusinessByID(ownerID);
    if (!owner) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    business.m_ulStreamID = owner->m_ulStreamID;
    business.m_ulServerIP = owner->m_ulServerIP;
    business.m_usServerPort = owner->m_usServerPort;
    business.m_bUseVTDU = owner->m_bUseVTDU;
    return RAVO_OK;
}

uint32_t CControlBus::ProcShutDownStreams(const STREAM_ID_LIST& streams) {
    // The businesses are the page's to stop.
    uint32_t result = RAVO_OK;
    for (const STREAM_ID stream : Entries(streams)) {
        result = RAVO_ERROR_BUSINESS_NOT_FOUND;
        for (const auto& [id, business] : m_BusinessMap) {
            if (IsLocalPlayback(business->m_lBusinessType) || business->m_ulStreamID != stream.ulStreamID) continue;
            STREAM_STATUS_INFO status{id, STREAM_STATE_BROKEN};
            UNIFY_CALLBACK_PARAM param{NOTIFY_TYPE_STREAM_STATUS, &status, sizeof status};
            result = UnifyCallBack(param);
        }
    }
    return result;
}
