// What the gresses report, on its way up through the routing hub.

#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

namespace {

// Carries the reports of the gresses up to the platform in two steps. UnifyCallBack runs on a
// gress's thread: it sends media to the dispatch queue, forwards stream callbacks at once and
// copies the other reports into m_GressNetEvQueue. The notify thread takes them out one by one and
// handles each under the bus lock in ProcUpReport, which turns a report about an ingress into one
// for each business concerned. Reports carry the stamp of their gress, so one that outlives its
// ingress is not credited to the port's next holder.
std::vector<uint8_t> CopyOf(const void* pBody, size_t size) {
    const auto* const pBytes = static_cast<const uint8_t*>(pBody);
    return {pBytes, pBytes + size};
}

/// The words of a report that follow the business's ID.
std::vector<uint8_t> WordBytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    CByteWriter writer(bytes);
    for (const uint32_t ulWord : words) writer.U32(ulWord);
    return bytes;
}

// A report about an ingress has one word in the port's place and then its values, so with one
// value it takes 8 bytes and with two 12.
constexpr size_t TWO_WORDS = 2 * sizeof(uint32_t);
constexpr size_t THREE_WORDS = 3 * sizeof(uint32_t);

}  // namespace

/// Runs on a gress's thread, which a holder of the bus lock may be joining: it must never wait for that lock.
uint32_t CGressNet::UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    if (!pParaInfo || !pUserData) {
        LOG_ERROR("CGressNet::UnifyCallBack:pParaInfo or pUserData is NULL");
        return RAVO_ERROR_PARAM;
    }
    const auto* const pItem = ULX_DYNAMIC_CAST<IGressInfoItem>(pUserData);
    if (!pItem) {
        LOG_ERROR("CGressNet::UnifyCallBack:dynamic_cast to CGressNet Error. pGressNet is NULL");
        return RAVO_ERROR_BAD_CAST;
    }
    CGressNet& hub = pItem->m_hub;

    switch (pParaInfo->ulNotifyType) {
    // Media does not pass through the report queue and so does not wait for the bus lock.
    // PushDataBack copies the bytes into the dispatch queue before it returns.
    case NOTIFY_TYPE_MEDIA_DATA: {
        const auto* const pData = NotifyBody<NOTIFY_MEDIA_DATA>(*pParaInfo);
        if (!pData) return RAVO_ERROR_PARAM;
        return hub.CallbackReceiveStreamData(pItem->m_stamp, ByteView(+pData->pBuf, +pData->ulBufLen));
    }
    case NOTIFY_TYPE_STREAM_CALLBACK: return hub.m_callback.Forward(*pParaInfo);
    case NOTIFY_TYPE_WRITE_FILE_ERROR: {
        // Addressed now and not when it is handled: the last frames are written while the business stops,
        // and the operator must hear if they were lost.
        const auto* const pError = NotifyBody<WRITE_FILE_ERROR_INFO>(*pParaInfo);
        // The business's ID is kept by the egress item, so a write error from any other kind of
        // gress is refused.
        const auto* const pEgress = dynamic_cast<const CEgressInfoItem*>(pItem);
        if (!pError || !pEgress) return RAVO_ERROR_PARAM;
        // The body already names the business, which is why ProcUpReport can send this error up
        // unchanged, even when the egress has gone by then.
        const ERROR_INFO error{pError->lErrorCode, pEgress->m_ulInnerBusinessID};
        return hub.HandleUnifyCallBackNoData(
            {enGressNetEventReport, pItem->m_stamp, NOTIFY_TYPE_ERROR, CopyOf(&error, sizeof error)});
    }
    default:
        // The body is copied because the report is handled later, on another thread, when the
        // gress's own buffer may be gone.
        return hub.HandleUnifyCallBackNoData({enGressNetEventReport, pItem->m_stamp, pParaInfo->ulNotifyType,
                                              CopyOf(pParaInfo->pNotifyInfo, pParaInfo->ulNotifyInfoLen)});
    }
}

