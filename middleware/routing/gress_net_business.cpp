// The business operations of the routing hub, and the map of businesses to their ports.

#include "middleware/media/net_playback_ingress.h"
#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

bool CGressNet::IsBusinessExist(uint32_t ulBusinessID) const {
    const std::scoped_lock map(m_BusinessMapLocker);
    return m_BusinessGressMap.contains(ulBusinessID);
}

bool CGressNet::IsBusinessStarted(uint32_t ulBusinessID) const {
    const std::scoped_lock map(m_BusinessMapLocker);
    const auto found = m_BusinessGressMap.find(ulBusinessID);
    return found != m_BusinessGressMap.end() && found->second.bStarted;
}

CGressNet::BusinessItem* CGressNet::FindBusinessItem(uint32_t ulInnerID) {
    const std::scoped_lock map(m_BusinessMapLocker);
    const auto found = m_BusinessGressMap.find(ulInnerID);
    return found == m_BusinessGressMap.end() ? nullptr : &found->second;
}

uint32_t CGressNet::Logged(const char* pszOperation, const CBusiness& business, const std::function<uint32_t()>& body,
                           bool bOwnSuccessLine, std::source_location where) {
    LOG_FROM(where, LOG_LEVEL_INFO, "Enter CGressNet::%s ulBusinessID %#x, ulBusinessType %#x", pszOperation,
             business.m_lBusinessID, business.m_lBusinessType);
    const uint32_t lRet = body();
    if (lRet != RAVO_OK || !bOwnSuccessLine) {
        LOG_FROM(where, lRet == RAVO_OK ? LOG_LEVEL_INFO : LOG_LEVEL_ERROR,
                 "Leave CGressNet::%s ulBusinessID %#x, lRet %#x", pszOperation, business.m_lBusinessID, lRet);
    }
    return lRet;
}

uint32_t CGressNet::InitBusiness(const CBusiness& business) {
    return Logged(
        __func__, business, [&] { return InitBusinessItem(business); }, true);
}

