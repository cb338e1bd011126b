// What the gresses report, on its way up through the routing hub.

#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

namespace {

/// These bodies begin with the ingress's port, in whose place the layers above expect a business ID.
bool IsAboutIngress(uint32_t ulNotifyType) {
    return ulNotifyType == NOTIFY_TYPE_STREAM_STATUS || ulNotifyType == NOTIFY_TYPE_RECORD_PROGRESS ||
           ulNotifyType == NOTIFY_TYPE_DOWNLOAD_PROGRESS || ulNotifyType == NOTIFY_TYPE_VCR;
}

/// A preview or a recording only looks on at a playback that another business owns.
bool IsOnlooker(uint32_t ulBusinessType) {
    return ulBusinessType == BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD ||
           ulBusinessType == BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD || ulBusinessType == BUSINESS_TYPE_LOCAL_RECORD;
}

std::vector<uint8_t> CopyOf(const void* pBody, size_t size) {
    const auto* const pBytes = static_cast<const uint8_t*>(pBody);
    return {pBytes, pBytes + size};
}

}  // namespace

/// Runs on a gress's thread, which a holder of the bus lock may be joining: it must never wait for that lock.
uint32_t CGressNet::UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    const auto* const pItem = ULX_DYNAMIC_CAST<IGressInfoItem>(pUserData);
    if (!pItem) return RAVO_ERROR_BAD_CAST;
    CGressNet& hub = pItem->m_hub;

    switch (pParaInfo->ulNotifyType) {
    case NOTIFY_TYPE_MEDIA_DATA: {
        const auto* const pData = NotifyBody<NOTIFY_MEDIA_DATA>(*pParaInfo);
        return pData ? hub.PushDataBack(pItem->m_stamp, ByteView(+pData->pBuf, +pData->ulBufLen)) : RAVO_ERROR_PARAM;
    }
    case NOTIFY_TYPE_STREAM_CALLBACK: return hub.m_callback.Forward(*pParaInfo);
    case NOTIFY_TYPE_WRITE_FILE_ERROR: {
        // Addressed now and not when it is handled: the last frames are written while the business stops,
        // and the operator must hear if they were lost.
        const auto* const pError = NotifyBody<WRITE_FILE_ERROR_INFO>(*pParaInfo);
        const auto* const pEgress = dynamic_cast<const CEgressInfoItem*>(pItem);
        if (!pError || !pEgress) return RAVO_ERROR_PARAM;
        const ERROR_INFO error{pError->lErrorCode, pEgress->m_ulInnerBusinessID};
        return hub.HandleUnifyCallBackNoData({pItem->m_stamp, NOTIFY_TYPE_ERROR, CopyOf(&error, sizeof error)});
    }
    default:
        return hub.HandleUnifyCallBackNoData(
            {pItem->m_stamp, pParaInfo->ulNotifyType, CopyOf(pParaInfo->pNotifyInfo, pParaInfo->ulNotifyInfoLen)});
    }
}

uint32_t CGressNet::HandleUnifyCallBackNoData(CGressNetEvent event) {
    // While a request holds the bus lock for its 20 s, the statistics of 100 streams alone would fill the queue.
    // They are repeated; a broken stream or a full disk is reported once.
    const uint32_t ulNotifyType = event.ulNotifyType;
    if (ulNotifyType == NOTIFY_TYPE_BASIC_MEDIA_INFO && m_GressNetEvQueue.size() >= NOTIFY_QUEUE_LIMIT / 4) {
        return ULX_ERR_QUEUE_FULL;
    }
    const uint32_t result = m_GressNetEvQueue.pushBackEv(std::move(event));
    if (result != ULX_OK) {
        LOG_WARNING("CGressNet::HandleUnifyCallBackNoData pushBackEv fail, NotifyType(0x%X)", ulNotifyType);
    }
    return result;
}

void CGressNet::ProcNotifyEvThd() {
    for (CGressNetEvent event; m_GressNetEvQueue.popFrontEv(event) == ULX_OK;) {
        const CAutoLock bus(*m_InitParam.pBusLock);
        ProcUpReport(event);
    }
    LOG_INFO("CGressNet::ProcNotifyEvThd, thread exit.");
}

void CGressNet::ProcUpReport(CGressNetEvent& event) {
    const auto raise = [&] {
        const uint32_t result = m_callback.RaiseBytes(event.ulNotifyType, event.body);
        LOG_AT(result == RAVO_OK ? LOG_LEVEL_DEBUG : LOG_LEVEL_WARNING,
               "CGressNet::ProcUpReport, ulNotifyType 0x%x, ret %u.", event.ulNotifyType, result);
    };
    if (!IsAboutIngress(event.ulNotifyType)) return raise();

    CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.Find(event.gress);
    if (!pIngress) return;
    if (event.ulNotifyType == NOTIFY_TYPE_STREAM_STATUS) {
        const uint32_t ulState = CByteReader(event.body).At(offsetof(STREAM_STATUS_INFO, lState)).U32();
        if (ulState != STREAM_STATE_STARTED && ulState != STREAM_STATE_BROKEN) return;
        if (ulState == STREAM_STATE_BROKEN) pIngress->m_bCanBeShared = false;
    }
    for (const uint32_t ulInnerID : FindReportReceivers(*pIngress, event.ulNotifyType)) {
        CByteWriter(event.body).At(0).U32(ulInnerID);
        raise();
    }
}

/// A list of its own, because a receiver may stop businesses.
std::vector<uint32_t> CGressNet::FindReportReceivers(const CIngressInfoItem& ingress, uint32_t ulNotifyType) const {
    const bool bForOwners = ulNotifyType == NOTIFY_TYPE_RECORD_PROGRESS || ulNotifyType == NOTIFY_TYPE_VCR;
    std::vector<uint32_t> receivers;
    for (const auto& [ulInnerID, item] : m_BusinessGressMap) {
        if (item.pIngress != &ingress || (bForOwners && IsOnlooker(item.ulBusinessType))) continue;
        receivers.push_back(ulInnerID);
        if (ulNotifyType == NOTIFY_TYPE_VCR) break;  // the platform is to get each command once
    }
    return receivers;
}