uint32_t CGressNet::HandleUnifyCallBackNoData(CGressNetEvent event) {
    // While a request holds the bus lock for its 20 s, the statistics of 100 streams alone would fill the queue.
    // They are repeated; a broken stream or a full disk is reported once.
    const uint32_t ulEventType = event.m_ulEventType;
    // Statistics may fill only about a quarter of the queue. With a limit of 1000 they would be
    // refused from 250 waiting events on, which leaves the rest for reports that come once. The
    // size is read apart from the push, so gresses that report at the same moment can overshoot a
    // little.
    if (event.ulNotifyType == NOTIFY_TYPE_BASIC_MEDIA_INFO && m_GressNetEvQueue.size() >= NOTIFY_QUEUE_LIMIT / 4) {
        return ULX_ERR_QUEUE_FULL;
    }
    // The event is given away here, so its type was read beforehand for the warning; of the event
    // itself the log prints just the address.
    const uint32_t result = m_GressNetEvQueue.pushBackEv(std::move(event));
    if (result != ULX_OK) {
        LOG_WARNING("CGressNet::HandleUnifyCallBackNoData pushBackEv fail,Event(%p), EventType(%d)",
                    static_cast<void*>(&event), ulEventType);
    }
    return result;
}

uint32_t CGressNet::RunNotifyEvThd() {
    if (const uint32_t result = ULX_CreateThread(m_NotifyThread, "ravo-reports", [this] { ProcNotifyEvThd(); })) {
        LOG_ERROR("CGressNet::RunNotifyEvThd, ULX_CreateThread fail, Err:0x%x", result);
        return result;
    }
    return RAVO_OK;
}

void CGressNet::ProcNotifyEvThd() {
    while (!m_bNotifyThreadExit) {
        CGressNetEvent event;
        // A failure ends the thread. That is also how it leaves when ExitNotifyEvThd had to close
        // the queue.
        if (const uint32_t result = m_GressNetEvQueue.popFrontEv(event)) {
            LOG_ERROR("CGressNet::ProcNotifyEvThd, popFrontEv fail,thread exit. err:0x%x", result);
            return;
        }
        if (event.m_ulEventType == enGressNetEventReport) {
            // The lock is held for one report and let go before the next wait, so that requests
            // get their turn between reports.
            const CAutoLock bus(*m_InitParam.pBusLock);
            ProcUpReport(event);
        } else if (event.m_ulEventType == enGressNetEventExit) {
            // The exit event stands behind the reports queued before it, so these are still
            // delivered before the loop ends.
            m_bNotifyThreadExit = true;
        }
    }
    LOG_WARNING("CGressNet::ProcNotifyEvThd, thread exit.");
}

// Ends the notify thread and waits for it. The caller must not hold the bus lock: the thread may
// need it for a report still in the queue, and the join would then wait for ever.
void CGressNet::ExitNotifyEvThd() {
    if (!m_NotifyThread.IsStarted()) return;
    CGressNetEvent exitEvent{.m_ulEventType = enGressNetEventExit};
    if (m_GressNetEvQueue.pushBackEv(std::move(exitEvent)) != ULX_OK) {
        LOG_WARNING("push exit event to event fail, Event(%p), EventType(%d)", static_cast<void*>(&exitEvent),
                    enGressNetEventExit);
        // The reports still waiting would keep the thread from the exit event: they are dropped.
        m_GressNetEvQueue.close();
    }
    m_NotifyThread.Join();
    LOG_WARNING("CGressNet::ExitNotifyEvThd, exit success.");
}

// True for businesses that are spared the reports meant for players. An ID that is no longer in
// the map counts as an onlooker too, so nothing is sent for it.
bool CGressNet::IsOnlooker(uint32_t ulBusinessID) {
    // A preview only looks on at a playback that the wall's business owns.
    const BusinessItem* const pItem = FindBusinessItem(ulBusinessID);
    return !pItem || pItem->ulBusinessType == BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD ||
           pItem->ulBusinessType == BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD;
}