uint32_t CGressNet::InitBusinessItem(const CBusiness& business) {
    CStreamInfo info;
    if (const uint32_t result = ConvertBusiness2StreamInfo(business, info)) {
        LOG_ERROR("CGressNet::InitBusiness call ConvertBusiness2StreamInfo failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    uint32_t ulInnerID = 0;
    if (const uint32_t result = GetInnerBusinessID(business, ulInnerID)) return result;

    BusinessItem item{.ulBusinessType = business.m_lBusinessType};
    if (const uint32_t result = GetIngress(info, item.ulIngressPortID, ulInnerID)) return result;
    if (const uint32_t result = GetEgress(info, business, item.ulEgressPortID, ulInnerID)) {
        ReleaseIngress(item, ulInnerID);
        return result;
    }
    // A download comes faster than the dispatch path may carry it, and must lose nothing.
    CIngress* const pIngress = m_CIngressInfoItemArray.At(item.ulIngressPortID)->GetGress();
    if (business.m_lBusinessType == BUSINESS_TYPE_DOWNLOAD_RECORD) {
        static_cast<CNetPlaybackIngress&>(*pIngress).SetDownloadEgress(
            m_CEgressInfoItemArray.At(item.ulEgressPortID)->GetGress());
    }
    if (const uint32_t result = InsertBusinessGressItem(ulInnerID, item)) {
        LOG_ERROR("CGressNet::InitBusiness call InsertBusinessGressItem failed!");
        ReleaseIngress(item, ulInnerID);
        ReleaseEgress(item.ulEgressPortID);
        return result;
    }
    LOG_INFO("Leave CGressNet::InitBusiness ulBusinessID %#x, ulIngressPortID %u, ulEgressPortID %u, lRet %#x",
             ulInnerID, item.ulIngressPortID, item.ulEgressPortID, RAVO_OK);
    return RAVO_OK;
}

uint32_t CGressNet::StartBusiness(const CBusiness& business) {
    return Logged(__func__, business, [&] { return StartBusinessItem(business); });
}

uint32_t CGressNet::StartBusinessItem(const CBusiness& business) {
    uint32_t ulInnerID = 0;
    if (const uint32_t result = GetInnerBusinessID(business, ulInnerID)) return result;
    BusinessItem* const pItem = FindBusinessItem(ulInnerID);
    if (!pItem) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    if (pItem->bStarted) return RAVO_OK;

    // The egress listens before the ingress starts, so that it misses not even the first frame.
    if (const uint32_t result = StartEgress(pItem->ulEgressPortID, business)) return result;
    if (const uint32_t result = InsertDispatchIngressArray(pItem->ulIngressPortID, pItem->ulEgressPortID)) {
        return result;
    }
    if (const uint32_t result = StartIngress(*pItem, business)) return result;
    pItem->bStarted = true;
    return RAVO_OK;
}

uint32_t CGressNet::StopBusiness(const CBusiness& business) {
    return Logged(__func__, business, [&] {
        uint32_t ulInnerID = 0;
        if (const uint32_t result = GetInnerBusinessID(business, ulInnerID)) return result;
        if (business.m_lBusinessType == BUSINESS_TYPE_REAL_VIDEO &&
            dynamic_cast<const CRealVideoBusiness*>(&business)) {
            LOG_INFO("in CGressNet::StopBusiness RealVideo business, delete audio and local record first.");
        }
        return StopBusinessByBusinessID(ulInnerID);
    });
}

uint32_t CGressNet::StopBusinessByBusinessID(uint32_t ulInnerID) {
    // What uses a business's stream goes first, whatever the record's flags say, or it would hold the stream on.
    if (!(ulInnerID & (INNER_ID_AUDIO_CALL | INNER_ID_LOCAL_RECORD))) {
        if (IsBusinessExist(ulInnerID | INNER_ID_AUDIO_CALL)) StopBusinessByBusinessID(ulInnerID | INNER_ID_AUDIO_CALL);
        if (IsBusinessExist(ulInnerID | INNER_ID_LOCAL_RECORD)) {
            StopBusinessByBusinessID(ulInnerID | INNER_ID_LOCAL_RECORD);
        }
    }
    const BusinessItem* const pItem = FindBusinessItem(ulInnerID);
    if (!pItem) {
        LOG_ERROR("CGressNet::StopBusinessByBusinessID call FindBusinessGressPort failed! ErrorCode is 0x%04X",
                  RAVO_ERROR_BUSINESS_NOT_FOUND);
        return RAVO_ERROR_BUSINESS_NOT_FOUND;
    }
    const BusinessItem item = *pItem;
    // The ingress goes first: that of a download writes to the egress itself. Its last holder takes its dispatch
    // list with it, and the egress is then in none.
    ReleaseIngress(item, ulInnerID);
    if (m_CIngressInfoItemArray.At(item.ulIngressPortID)) {
        if (const uint32_t result = DeleteDispatchIngressArray(item.ulIngressPortID, item.ulEgressPortID)) {
            LOG_WARNING(
                "CGressNet::StopBusinessByBusinessID call DeleteDispatchIngressArray failed! ErrorCode is 0x%04X",
                result);
        }
    } else {
        // Its list went with it, the egress's entry too: the table is written as after any removal.
        PrintDispatchIngressArray("after DeleteDispatchIngressArray");
    }
    DeleteBusinessGressItem(ulInnerID);
    return ReleaseEgress(item.ulEgressPortID);
}

void CGressNet::StopAllBusiness() {
    const auto isDerived = [](uint32_t ulInnerID) {
        return (ulInnerID & INNER_ID_AUDIO_CALL) == INNER_ID_AUDIO_CALL ||
               (ulInnerID & INNER_ID_LOCAL_RECORD) == INNER_ID_LOCAL_RECORD;
    };
    for (const bool bDerived : {true, false}) {
        for (auto next = m_BusinessGressMap.begin(); next != m_BusinessGressMap.end();) {
            const uint32_t ulInnerID = (next++)->first;
            if (isDerived(ulInnerID) == bDerived) StopBusinessByBusinessID(ulInnerID);
        }
    }
}

uint32_t CGressNet::ControlBusiness(uint32_t ulControlCode, const CBusiness& business, const void* pInParam,
                                    const void* pInParam2, void* pOutParam) {
    return Logged(__func__, business,
                  [&] { return ControlBusinessItems(ulControlCode, business, pInParam, pInParam2, pOutParam); });
}

uint32_t CGressNet::ControlBusinessItems(uint32_t ulControlCode, const CBusiness& business, const void* pInParam,
                                         const void* pInParam2, void* pOutParam) {
    uint32_t ulInnerID = 0, ulIngressPortID = 0, ulEgressPortID = 0;
    if (const uint32_t result = GetInnerBusinessID(business, ulInnerID)) return result;
    if (const uint32_t result = FindBusinessGressPort(ulInnerID, ulIngressPortID, ulEgressPortID)) return result;
    IGressInfoItem* const pIngressItem = m_CIngressInfoItemArray.At(ulIngressPortID);
    IGressInfoItem* const pEgressItem = m_CEgressInfoItemArray.At(ulEgressPortID);
    if (!pIngressItem) {
        LOG_ERROR("in CGressNet::ControlBusiness pIngressItem = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    if (!pEgressItem) {
        LOG_ERROR("in CGressNet::ControlBusiness pEgressItem = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    if (const uint32_t result = pIngressItem->ControlGress(ulControlCode, pInParam, pInParam2, pOutParam)) {
        LOG_ERROR("in CGressNet::ControlBusiness call pIngressItem->ControlGress failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    if (const uint32_t result = pEgressItem->ControlGress(ulControlCode, pInParam, pInParam2, pOutParam)) {
        LOG_ERROR("in CGressNet::ControlBusiness call pEgressItem->ControlGress failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    return RAVO_OK;
}

uint32_t CGressNet::PlayAudio(const CBusiness& business, uint32_t bStart) {
    return ControlBusiness(enPlayAudio, business, &bStart, nullptr, nullptr);
}

uint32_t CGressNet::SetVolume(const CBusiness& business, uint32_t ulVolume) {
    return ControlBusiness(enSetVolume, business, &ulVolume, nullptr, nullptr);
}

uint32_t CGressNet::CaptureImage(const CBusiness& business, const char* pszImagePath) {
    return ControlBusiness(enCaptureImage, business, pszImagePath, nullptr, nullptr);
}

uint32_t CGressNet::PlayRecordControl(const CBusiness& business, const RAVO_PLAYBACK_COMMAND& command) {
    return ControlBusiness(enPlayRecordControl, business, &command, nullptr, nullptr);
}

uint32_t CGressNet::ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo) {
    return ControlBusiness(enParseRecordFile, business, &business, nullptr, &fileInfo);
}

uint32_t CGressNet::HandleMediaProgressReport(const CBusiness& business, const MEDIA_PROGRESS_INFO& progress) {
    return ControlBusiness(enHandleMediaProgressReport, business, &business, &progress, nullptr);
}

template <class Record>
uint32_t CGressNet::PerformAs(const char* pszOperation, const CBusiness& business, uint32_t ulType,
                              uint32_t (CGressNet::*operation)(const CBusiness&)) {
    const auto* const pRecord = dynamic_cast<const Record*>(&business);
    if (!pRecord) {
        LOG_ERROR("CGressNet::%s %s = NULL!", pszOperation,
                  std::is_same_v<Record, CRealVideoBusiness> ? "pRealVideoBusiness" : "pVideoBusiness");
        return RAVO_ERROR_NULL_POINTER;
    }
    Record copy = *pRecord;
    copy.m_lBusinessType = ulType;
    return (this->*operation)(copy);
}

uint32_t CGressNet::InitAudioCall(const CBusiness& business) {
    return PerformAs<CRealVideoBusiness>(__func__, business, BUSINESS_TYPE_REVERSE_AUDIO_CALL,
                                         &CGressNet::InitBusiness);
}

uint32_t CGressNet::StartAudioCall(const CBusiness& business) {
    return PerformAs<CRealVideoBusiness>(__func__, business, BUSINESS_TYPE_REVERSE_AUDIO_CALL,
                                         &CGressNet::StartBusiness);
}

uint32_t CGressNet::StopAudioCall(const CBusiness& business) {
    return PerformAs<CRealVideoBusiness>(__func__, business, BUSINESS_TYPE_REVERSE_AUDIO_CALL,
                                         &CGressNet::StopBusiness);
}

uint32_t CGressNet::InitLocalRecord(const CBusiness& business) {
    return PerformAs<CVideoBusiness>(__func__, business, BUSINESS_TYPE_LOCAL_RECORD, &CGressNet::InitBusiness);
}

uint32_t CGressNet::StartLocalRecord(const CBusiness& business) {
    return PerformAs<CVideoBusiness>(__func__, business, BUSINESS_TYPE_LOCAL_RECORD, &CGressNet::StartBusiness);
}

uint32_t CGressNet::StopLocalRecord(const CBusiness& business) {
    return PerformAs<CVideoBusiness>(__func__, business, BUSINESS_TYPE_LOCAL_RECORD, &CGressNet::StopBusiness);
}

uint32_t CGressNet::ControlAudioCall(uint32_t ulControlCode, const char* pszNoAudioCall, const void* pInParam,
                                     void* pOutParam, std::source_location where) {
    CBusiness talkBack;
    talkBack.m_lBusinessType = BUSINESS_TYPE_REVERSE_AUDIO_CALL;
    if (const uint32_t result = FindAReverseAudioBusinessID(talkBack.m_lBusinessID)) {
        LOG_FROM(where, LOG_LEVEL_ERROR, pszNoAudioCall, result);
        return result;
    }
    return ControlBusiness(ulControlCode, talkBack, pInParam, nullptr, pOutParam);
}

uint32_t CGressNet::SetVolumeForAudioCall(int32_t lVolume) {
    return ControlAudioCall(enSetVolumeForAudioCall,
                            "Leave CGressNet::SetVolumeForAudioCall call FindAReverseAudioBusinessID failed! ErrorCode "
                            "is 0x%04X.",
                            &lVolume, nullptr);
}

uint32_t CGressNet::GetVolumeForAudioCall(int32_t& lVolume) {
    return ControlAudioCall(enGetVolumeForAudioCall,
                            "Leave CGressNet::GetVolumeForAudioCall call FindAReverseAudioBusinessID failed! ErrorCode "
                            "is 0x%04X.",
                            nullptr, &lVolume);
}

uint32_t CGressNet::InsertBusinessGressItem(uint32_t ulInnerID, const BusinessItem& item) {
    {
        const std::scoped_lock map(m_BusinessMapLocker);
        if (!m_BusinessGressMap.emplace(ulInnerID, item).second) {
            LOG_ERROR("in CGressNet::InsertBusinessGressItem ulBusinessID %#x has duplicate value!", ulInnerID);
            return RAVO_ERROR_GRESSNET_DUPLICATE_BUSINESS;
        }
    }
    PrintBusinessGressMap("after InsertBusinessGressItem");
    return RAVO_OK;
}

uint32_t CGressNet::FindBusinessGressPort(uint32_t ulInnerID, uint32_t& ulIngressPortID,
                                          uint32_t& ulEgressPortID) const {
    const std::scoped_lock map(m_BusinessMapLocker);
    const auto found = m_BusinessGressMap.find(ulInnerID);
    if (found == m_BusinessGressMap.end()) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    ulIngressPortID = found->second.ulIngressPortID;
    ulEgressPortID = found->second.ulEgressPortID;
    return RAVO_OK;
}

uint32_t CGressNet::FindBusinessIDByGressPortID(uint32_t ulPort, uint32_t ulGressBaseType,
                                                std::vector<uint32_t>& ids) const {
    const std::scoped_lock map(m_BusinessMapLocker);
    for (const auto& [ulInnerID, item] : m_BusinessGressMap) {
        if ((ulGressBaseType == enIngressBaseType && item.ulIngressPortID == ulPort) ||
            (ulGressBaseType == enEgressBaseType && item.ulEgressPortID == ulPort)) {
            ids.push_back(ulInnerID);
        }
    }
    return ids.empty() ? RAVO_ERROR_GRESSNET_NO_BUSINESS : RAVO_OK;
}

uint32_t CGressNet::FindAReverseAudioBusinessID(uint32_t& ulBusinessID) const {
    const std::scoped_lock map(m_BusinessMapLocker);
    for (const auto& [ulInnerID, item] : m_BusinessGressMap) {
        if ((ulInnerID & INNER_ID_AUDIO_CALL) == INNER_ID_AUDIO_CALL) {
            ulBusinessID = ulInnerID & ~INNER_ID_AUDIO_CALL;
            return RAVO_OK;
        }
    }
    return RAVO_ERROR_BUSINESS_NOT_FOUND;
}

uint32_t CGressNet::DeleteBusinessGressItem(uint32_t ulInnerID) {
    {
        const std::scoped_lock map(m_BusinessMapLocker);
        if (m_BusinessGressMap.erase(ulInnerID) == 0) {
            LOG_ERROR("in CGressNet::DeleteBusinessGressItem not find ulBusinessID %#x", ulInnerID);
            return RAVO_ERROR_BUSINESS_NOT_FOUND;
        }
    }
    PrintBusinessGressMap("after DeleteBusinessGressItem");
    return RAVO_OK;
}

void CGressNet::PrintBusinessGressMap(const char* pszCaption) const {
    if (!CLogCall::IsWanted(LOG_LEVEL_INFO)) return;
    LOG_INFO("Enter CGressNet::PrintBusinessGressMap dump m_BusinessGressMap content %s", pszCaption);
    const std::scoped_lock map(m_BusinessMapLocker);
    for (const auto& [ulInnerID, item] : m_BusinessGressMap) {
        LOG_INFO("             BusinessID 0x%08x:        IngressPortID %3u  --->>>  EgressPortID %3u   ", ulInnerID,
                 item.ulIngressPortID, item.ulEgressPortID);
    }
}
