// The running businesses, and the media channels that the platform opens for them.

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"
#include "platform/text/text.h"

namespace {

/// Whether a report about a platform stream concerns the business.
bool CarriesStream(const CVideoBusiness& business, uint32_t ulStreamID) {
    return UsesPlatformChannel(business.m_lBusinessType) && business.m_ulStreamID == ulStreamID;
}

}  // namespace

uint32_t CControlBus::GetBusinessByID(uint32_t lBusinessID, CVideoBusiness*& pBusiness) {
    const auto entry = m_BusinessMap.find(lBusinessID);
    if (entry == m_BusinessMap.end()) {
        LOG_WARNING("BusinessID(%d) isn't Exist On Get Business.", static_cast<int32_t>(lBusinessID));
        return RAVO_ERROR_BUSINESS_NOT_FOUND;
    }
    pBusiness = entry->second.get();
    return RAVO_OK;
}

uint32_t CControlBus::GetBusinessByStreamID(uint32_t ulStreamID, CVideoBusiness*& pBusiness) {
    for (const auto& [id, business] : m_BusinessMap) {
        if (CarriesStream(*business, ulStreamID)) {
            pBusiness = business.get();
            return RAVO_OK;
        }
    }
    LOG_INFO("GetBusinessByStreamID End. ulStreamID(%d) Not Found.", static_cast<int32_t>(ulStreamID));
    return RAVO_ERROR_STREAM_NOT_FOUND;
}

bool CControlBus::IsCameraPlaying(std::string_view cameraID) const {
    return std::ranges::any_of(m_BusinessMap, [&](const auto& entry) {
        const CVideoBusiness& business = *entry.second;
        return business.m_lBusinessType == BUSINESS_TYPE_REAL_VIDEO && IDText(business.m_pszCameraID) == cameraID;
    });
}

uint32_t CControlBus::FindBusiness(uint32_t lBusinessID, bool (*serves)(uint32_t), CVideoBusiness*& pBusiness,
                                   const char* missing, const char* wrongKind, std::source_location where) {
    if (const uint32_t result = GetBusinessByID(lBusinessID, pBusiness)) {
        if (missing) LOG_FROM(where, LOG_LEVEL_ERROR, missing, result);
        return result;
    }
    if (serves(pBusiness->m_lBusinessType)) return RAVO_OK;
    LOG_FROM(where, LOG_LEVEL_WARNING, "%s", wrongKind);
    return RAVO_ERROR_BUSINESS_TYPE;
}

uint32_t CControlBus::GetBusinessInfoByID(int32_t lBusinessID, char* pBusinessInfo, uint32_t ulMaxLen) {
    if (!pBusinessInfo) {
        LOG_ERROR("pBusinessInfo Invalidate On GetBusinessInfoByID.");
        return RAVO_ERROR_NULL_POINTER;
    }
    if (ulMaxLen < sizeof(BUSINESS_INFO)) {
        LOG_WARNING("ulMaxLen(%d) is Less Than %d", ulMaxLen, static_cast<int>(sizeof(BUSINESS_INFO)));
        return RAVO_ERROR_PARAM;
    }

    // Callbacks ask this on threads that a stop joins under the bus lock. What is read here never changes.
    const std::scoped_lock tables(m_tablesMutex);
    CVideoBusiness* found = nullptr;
    if (const uint32_t result = GetBusinessByID(lBusinessID, found)) {
        LOG_ERROR("Get Business Error On GetBusinessInfoByID. ErrorCode is 0x%04X.", result);
        return result;
    }
    const CVideoBusiness& business = *found;
    const uint32_t type = business.m_lBusinessType;

    auto& info = *reinterpret_cast<BUSINESS_INFO*>(pBusinessInfo);
    SetField(info.szCameraID, business.m_pszCameraID);
    info.lBusinessID = lBusinessID;
    info.lBusinessType = type;
    if (IsVideo(type)) info.lWnd = business.m_lWnd;
    if (NET_PLAYBACK.Has(type)) {
        const auto& playback = static_cast<const CPlayNetRecordBusiness&>(business);
        // The time and its zero; the field's last byte stays the caller's.
        std::ranges::copy(playback.m_pszStartTime, info.szBeginTime);
        std::ranges::copy(playback.m_pszEndTime, info.szEndTime);
    } else if (LOCAL_PLAYBACK.Has(type)) {
        std::ranges::copy(static_cast<const CPlayLocalRecordBusiness&>(business).m_pszLocalFileName,
                          info.szRecordFileName);
    }
    return RAVO_OK;
}

uint32_t CControlBus::SetUpFromCamera(std::string_view cameraID, CVideoBusiness& business) {
    if (const uint32_t result = CheckIsLogin()) return result;
    CAMERA_INFO* camera = nullptr;
    if (m_DeviceList.GetCamera(cameraID, camera)) return RAVO_ERROR_NOT_CAMERA;
    if (const uint32_t result = QueryDeviceParam(*camera)) return result;
    CopyCamera(*camera, business);
    return RAVO_OK;
}

void CControlBus::CopyCamera(const CAMERA_INFO& camera, CVideoBusiness& business) {
    SetField(business.m_pszCameraID, camera.strCameraID);
    m_DeviceList.GetCameraName(camera.strCameraID, {business.m_pszCameraName, RAVO_NAME_LEN});
    business.m_ulEncodeType = camera.fetched.ulEncodeType;
    business.m_ulVideoFormat = camera.fetched.ulVideoFormat;
    std::ranges::copy(m_szSessionID, business.m_pszSessionID);
}

