// The business operations of the routing hub.

#include "middleware/media/local_playback_ingress.h"
#include "middleware/media/net_playback_ingress.h"
#include "middleware/media/reverse_audio_ingress.h"
#include "middleware/media/soft_decoder_egress.h"
#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

uint32_t CGressNet::GetInnerBusinessID(const CBusiness& business, uint32_t& ulInnerID) const {
    ulInnerID = business.m_lBusinessID;
    if (business.m_lBusinessType == BUSINESS_TYPE_LOCAL_RECORD) ulInnerID |= INNER_ID_LOCAL_RECORD;
    if (business.m_lBusinessType == BUSINESS_TYPE_REVERSE_AUDIO_CALL) ulInnerID |= INNER_ID_AUDIO_CALL;
    if (ulInnerID == business.m_lBusinessID || IsBusinessExist(business.m_lBusinessID)) return RAVO_OK;
    LOG_ERROR("in CGressNet::GetInnerBusinessID not find corresponding RealTime ulBusinessID %#x",
              business.m_lBusinessID);
    return RAVO_ERROR_GRESSNET_NO_BUSINESS;
}

uint32_t CGressNet::FindBusiness(const CBusiness& business, BusinessItem*& pItem) {
    uint32_t ulInnerID = 0;
    if (const uint32_t result = GetInnerBusinessID(business, ulInnerID)) return result;
    const auto found = m_BusinessGressMap.find(ulInnerID);
    if (found == m_BusinessGressMap.end()) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    pItem = &found->second;
    return RAVO_OK;
}

bool CGressNet::IsBusinessStarted(uint32_t ulBusinessID) const {
    const auto found = m_BusinessGressMap.find(ulBusinessID);
    return found != m_BusinessGressMap.end() && found->second.bStarted;
}

uint32_t CGressNet::InitBusiness(const CBusiness& business) {
    CStreamInfo info;
    uint32_t ulInnerID = 0;
    if (const uint32_t result = CStreamInfo::FromBusiness(business, info)) return result;
    if (const uint32_t result = GetInnerBusinessID(business, ulInnerID)) return result;
    if (IsBusinessExist(ulInnerID)) return RAVO_ERROR_GRESSNET_DUPLICATE_BUSINESS;

    BusinessItem item{business.m_lBusinessType};
    if (const uint32_t result = GetIngress(info, business, item.pIngress)) return result;
    if (const uint32_t result = GetEgress(info, business, ulInnerID, item)) {
        ReleaseIngress(item, ulInnerID);
        return result;
    }
    // A download comes faster than the dispatch path may carry it, and must lose nothing.
    if (info.m_ulIngressType == enDownloadIngress) {
        static_cast<CNetPlaybackIngress&>(*item.pIngress->m_pGress).SetDownloadEgress(item.pEgress->m_pGress.get());
    }
    m_BusinessGressMap.emplace(ulInnerID, item);
    LOG_INFO("Leave CGressNet::InitBusiness ulBusinessID %#x, ulIngressPortID %u, ulEgressPortID %u", ulInnerID,
             item.pIngress->m_stamp.ulPort, item.pEgress->m_stamp.ulPort);
    return RAVO_OK;
}

uint32_t CGressNet::StartBusiness(const CBusiness& business) {
    BusinessItem* pItem = nullptr;
    if (const uint32_t result = FindBusiness(business, pItem)) return result;
    if (pItem->bStarted) return RAVO_OK;

    // The egress listens before the ingress starts, so that it misses not even the first frame.
    if (const uint32_t result = pItem->pEgress->m_pGress->StartEgress(business)) return result;
    InsertDispatchIngressArray(*pItem);
    if (business.m_lBusinessType == BUSINESS_TYPE_LOCAL_RECORD) {
        pItem->bStarted = true;
        return RAVO_OK;
    }

    const bool bJoins = pItem->pIngress->m_bStarted;
    if (const uint32_t result = StartIngress(*pItem, business)) return result;
    pItem->bStarted = true;
    // The ingress has told of its first frame already, or will tell only once.
    if (bJoins) {
        m_callback.Raise(NOTIFY_TYPE_STREAM_STATUS, STREAM_STATUS_INFO{business.m_lBusinessID, STREAM_STATE_STARTED});
    }
    return RAVO_OK;
}

uint32_t CGressNet::StopBusiness(const CBusiness& business) {
    BusinessItem* pItem = nullptr;
    if (const uint32_t result = FindBusiness(business, pItem)) return result;
    StopBusinessByBusinessID(pItem->pEgress->m_ulInnerBusinessID);
    return RAVO_OK;
}

