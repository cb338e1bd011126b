#include "middleware/signalling/media_stack.h"

#include "middleware/runtime/log.h"
#include "middleware/signalling/message_mgr.h"

namespace {

using Codec = CKroMediaPacket;

constexpr int32_t LEVEL_OF(uint32_t ulResult) {
    return ulResult == RAVO_OK ? LOG_LEVEL_INFO : LOG_LEVEL_ERROR;
}

}  // namespace

uint32_t CKroMediaStack::Send(const MEDIA_TEXTS& texts, const Create& create, const Parse& parse, uint32_t ulSendFailed,
                              std::optional<uint16_t> usTransNum, std::source_location where) {
    if (texts.name) LOG_FROM(where, LOG_LEVEL_INFO, "%s Start.", texts.name);
    if (!m_messageMgr.GetLoginFlag()) {
        LOG_FROM(where, LOG_LEVEL_ERROR, "%s", texts.notLoggedIn);
        return KRO_ERROR_NOT_LOGIN;
    }
    const auto request = m_messageMgr.GetIdlePacket();
    request->Address(usTransNum ? *usTransNum : m_messageMgr.GetTransNo(), m_messageMgr.GetSession());
    create(*request);
    if (!request->Finish()) return KRO_ERROR_FAILED;

    if (!parse) {
        if (m_messageMgr.SendMessage(*request) == RAVO_OK) return RAVO_OK;
        LOG_FROM(where, LOG_LEVEL_ERROR, "%s", texts.sendFailed);
        return ulSendFailed;
    }
    const auto answer = m_messageMgr.GetIdlePacket();
    switch (m_messageMgr.SendAndWaitResp(*request, *answer)) {
    case RAVO_OK: return parse(*answer);
    case KRO_ERROR_SEND: LOG_FROM(where, LOG_LEVEL_ERROR, "%s", texts.sendFailed); return ulSendFailed;
    default: LOG_FROM(where, LOG_LEVEL_ERROR, "%s", texts.waitTimeout); return KRO_ERROR_TIMEOUT;
    }
}

