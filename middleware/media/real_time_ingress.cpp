/*
 * Connects a network video receiver to the callbacks of CIngress. Init builds the receiver with
 * three event handlers, StartIngress gives it the live stream's parameters and starts it, and from
 * then on its events pass through the handlers to the registered callback. StopIngress ends the
 * stream but keeps the receiver, so StartIngress can follow again; after Release a new Init is
 * needed first.
 */
#include "middleware/media/real_time_ingress.h"

#include "middleware/media/fail.h"
#include "middleware/media/net_video_receiver.h"
#include "middleware/media/tuning.h"
#include "platform/text/text.h"

CRealTimeIngress::CRealTimeIngress() : CIngress(enRealTimeIngress) {}

// Defined here because the header only declares CNetVideoReceiver, and unique_ptr needs the
// complete type to delete it.
CRealTimeIngress::~CRealTimeIngress() = default;

uint32_t CRealTimeIngress::Init(const INIT_PARAM_INFO& param) {
    LOG_INFO("CRealTimeIngress::Init() start");
    // The manager is dereferenced for the receiver below, so a null one has to be refused first.
    if (!param.pConnMgr) {
        LOG_ERROR("CNetVideoReceiver::Init NULL == m_pConnMgr");
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CRealTimeIngress::Init m_pNetVideoReceiver->Init() = 0x%X",
                          RAVO_ERROR_PARAM);
    }
    // Each event of the receiver is traced as the notification that it stands for.
    const auto enter = [](uint32_t ulType) {
        LOG_DEBUG("Enter  CRealTimeIngress::UnifyCallBack(),NotifyType: 0x%X", ulType);
    };
    const auto exit = [](uint32_t ulType) {
        LOG_DEBUG("Exit  CRealTimeIngress::UnifyCallBack(),NotifyType: 0x%X successfully.", ulType);
    };
    // The handlers hold `this`, which is sound as long as this object owns the receiver and
    // outlives it. They copy enter and exit, because those are locals that end with Init while
    // events come later. If Init runs again, the new receiver is built before the old one is
    // destroyed.
    m_pNetVideoReceiver =
        ULX_NEW<CNetVideoReceiver>(*param.pConnMgr,
                                   CNetVideoReceiver::EVENTS{.onFrame =
                                                                 [this, enter, exit](ByteView frame) {
                                                                     enter(NOTIFY_TYPE_MEDIA_DATA);
                                                                     FrameDataProc(frame);
                                                                     exit(NOTIFY_TYPE_MEDIA_DATA);
                                                                 },
                                                             .onStatus =
                                                                 [this, enter, exit](uint32_t ulStatus) {
                                                                     enter(NOTIFY_TYPE_STREAM_STATUS);
                                                                     StreamStatusProc(ulStatus);
                                                                     exit(NOTIFY_TYPE_STREAM_STATUS);
                                                                 },
                                                             .onMediaInfo =
                                                                 [this, enter](MEDIA_BASIC_INFO info) {
                                                                     enter(NOTIFY_TYPE_BASIC_MEDIA_INFO);
                                                                     NotifyMediaBasicInfo(info);
                                                                 }},
                                   TuningOf(param));
    if (!m_pNetVideoReceiver) {
        LOG_CRITICAL("CRealTimeIngress::Init NULL == m_pNetVideoReceiver");
        return RAVO_ERROR_MEMORY_NEW;
    }
    LOG_INFO("CRealTimeIngress::Init Finished");
    return RAVO_OK;
}

uint32_t CRealTimeIngress::Release() {
    LOG_INFO("CRealTimeIngress::Release");
    // Without a receiver this does nothing, so Release may be repeated.
    m_pNetVideoReceiver.reset();
    return RAVO_OK;
}

uint32_t CRealTimeIngress::StartIngress(const CBusiness& business) {
    // Live stream parameters are built from a CVideoBusiness, so a business of another class is
    // refused before anything is changed.
    const auto* pVideoBusiness = dynamic_cast<const CVideoBusiness*>(&business);
    if (!pVideoBusiness) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CRealTimeIngress::StartIngress pVideoBusiness is NULL");
    }
    if (!m_pNetVideoReceiver) {
        return MEDIA_FAIL(RAVO_ERROR_NOT_INIT,
                          "CRealTimeIngress::StartIngressm_pNetVideoReceiver=NULL Failed! Err:0x%X",
                          RAVO_ERROR_NOT_INIT);
    }
    // Set before the receiver starts, so the ID is already that of this business when the first
    // event of the new stream arrives.
    m_ulBusinessID = business.m_lBusinessID;

    m_pNetVideoReceiver->SetMediaStreamParam(MEDIA_STREAM_PARAM::Live(*pVideoBusiness));
    // Any result but 0 is a failure and goes to the caller unchanged. The receiver stays, so the
    // start can be tried again without another Init.
    if (const uint32_t ulResult = m_pNetVideoReceiver->StartReceiveMediaData()) {
        return MEDIA_FAIL(ulResult,
                          "CRealTimeIngress::StartIngressm_pNetVideoReceiver->StartReceiveMediaData() Failed! Err:0x%X",
                          ulResult);
    }
    LOG_INFO("CRealTimeIngress::StartIngress Finished");
    return RAVO_OK;
}

uint32_t CRealTimeIngress::StopIngress() {
    LOG_INFO("CRealTimeIngress::StopIngress");
    // Stopping before Init or after Release is no error.
    if (m_pNetVideoReceiver) m_pNetVideoReceiver->StopReceiveMediaData();
    LOG_INFO("CRealTimeIngress::StopIngress Finished waiting medai thread");
    return RAVO_OK;
}

// Without a registered callback the status would vanish unseen, so its value is at least written
// to the log.
void CRealTimeIngress::StreamStatusProc(uint32_t ulStatus) const {
    if (!m_callback.IsRegistered()) {
        LOG_ERROR("CRealTimeIngress::StreamStatusProc pIngress->m_pUnifyCallBackFun=NULL ulStatus=0x%X", ulStatus);
        return;
    }
    NotifyStreamStatus(ulStatus);
}

void CRealTimeIngress::FrameDataProc(ByteView frame) const {
    // Both conditions are needed: the result alone does not prove that the callback is missing.
    // Other failures are dropped here, since the receiver's frame event has no result to carry
    // them.
    if (NotifyMediaData(frame) == RAVO_ERROR_NULL_POINTER && !m_callback.IsRegistered()) {
        LOG_CRITICAL("CRealTimeIngress::FrameDataProc MediaData DataCallback function pointer is NULL");
    }
}

// The shared pointer lets a caller keep the socket object beyond Release. Before Init and after
// Release there is no receiver to ask, and the answer is null.
std::shared_ptr<CSocket> CRealTimeIngress::GetSocketID() const {
    return m_pNetVideoReceiver ? m_pNetVideoReceiver->GetSocketID() : nullptr;
}