void CGressNet::StopBusinessByBusinessID(uint32_t ulInnerID) {
    if (!(ulInnerID & (INNER_ID_AUDIO_CALL | INNER_ID_LOCAL_RECORD))) {
        StopBusinessByBusinessID(ulInnerID | INNER_ID_AUDIO_CALL);
        StopBusinessByBusinessID(ulInnerID | INNER_ID_LOCAL_RECORD);
    }
    const auto entry = m_BusinessGressMap.extract(ulInnerID);
    if (!entry) return;
    const BusinessItem& item = entry.mapped();
    DeleteDispatchIngressArray(item);
    // The ingress goes first: that of a download writes to the egress itself.
    ReleaseIngress(item, ulInnerID);
    ReleaseEgress(*item.pEgress);
}

void CGressNet::StopAllBusiness() {
    while (!m_BusinessGressMap.empty()) StopBusinessByBusinessID(m_BusinessGressMap.begin()->first);
}

/// Applies `operation` to the business's ingress or egress, provided that it is a `Gress`.
template <class Gress>
uint32_t CGressNet::ControlBusiness(const CBusiness& business, auto operation) {
    BusinessItem* pItem = nullptr;
    if (const uint32_t result = FindBusiness(business, pItem)) return result;
    if constexpr (std::is_base_of_v<CIngress, Gress>) {
        auto* const pIngress = dynamic_cast<Gress*>(pItem->pIngress->m_pGress.get());
        return pIngress ? operation(*pIngress) : RAVO_ERROR_GRESSNET_GRESS_TYPE;
    } else {
        auto* const pEgress = dynamic_cast<Gress*>(pItem->pEgress->m_pGress.get());
        return pEgress ? operation(*pEgress) : RAVO_ERROR_NULL_POINTER;
    }
}

uint32_t CGressNet::PlayAudio(const CBusiness& business, bool bStart) {
    return ControlBusiness<CSoftDecoderEgress>(
        business, [&](auto& egress) { return bStart ? egress.StartAudio() : egress.StopAudio(); });
}

uint32_t CGressNet::SetVolume(const CBusiness& business, uint32_t ulVolume) {
    return ControlBusiness<CSoftDecoderEgress>(business, [&](auto& egress) { return egress.SetAudioVolume(ulVolume); });
}

uint32_t CGressNet::CaptureImage(const CBusiness& business, const char* pszImagePath) {
    return ControlBusiness<CSoftDecoderEgress>(business,
                                               [&](auto& egress) { return egress.CaptureBmpFile(pszImagePath); });
}

uint32_t CGressNet::PlayRecordControl(const CBusiness& business, const RAVO_PLAYBACK_COMMAND& command) {
    return ControlBusiness<CIngress>(business, [&](CIngress& ingress) {
        switch (ingress.GetIngressType()) {
        case enNetPlaybackIngress: return static_cast<CNetPlaybackIngress&>(ingress).PlayRecordControl(command);
        case enLocalPlaybackIngress: return static_cast<CLocalPlaybackIngress&>(ingress).PlayRecordControl(command);
        default: return RAVO_ERROR_GRESSNET_GRESS_TYPE;
        }
    });
}

uint32_t CGressNet::ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo) {
    return ControlBusiness<CLocalPlaybackIngress>(
        business, [&](auto& ingress) { return ingress.ParseRecordFile(business, fileInfo); });
}

uint32_t CGressNet::HandleMediaProgressReport(const CBusiness& business, const MEDIA_PROGRESS_INFO& progress) {
    return ControlBusiness<CNetPlaybackIngress>(
        business, [&](auto& ingress) { return ingress.HandleMediaProgressReport(progress); });
}

/// Applies `operation` to the microphone that all talk-backs share.
uint32_t CGressNet::ControlAudioCall(auto operation) {
    const CIngressInfoItem* const pItem = m_CIngressInfoItemArray.FindIf(
        [](const CIngressInfoItem& item) { return item.m_CStreamInfo.m_ulIngressType == enReverseAudioIngress; });
    return pItem ? operation(static_cast<CReverseAudioIngress&>(*pItem->m_pGress)) : RAVO_ERROR_BUSINESS_NOT_FOUND;
}

uint32_t CGressNet::SetVolumeForAudioCall(int32_t lVolume) {
    return ControlAudioCall([&](auto& microphone) { return microphone.SetVolume(lVolume); });
}

uint32_t CGressNet::GetVolumeForAudioCall(int32_t& lVolume) {
    return ControlAudioCall([&](auto& microphone) { return microphone.GetVolume(lVolume); });
}
