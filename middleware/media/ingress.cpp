/*
 * Wraps what an ingress has to report in the structure of its notification type and raises it
 * through m_callback. Frames, stream status and record progress carry the ingress ID, the
 * statistics the business ID.
 */
#include "middleware/media/ingress.h"

#include "middleware/api/playback.h"
#include "middleware/runtime/log.h"

uint32_t CIngress::RegisterCallBack(const CALLBACK_FUN_INFO& info) {
    LOG_INFO("CIngress::RegisterCallBack CallbackType=0x%X", info.ulCallbackType);
    m_callback.Register(info);
    return RAVO_OK;
}

// Passes a pointer to the frame's bytes, not a copy of them, and returns the result of Raise to
// the caller.
uint32_t CIngress::NotifyMediaData(ByteView frame) const {
    return m_callback.Raise(NOTIFY_TYPE_MEDIA_DATA,
                            NOTIFY_MEDIA_DATA{m_ulIngressID, frame.data(), static_cast<uint32_t>(frame.size())});
}

void CIngress::NotifyStreamStatus(uint32_t ulStatus) const {
    m_callback.Raise(NOTIFY_TYPE_STREAM_STATUS, STREAM_STATUS_INFO{m_ulIngressID, ulStatus});
}

void CIngress::NotifyRecordProgress(uint32_t ulSecond) const {
    m_callback.Raise(NOTIFY_TYPE_RECORD_PROGRESS, RECORD_PROGRESS_INFO{m_ulIngressID, ulSecond});
}

// Taken by value, so the business ID is set in this copy and the caller's statistics stay as they
// are.
void CIngress::NotifyMediaBasicInfo(MEDIA_BASIC_INFO info) const {
    if (!m_callback.IsRegistered()) {
        LOG_CRITICAL("CIngress::NotifyMediaBasicInfo m_pUnifyCallBackFun is NULL");
        return;
    }
    info.BusinessID = m_ulBusinessID;
    m_callback.Raise(NOTIFY_TYPE_BASIC_MEDIA_INFO, info);
    LOG_DEBUG(
        "CIngress::NotifyMediaBasicInfoBusinessID:%dProtocolType:%dTotalFrame:%dRecvFrame:%dTotalPacket:%d"
        "RecvPacket:%dRecvTotalData:%fBitperSecond:%f",
        info.BusinessID, info.ProtocolType, info.TotalFrame, info.RecvFrame, info.TotalPacket, info.RecvPacket,
        info.RecvTotalData, info.BitperSecond);
}
