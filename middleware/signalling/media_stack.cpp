/*
 * Carries out the media operations by pairing a codec function with one of two ways of sending
 * from the base class. Starting a channel uses Request, whose first function fills the request and
 * whose second reads the answer into the caller's record; the other operations use
 * SendReqMsgWithNoResp and finish without an answer. In the other direction, reports from the
 * message manager are decoded and passed on through UnifyCallBack.
 */
#include "middleware/signalling/media_stack.h"

#include "middleware/runtime/log.h"

namespace {

using Codec = CKroMediaPacket;

// Replaces KRO_ERROR_SEND alone. Another result, such as KRO_ERROR_NOT_LOGIN, passes through, so
// the caller can still tell a missing login from a failed send.
uint32_t WithSendFailureAs(uint32_t ulInstead, uint32_t ulResult) {
    return ulResult == KRO_ERROR_SEND ? ulInstead : ulResult;
}

}  // namespace

uint32_t CKroMediaStack::InitMediaControlStack() {
    LOG_INFO("InitMediaControlStack Start.");
    LOG_INFO("InitMediaControlStack End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

// Sends no stop messages: channels that are still open are not closed here.
uint32_t CKroMediaStack::ReleaseMediaControlStack() {
    LOG_INFO("ReleaseMediaControlStack Start.");
    LOG_INFO("ReleaseMediaControlStack End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CKroMediaStack::StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) {
    // `info` is captured by reference and serves both ways: its camera ID goes into the request,
    // and the answer's stream ID, address and route come back in it. The record must therefore not
    // be used elsewhere until the call returns.
    return Request(
        {__func__,
         KRO_ERROR_NOT_LOGIN,
         {},
         {.end = "CKroMediaStack::StartRealVideoChannel() End,The Result:0x%04x",
          .notLoggedIn = "CKroMediaStack::StartRealVideoChannel(),ULX_FALSE == m_bIsLogin,Logined !(0x4008)",
          .sendFailed = "CKroMediaStack::StartRealVideoChannel(),Send Failed!(0X4004)",
          .timeout = "CKroMediaStack::StartRealVideoChannel(),WaitRespTimeout!(0x4006)"},
         OPERATION::END_LINE::UNLESS_NOT_SENT},
        [&](auto& request) { Codec::CreateStartRealVideoPacket(request, info); },
        [&](auto& answer) { return Codec::ParseRealVideoResp(answer, info); });
}

uint32_t CKroMediaStack::StartRecordChannel(RECORD_CHANNEL_INFO& info) {
    // The stream ID that comes back in `info` is what PlayRecordCtrl needs later, also to close
    // the channel.
    return Request(
        {__func__,
         KRO_ERROR_NOT_LOGIN,
         {},
         {.end = "CKroMediaStack::StartRecordChannel() End,The Result:0x%04x",
          .notLoggedIn = "CKroMediaStack::StartRecordChannel(),ULX_FALSE == m_bIsLogin,Logined !(0x4008)",
          .sendFailed = "CKroMediaStack::StartRecordChannel(),Send Failed!(0X4004)",
          .timeout = "CKroMediaStack::StartRecordChannel(),WaitRespTimeout!(0x4006)"},
         OPERATION::END_LINE::UNLESS_NOT_SENT},
        [&](auto& request) { Codec::CreateStartRecordChannelPacket(request, info); },
        [&](auto& answer) { return Codec::ParseStartRecordChannelPacket(answer, info); });
}

uint32_t CKroMediaStack::PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) {
    // A failed send is returned as it is, unlike in the two functions below, so the caller learns
    // that its command did not go out.
    return SendReqMsgWithNoResp(
        {__func__,
         KRO_ERROR_NOT_LOGIN,
         {},
         {.end = "CKroMediaStack::PlayRecordCtrl() End,The Result:0x%04x",
          .notLoggedIn = "CKroMediaStack::PlayRecordCtrl(),ULX_FALSE == m_bIsLogin,Logined !(0x4008)",
          .sendFailed = "CKroMediaStack::PlayRecordCtrl(),Send Failed!(0X4004)"}},
        [&](auto& request) { Codec::CreateVCRRequestPacket(request, ulStreamID, command); });
}

// A stream ends with the link, so the caller of these two has nothing to make good when they cannot be sent.

uint32_t CKroMediaStack::StopRealVideoChannel(uint32_t ulStreamID) {
    // Only a failed send is turned into success; a call without a login still reports
    // KRO_ERROR_NOT_LOGIN.
    const uint32_t result = WithSendFailureAs(
        RAVO_OK,
        SendReqMsgWithNoResp(
            {__func__,
             KRO_ERROR_NOT_LOGIN,
             {},
             {.end = "",
              .notLoggedIn = "CKroMediaStack::StopRealVideoChannel(),ULX_TRUE != m_bIsLogin, Is Not login!(0x4008)",
              .sendFailed = "CKroAccessStack::StopRealVideoChannel(),Send Failed!(0X4004)"}},
            [&](auto& request) { Codec::CreateStopRealVideoPacket(request, ulStreamID); }));
    LOG_INFO("StopRealVideoChannel End. Result is 0x%04X.", result);
    return result;
}

uint32_t CKroMediaStack::RequestKeyFrame(std::string_view cameraID) {
    // The request names the camera and not a stream, so it does not depend on the ID of an open
    // channel.
    const uint32_t result = WithSendFailureAs(
        RAVO_OK, SendReqMsgWithNoResp(
                     {__func__,
                      KRO_ERROR_NOT_LOGIN,
                      {},
                      {.end = "",
                       .notLoggedIn = "CKroMediaStack::RequestKeyFrame(),ULX_TRUE != m_bIsLogin, Is Not login!(0x4008)",
                       .sendFailed = "CKroAccessStack::RequestKeyFrame(),Send Failed!(0X4004)"}},
                     [&](auto& request) { Codec::CreateRequestKeyFrame(request, cameraID); }));
    LOG_INFO("RequestKeyFrame End. Result is 0x%04X.", result);
    return result;
}

uint32_t CKroMediaStack::NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) {
    // For a report numbered 5 the response is numbered 5 | KRO_ANSWER_BIT, the same mark that
    // CKroMessageMgr::HandleResp strips from the answers it receives.
    const uint16_t usTransNum = progress.TransactionNo;
    LOG_INFO("Enter CKroMediaStack::NotifySendMediaProgressReportRsp()StreamID(%d), TransactionNo(%d)",
             progress.StreamID, usTransNum);
    // The answer carries the report's own number.
    const uint32_t result = WithSendFailureAs(
        KRO_ERROR_PROGRESS_RSP,
        SendReqMsgWithNoResp(
            {__func__,
             KRO_ERROR_NOT_LOGIN,
             usTransNum | KRO_ANSWER_BIT,
             {.start = "",
              .end = "",
              .sendFailed = "CKroMediaStack::NotifySendMediaProgressReportRsp():Fail to send media progress report "
                            "response."}},
            [&](auto& response) { Codec::CreateMediaProgressRspPacket(response, progress.StreamID); }));
    if (result == RAVO_OK) {
        LOG_INFO(
            "CKroMediaStack::NotifySendMediaProgressReportRsp, send media progress rsp msg,StreamID(%d), "
            "TransactionNo(%d) successfully",
            progress.StreamID, usTransNum);
    }
    return result;
}

// Has to cover the types that CKroMessageMgr::DispatchMessage queues as MEDIA_REPORT. Another type
// would pass through the switch without a trace, so a new media report needs a case in both
// places.
void CKroMediaStack::HandleReportPacket(const CKroPacket& report) {
    switch (report.GetMsgType()) {
    case MSG_MEDIA_PROGRESS: return ReportMediaProgressPacket(report);
    case MSG_STREAM_SHUTDOWN: return ReportStreamShutdown(report);
    }
}

void CKroMediaStack::ReportMediaProgressPacket(const CKroPacket& report) {
    const uint32_t result = UnifyCallBack(NOTIFY_TYPE_MEDIA_PROGRESS, Codec::ParsePlayProgressPacket(report));
    LOG_INFO("CKroAccessStack::ReportMediaProgressPacket, recv media progress msg, result is 0x%x.", result);
}

void CKroMediaStack::ReportStreamShutdown(const CKroPacket& report) {
    // Not const, so that the bytes can be moved into the callback below.
    auto list = Codec::ParseStreamShutDownPacket(report);
    // A list that cannot be read is logged and dropped, and the callback hears nothing of it.
    if (!list) {
        return LOG_ERROR("CKroMediaStack::ReportStreamShutdown End. ErrCode is 0x%04X. pBuf is 0x08X",
                         KRO_ERROR_MALFORMED);
    }
    const uint32_t result = UnifyCallBack(NOTIFY_TYPE_SHUTDOWN_STREAMS, std::move(*list));
    LOG_INFO("CKroMediaStack::ReportStreamShutdown End. Result is 0x%04X.", result);
}