uint32_t CGressNet::ReportToBusinesses(GRESS_STAMP ingress, const REPORT& report, ByteView tail,
                                       std::source_location where) {
    std::vector<uint32_t> ids;
    // The stamp is checked before the port number is used. If port 3 has been freed and taken
    // again, a late report of its former holder finds no ingress and ends as "no business",
    // although port 3 has businesses now.
    const uint32_t lookup = m_CIngressInfoItemArray.Find(ingress)
                                ? FindBusinessIDByGressPortID(ingress.ulPort, enIngressBaseType, ids)
                                : RAVO_ERROR_GRESSNET_NO_BUSINESS;
    if (const uint32_t result = lookup) {
        LOG_FROM(where, LOG_LEVEL_ERROR, report.pszNoBusiness, result);
        return result;
    }
    uint32_t result = RAVO_OK;
    for (const uint32_t ulBusinessID : ids) {
        if (report.receivers != EVERY_BUSINESS && IsOnlooker(ulBusinessID)) continue;
        // A report about a port becomes one about a business: the business's ID comes first, in the port's place.
        std::vector<uint8_t> body;
        // For business 0x21 and a progress of 40 seconds the body is the two words 0x21 and 40, 8
        // bytes.
        CByteWriter(body).U32(ulBusinessID).Bytes(tail);
        // A failed report is logged and the next business still gets its own. What is returned is
        // the outcome of the last one sent, or success if all were onlookers.
        if ((result = SendUp(report.ulNotifyType, body))) LOG_FROM(where, LOG_LEVEL_WARNING, report.pszFailed, result);
        // Stops at the first business that is not an onlooker, whether or not sending to it
        // worked.
        if (report.receivers == FIRST_PLAYER) break;
    }
    return result;
}

uint32_t CGressNet::SendUp(uint32_t ulNotifyType, std::span<uint8_t> body) const {
    return m_callback.RaiseBytes(ulNotifyType, body);
}

void CGressNet::ProcUpReport(CGressNetEvent& event) {
    if (!m_callback.IsRegistered()) {
        LOG_ERROR("CGressNet::ProcUpReport, pGressNet->m_pUnifyCallBackFun is NULL");
        return;
    }
    const ByteView body = event.body;
    // Reads the word at a given place, so word(1) starts at byte 4. It checks no length itself:
    // each use needs a size test before it.
    const auto word = [&](size_t index) { return CByteReader(body).At(index * sizeof(uint32_t)).U32(); };
    const bool bAboutIngress =
        event.ulNotifyType == NOTIFY_TYPE_STREAM_STATUS || event.ulNotifyType == NOTIFY_TYPE_RECORD_PROGRESS ||
        event.ulNotifyType == NOTIFY_TYPE_DOWNLOAD_PROGRESS || event.ulNotifyType == NOTIFY_TYPE_VCR;
    // Too short to hold a value behind the port's word: the report is dropped without a log entry.
    if (bAboutIngress && body.size() < TWO_WORDS) return;

    uint32_t result = RAVO_OK;
    switch (event.ulNotifyType) {
    case NOTIFY_TYPE_STREAM_STATUS: result = CallbackEvent(event.gress, word(1)); break;
    case NOTIFY_TYPE_RECORD_PROGRESS: result = CallbackPlaybackProgressReport(event.gress, word(1)); break;
    case NOTIFY_TYPE_DOWNLOAD_PROGRESS:
        // The byte count may be missing; a report of just 8 bytes goes up with 0 in its place.
        result = CallbackDownloadProgressReport(event.gress, word(1), body.size() >= THREE_WORDS ? word(2) : 0);
        break;
    // The first word is cut off, as ReportToBusinesses puts the business's ID there.
    case NOTIFY_TYPE_VCR: result = CallbackPlaybackControl(event.gress, body.subspan(sizeof(uint32_t))); break;
    case NOTIFY_TYPE_ERROR:
    case NOTIFY_TYPE_MEDIA_PROGRESS_RSP: result = SendUp(event.ulNotifyType, event.body); break;
    case NOTIFY_TYPE_LOCAL_RECORD_LIMIT:
        if (body.size() >= sizeof(uint32_t)) LOG_DEBUG("CGressNet::ProcUpReport call pCallBack BusinessID %d", word(0));
        result = SendUp(event.ulNotifyType, event.body);
        break;
    default:
        LOG_DEBUG("CGressNet::ProcUpReport, Other NotifyType(0x%X).", event.ulNotifyType);
        // A type not known here goes up as it came, so a new kind of report needs a case only if
        // its body must be changed.
        result = SendUp(event.ulNotifyType, event.body);
    }
    LOG_AT(result == RAVO_OK ? LOG_LEVEL_DEBUG : LOG_LEVEL_WARNING,
           "CGressNet::ProcUpReport, ulNotifyType 0x%x, ret %d.", event.ulNotifyType, result);
}