uint32_t CControlBus::InitBusiness(std::unique_ptr<CVideoBusiness> pBusiness,
                                   const std::function<uint32_t(CVideoBusiness&)>& check) {
    uint32_t result = m_pIStreamMgr->InitBusiness(*pBusiness);
    if (result == RAVO_OK && check) result = check(*pBusiness);
    if (result != RAVO_OK) {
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

uint32_t CControlBus::StopSubBusiness(CVideoBusiness& business) {
    if (!IsLiveVideo(business.m_lBusinessType)) {
        LOG_WARNING("BusinessType(0x%02X) UnKnown On Stop SubBusiness.", business.m_lBusinessType);
        return RAVO_ERROR_SUB_BUSINESS_TYPE;
    }
    auto& view = static_cast<CRealVideoBusiness&>(business);
    uint32_t result = RAVO_OK;
    if (view.m_bIsPlayingAudio) {
        result = m_pIStreamMgr->PlayAudio(view, false);
        if (result) LOG_WARNING("Stop Audio Error On Stop SubBusiness. ErrorCode is 0x%04X.", result);
    }
    if (view.m_bIsLocalRecording) StopLocalRecord(view.m_lBusinessID);
    if (view.m_bIsAudioCalling) StopOneAudioCall(view);
    return result;
}

uint32_t CControlBus::StopBusiness(CVideoBusiness& business) {
    // It stays registered for now: closing its channel comes back to us as a stream request.
    m_pIStreamMgr->StopBusiness(business);
    const uint32_t id = business.m_lBusinessID;
    LOG_INFO("CControlBus::StopBusiness, remove map<BusinessID(%d), Business(%p)> ", id, static_cast<void*>(&business));
    const std::scoped_lock tables(m_tablesMutex);
    m_BusinessMap.erase(id);
    return RAVO_OK;
}

uint32_t CControlBus::StopAllBusiness() {
    uint32_t result = RAVO_OK;
    while (!m_BusinessMap.empty()) result = StopBusiness(*m_BusinessMap.begin()->second);
    return result;
}

uint32_t CControlBus::CallBackStreamRequest(const STREAM_REQUEST& request) {
    if (request.lCommand > STREAM_REQUEST_SHARE) {
        LOG_ERROR("Some Param Invalidate On CallBackStreamRequest.");
        return RAVO_ERROR_PARAM;
    }
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = GetBusinessByID(request.lBusinessID, business)) {
        LOG_ERROR("Business object is not esixt On CallBackStreamRequest");
        return result;
    }
    const bool live = UsesLiveChannel(business->m_lBusinessType);
    if (!live && !UsesRecordChannel(business->m_lBusinessType)) {
        LOG_ERROR("Business type is error. ");
        return RAVO_ERROR_PARAM;
    }

    if (request.lCommand == STREAM_REQUEST_SHARE) {
        return RealVideoShareStreamProcess(*business, request.lShareStreamBusinessID);
    }
    return live ? RealVideoStreamProcess(*business, request.lCommand)
                : NetRecordStreamProcess(static_cast<CPlayNetRecordBusiness&>(*business), request.lCommand);
}

uint32_t CControlBus::RealVideoStreamProcess(CVideoBusiness& business, uint32_t command) {
    if (command == STREAM_REQUEST_STOP) {
        const uint32_t result = m_pIQivStack->StopRealVideoChannel(business.m_ulStreamID);
        if (result) LOG_ERROR("RealVideoStreamProcess End.Error From QivStack. ErrorCode is 0x%04X.", result);
        return result;
    }

    REAL_VIDEO_CHANNEL_INFO channel{};
    SetField(channel.szCameraID, business.m_pszCameraID);
    if (const uint32_t result = m_pIQivStack->StartRealVideoChannel(channel)) {
        LOG_ERROR("RealVideoStreamProcess End. Error From QivStack.ErrorCode is 0x%04X.", result);
        return result;
    }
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
    if (const uint32_t result = m_pIQivStack->StartRecordChannel(channel)) {
        LOG_ERROR("NetRecordStreamProcess End. Error From QivStack. ErrorCode is 0x%04X.", result);
        return result;
    }
    business.m_ulStreamID = channel.ulStreamID;
    business.m_ulServerIP = channel.ulServerIP;
    business.m_usServerPort = channel.usServerPort;
    return RAVO_OK;
}

uint32_t CControlBus::RealVideoShareStreamProcess(CVideoBusiness& business, uint32_t ownerID) {
    CVideoBusiness* owner = nullptr;
    if (const uint32_t result = GetBusinessByID(ownerID, owner)) {
        LOG_ERROR("Business object is not esixt On RealVideoShareStreamProcess");
        return result;
    }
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
        CVideoBusiness* first = nullptr;
        if (GetBusinessByStreamID(stream.ulStreamID, first)) {
            result = RAVO_ERROR_BUSINESS_NOT_FOUND;
            continue;
        }
        // Every view that shares the stream has lost it, not only the first.
        for (const auto& [id, business] : m_BusinessMap) {
            if (!CarriesStream(*business, stream.ulStreamID)) continue;
            LOG_INFO("Stream(%u) Of Business(%u) Shut Down By Platform On ProcShutDownStreams.", stream.ulStreamID, id);
            STREAM_STATUS_INFO status{id, STREAM_STATE_BROKEN};
            UNIFY_CALLBACK_PARAM param{NOTIFY_TYPE_STREAM_STATUS, &status, sizeof status};
            result = UnifyCallBack(param);
        }
    }
    return result;
}