uint32_t CKroMediaStack::InitMediaControlStack() {
    LOG_INFO("InitMediaControlStack Start.");
    LOG_INFO("InitMediaControlStack End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CKroMediaStack::ReleaseMediaControlStack() {
    LOG_INFO("ReleaseMediaControlStack Start.");
    LOG_INFO("ReleaseMediaControlStack End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CKroMediaStack::StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) {
    const uint32_t result = Send(
        {"StartRealVideoChannel", "CKroMediaStack::StartRealVideoChannel(),ULX_FALSE == m_bIsLogin,Logined !(0x4008)",
         "CKroMediaStack::StartRealVideoChannel(),Send Failed!(0X4004)",
         "CKroMediaStack::StartRealVideoChannel(),WaitRespTimeout!(0x4006)"},
        [&](auto& request) { Codec::CreateStartRealVideoPacket(request, info); },
        [&](auto& answer) { return Codec::ParseRealVideoResp(answer, info); }, KRO_ERROR_SEND);
    LOG_AT(LEVEL_OF(result), "CKroMediaStack::StartRealVideoChannel() End,The Result:0x%04x", result);
    return result;
}

uint32_t CKroMediaStack::StartRecordChannel(RECORD_CHANNEL_INFO& info) {
    const uint32_t result = Send(
        {"StartRecordChannel", "CKroMediaStack::StartRecordChannel(),ULX_FALSE == m_bIsLogin,Logined !(0x4008)",
         "CKroMediaStack::StartRecordChannel(),Send Failed!(0X4004)",
         "CKroMediaStack::StartRecordChannel(),WaitRespTimeout!(0x4006)"},
        [&](auto& request) { Codec::CreateStartRecordChannelPacket(request, info); },
        [&](auto& answer) { return Codec::ParseStartRecordChannelPacket(answer, info); }, KRO_ERROR_SEND);
    LOG_AT(LEVEL_OF(result), "CKroMediaStack::StartRecordChannel() End,The Result:0x%04x", result);
    return result;
}

uint32_t CKroMediaStack::PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) {
    const uint32_t result = Send(
        {"PlayRecordCtrl", "CKroMediaStack::PlayRecordCtrl(),ULX_FALSE == m_bIsLogin,Logined !(0x4008)",
         "CKroMediaStack::PlayRecordCtrl(),Send Failed!(0X4004)"},
        [&](auto& request) { Codec::CreateVCRRequestPacket(request, ulStreamID, command); }, {}, KRO_ERROR_SEND);
    LOG_AT(LEVEL_OF(result), "CKroMediaStack::PlayRecordCtrl() End,The Result:0x%04x", result);
    return result;
}

// A stream ends with the link, so the caller of these two has nothing to make good when they cannot be sent.

uint32_t CKroMediaStack::StopRealVideoChannel(uint32_t ulStreamID) {
    const uint32_t result = Send(
        {"StopRealVideoChannel", "CKroMediaStack::StopRealVideoChannel(),ULX_TRUE != m_bIsLogin, Is Not login!(0x4008)",
         "CKroAccessStack::StopRealVideoChannel(),Send Failed!(0X4004)"},
        [&](auto& request) { Codec::CreateStopRealVideoPacket(request, ulStreamID); }, {}, RAVO_OK);
    LOG_AT(LEVEL_OF(result), "StopRealVideoChannel End. Result is 0x%04X.", result);
    return result;
}

uint32_t CKroMediaStack::RequestKeyFrame(std::string_view cameraID) {
    const uint32_t result = Send(
        {"RequestKeyFrame", "CKroMediaStack::RequestKeyFrame(),ULX_TRUE != m_bIsLogin, Is Not login!(0x4008)",
         "CKroAccessStack::RequestKeyFrame(),Send Failed!(0X4004)"},
        [&](auto& request) { Codec::CreateRequestKeyFrame(request, cameraID); }, {}, RAVO_OK);
    LOG_AT(LEVEL_OF(result), "RequestKeyFrame End. Result is 0x%04X.", result);
    return result;
}

uint32_t CKroMediaStack::NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) {
    const uint16_t usTransNum = progress.TransactionNo;
    LOG_INFO("Enter CKroMediaStack::NotifySendMediaProgressReportRsp()StreamID(%d), TransactionNo(%d)",
             progress.StreamID, usTransNum);
    // The answer carries the report's own number.
    const uint32_t result = Send(
        {nullptr, "NotifySendMediaProgressReportRsp End. Has Not Logined.",
         "CKroMediaStack::NotifySendMediaProgressReportRsp():Fail to send media progress report response."},
        [&](auto& response) { Codec::CreateMediaProgressRspPacket(response, progress.StreamID); }, {},
        KRO_ERROR_PROGRESS_RSP, usTransNum | KRO_ANSWER_BIT);
    if (result == RAVO_OK) {
        LOG_INFO(
            "CKroMediaStack::NotifySendMediaProgressReportRsp, send media progress rsp msg,StreamID(%d), "
            "TransactionNo(%d) successfully",
            progress.StreamID, usTransNum);
    }
    return result;
}

void CKroMediaStack::HandleReportPacket(const CKroPacket& report) {
    switch (report.GetMsgType()) {
    case MSG_MEDIA_PROGRESS: return ReportMediaProgressPacket(report);
    case MSG_STREAM_SHUTDOWN: return ReportStreamShutdown(report);
    }
}

void CKroMediaStack::ReportMediaProgressPacket(const CKroPacket& report) {
    MEDIA_PROGRESS_INFO progress = Codec::ParsePlayProgressPacket(report);
    const uint32_t result =
        UnifyCallBack(NOTIFY_TYPE_MEDIA_PROGRESS, std::span(reinterpret_cast<uint8_t*>(&progress), sizeof progress));
    LOG_INFO("CKroAccessStack::ReportMediaProgressPacket, recv media progress msg, result is 0x%x.", result);
}

void CKroMediaStack::ReportStreamShutdown(const CKroPacket& report) {
    auto list = Codec::ParseStreamShutDownPacket(report);
    if (!list) {
        return LOG_ERROR("CKroMediaStack::ReportStreamShutdown End. ErrCode is 0x%04X. pBuf is 0x08X",
                         KRO_ERROR_MALFORMED);
    }
    const uint32_t result = UnifyCallBack(NOTIFY_TYPE_SHUTDOWN_STREAMS, *list);
    LOG_AT(LEVEL_OF(result), "CKroMediaStack::ReportStreamShutdown End. Result is 0x%04X.", result);
}

uint32_t CKroMediaStack::UnifyCallBack(uint32_t ulNotifyType, std::span<uint8_t> body) {
    if (m_callback.IsRegistered()) return m_callback.RaiseBytes(ulNotifyType, body);
    LOG_ERROR("Error From CTcpConnTask::UnifyCallBack. UnifyCallBack's Fun is NULL.");
    return RAVO_ERROR_NULL_POINTER;
}