uint32_t CGressNet::CallbackEvent(GRESS_STAMP ingress, uint32_t lEvent) {
    if (lEvent != STREAM_STATE_STARTED && lEvent != STREAM_STATE_BROKEN) {
        LOG_INFO("Leave CGressNet::CallbackEvent lRet %#x, lEvent=%d is not Report!", RAVO_OK, lEvent);
        return RAVO_OK;
    }
    if (lEvent == STREAM_STATE_BROKEN) {
        // Sharing ends before the businesses hear of the break, so one that asks for the stream
        // again on that news gets a fresh ingress and not the broken one.
        if (CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.Find(ingress)) pIngress->DisableShare();
    }
    return ReportToBusinesses(
        ingress,
        {NOTIFY_TYPE_STREAM_STATUS, EVERY_BUSINESS,
         "Leave CGressNet::CallbackEvent call FindBusinessIDByGressPortID enIngressBaseType failed! ErrorCode is "
         "0x%04X.",
         "CGressNet::CallbackEvent call pSSCallBack failed! ErrorCode is 0x%04X."},
        WordBytes({lEvent}));
}

// Previews are left out: they look on at a playback whose progress goes to the business that owns
// it.
uint32_t CGressNet::CallbackPlaybackProgressReport(GRESS_STAMP ingress, uint32_t ulSeconds) {
    return ReportToBusinesses(
        ingress,
        {NOTIFY_TYPE_RECORD_PROGRESS, EVERY_PLAYER,
         "Leave CGressNet::CallbackPlaybackProgressReport call FindBusinessIDByGressPortID failed! ErrorCode is "
         "0x%04X.",
         "CGressNet::CallbackPlaybackProgressReport call pCallBack failed! ErrorCode is 0x%04X."},
        WordBytes({ulSeconds}));
}

// Sends each business three words: its ID, the percentage and the byte count.
uint32_t CGressNet::CallbackDownloadProgressReport(GRESS_STAMP ingress, uint32_t ulPercent, uint32_t ulBytes) {
    return ReportToBusinesses(
        ingress,
        {NOTIFY_TYPE_DOWNLOAD_PROGRESS, EVERY_BUSINESS,
         "Leave CGressNet::CallbackDownloadProgressReport call FindBusinessIDByGressPortID failed! ErrorCode is "
         "0x%04X.",
         "CGressNet::CallbackDownloadProgressReport call pCallBack failed! ErrorCode is 0x%04X."},
        WordBytes({ulPercent, ulBytes}));
}

uint32_t CGressNet::CallbackPlaybackControl(GRESS_STAMP ingress, ByteView command) {
    // The platform is to get each command once, in a body of three words.
    std::array<uint8_t, 2 * sizeof(uint32_t)> tail{};
    // The two words behind the ID are filled whatever the length: a command of 4 bytes is followed
    // by four zero bytes, and one of more than 8 bytes is cut off after 8.
    std::ranges::copy(command.first(std::min(command.size(), tail.size())), tail.begin());
    return ReportToBusinesses(
        ingress,
        {NOTIFY_TYPE_VCR, FIRST_PLAYER,
         "Leave CGressNet::CallbackPlaybackControl call FindBusinessIDByGressPortID failed! ErrorCode is 0x%04X.",
         "CGressNet::CallbackPlaybackControl call pCallBack failed! ErrorCode is 0x%04X."},
        tail);
}
