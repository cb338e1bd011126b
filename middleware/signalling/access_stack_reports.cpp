// What the server says unasked, and its answers to requests that nobody waited for.

#include "middleware/runtime/log.h"
#include "middleware/signalling/access_stack.h"
#include "middleware/signalling/message_mgr.h"
#include "platform/text/text.h"

namespace {

constexpr uint16_t ID_TYPE_USER = 0;
constexpr uint16_t STATUS_USER_DELETED = 4;
constexpr int DEVICE_RIGHT_SHIFT = 4;

constexpr size_t DEVICE_LIST_TAIL_SIZE = 2;

}  // namespace

void CKroAccessStack::HandleReportPacket(const CKroPacket& report) {
    switch (report.GetMsgType()) {
    case MSG_HEART_BEAT: return HandleHeartBeat(report);
    case MSG_DEVICE_STATUS: return ReportDeviceState(report);
    case MSG_STATUS_NOTIFY: return HandleStatusNotifyPacket(report);
    case MSG_ACD_SWITCH_VIDEO: return HandleACDSwitchVideoPacket(report);
    case MSG_MANUAL_RECORD_STATUS: return ReportManualRecordStatus(report);
    case MSG_PTZ_STATUS: return ReportPTZStatus(report);
    case MSG_ACD_PTZ_CONTROL: return HandleACDPTZControlPacket(report);
    }
}

void CKroAccessStack::HandleHeartBeat(const CKroPacket& report) {
    const uint32_t ulReceived = ++m_lRecvHeartCount;
    LOG_INFO("CKroAccessStack::HandleHeartBeat(),Current RecvHeartCount:%u.", ulReceived);
    UnifyCallBack(NOTIFY_TYPE_SERVER_TIME, Codec::ParseHeartBeatPacket(report));
}

void CKroAccessStack::ReportDeviceState(const CKroPacket& report) {
    RaiseReport(NOTIFY_TYPE_DEVICE_STATUS, report, Codec::ParseDeviceStatusPacket(report),
                {.malformed = "CKroAccessStack::ReportDeviceState()Parse DeviceStatus Packet Failed!"});
}

void CKroAccessStack::HandleStatusNotifyPacket(const CKroPacket& report) {
    LOG_INFO("HandleStatusNotifyPacket Start.");
    const STATUS_NOTIFY_INFO notice = Codec::ParseStatusNotifyPacket(report);
    if (notice.IDType == ID_TYPE_USER && notice.Status == STATUS_USER_DELETED) {
        ReportError(KRO_ERROR_USER_DELETED);
        LOG_INFO("HandleStatusNotifyPacket End. User Delete Notify.");
    } else if (const uint32_t ulRight = notice.Status >> DEVICE_RIGHT_SHIFT) {
        ReportDeviceRight(ulRight, notice.IDType, FieldText(notice.NotifyID));
        LOG_INFO("HandleStatusNotifyPacket End. Device Right Change Notify.");
    } else {
        LOG_INFO("HandleStatusNotifyPacket End. Notify Not Handle. Status is 0x%04X. IDType is %d. DeviceID is %.20s.",
                 notice.Status, notice.IDType, notice.NotifyID);
    }
}

void CKroAccessStack::ReportDeviceRight(uint32_t ulRight, uint32_t ulFlag, std::string_view deviceID) {
    LOG_INFO("ReportDeviceRight Start. DeviceRight is 0x%04X. Flag is %d. DeviceID is %.20s.", ulRight, ulFlag,
             std::string(deviceID).c_str());
    DEVICE_RIGHT_INFO right{.ulDeviceRight = ulRight, .ulFlag = ulFlag};
    SetField(right.szDeviceID, deviceID);
    UnifyCallBack(NOTIFY_TYPE_DEVICE_RIGHT, right);
}

void CKroAccessStack::HandleACDSwitchVideoPacket(const CKroPacket& report) {
    // The codec says why it refuses a request.
    RaiseReport(NOTIFY_TYPE_ACD_SWITCH_VIDEO_REQ, report, Codec::ParseACDSwitchVideoPacket(report),
                {.end = "HandleACDSwitchVideoPacket End. Result = 0x%04X.", .malformed = ""});
}

void CKroAccessStack::HandleACDPTZControlPacket(const CKroPacket& report) {
    RaiseReport(NOTIFY_TYPE_ACD_PTZ_CONTROL_REQ, report, Codec::ParseACDPTZControlPacket(report),
                {.end = "HandleACDPTZControlPacket End. Result = 0x%04X.", .malformed = ""});
}

void CKroAccessStack::ReportPTZStatus(const CKroPacket& report) {
    RaiseReport(NOTIFY_TYPE_PTZ_LOCK_STATUS, report, Codec::ParsePTZStatusPacket(report),
                {.end = "CKroAccessStack::ReportPTZStatus() End. Result is 0x%04X.",
                 .malformed = "CKroAccessStack::ReportPTZStatus()Parse PTZStatus PacketFailed!"});
}

void CKroAccessStack::ReportManualRecordStatus(const CKroPacket& report) {
    RaiseReport(
        NOTIFY_TYPE_MANUAL_RECORD_STATUS, report, Codec::ParseManualRecordStatusPacket(report),
        {.malformed =
             "CKroAccessStack::ReportManualRecordStatus(),ULX_OK != lResultParse ManualRecord Status Packet Failed!"});
}

void CKroAccessStack::HandleAlarmPacket(const CKroPacket& alarm) {
    auto message = Codec::ParseAlarmReportPacket(alarm);
    if (!message) {
        return LOG_ERROR("CKroAccessStack::HandleAlarmPacket End. ErrCode is 0x%04X. pAlarmMsg is 0x%08X.",
                         KRO_ERROR_ALARM_REPORT, 0u);
    }
    const uint32_t result = UnifyCallBack(NOTIFY_TYPE_ALARM_ACTION, std::move(*message));
    LOG_INFO("CKroAccessStack::HandleAlarmPacket End. Result is 0x%04X.", result);
}

void CKroAccessStack::ReportError(uint32_t ulErrorCode) {
    LOG_INFO("CKroAccessStack::ReportError() StartError Code:%u!", ulErrorCode);
    if (ulErrorCode == KRO_ERROR_LINK_LOST) return m_messageMgr.AbortConnection(KRO_ERROR_LINK_LOST);
    RaiseError(ulErrorCode);
}

void CKroAccessStack::LinkLost(uint32_t ulErrorCode) {
    // A loss that began with ReportError has said so already.
    if (ulErrorCode != KRO_ERROR_LINK_LOST) LOG_INFO("CKroAccessStack::ReportError() StartError Code:%u!", ulErrorCode);
    RaiseError(KRO_ERROR_LINK_LOST);
}

void CKroAccessStack::RaiseError(uint32_t ulErrorCode) {
    // Nothing is renewed for a session that has gone with its link; one opened since keeps its own.
    if (ulErrorCode == KRO_ERROR_LINK_LOST && !m_messageMgr.GetLoginFlag()) CancelTriggers();
    const uint32_t result = UnifyCallBack(NOTIFY_TYPE_ERROR, ERROR_INFO{.lErrorCode = ulErrorCode});
    LOG_INFO("CKroAccessStack::ReportError() End. Result is 0x%04X.", result);
}

void CKroAccessStack::HandleAsyncPacket(uint16_t usRequestType, const CKroPacket* pAnswer) {
    if (!pAnswer) LOG_WARNING("CKroAccessStack::HandleAsyncPacket()ULX_NULL == pPacket!");
    const uint32_t result = pAnswer ? RAVO_OK : KRO_ERROR_TIMEOUT;
    switch (usRequestType) {
    case MSG_GET_DEVICE_LIST: return ReportAsyncDevList(result, pAnswer);
    case MSG_QUERY_FRONT_RECORD: return ReportAsyncFrontRecord(result, pAnswer);
    case MSG_QUERY_RECORD: return ReportAsyncRecord(result, pAnswer);
    case MSG_QUERY_EVENT_RECORD: return ReportAsyncEventRecord(result, pAnswer);
    case MSG_CONSOLE_REGISTER: return ReportAsyncConsoleRegister(result, pAnswer);
    case MSG_DEVICE_CONTROL:
    case MSG_RESTART_DEVICE:
        if (pAnswer) HandleAsyncErrorResp(usRequestType, *pAnswer);  // their expiry is not reported
        return;
    }
}

void CKroAccessStack::ReportAsyncDevList(uint32_t ulResult, const CKroPacket* pAnswer) {
    std::vector<DEVICE_NODE_INFO> nodes;
    if (pAnswer) {
        ulResult = Codec::ParseAsyncDeviceList(*pAnswer, nodes);
    } else {
        LOG_WARNING("CKroAccessStack::ReportAsyncDevList()handle timeout Resp!");
    }
    std::vector<uint8_t> list = MakeList(ASYNC_DEVLIST_INFO{ulResult, static_cast<uint32_t>(nodes.size())}, nodes);
    CByteWriter(list).Zeros(DEVICE_LIST_TAIL_SIZE);
    const uint32_t result = UnifyCallBack(NOTIFY_TYPE_DEVICE_LIST, std::move(list));
    LOG_INFO("CKroAccessStack::ReportAsyncDevList End. Result is 0x%04X.", result);
}

void CKroAccessStack::ReportAsyncRecord(uint32_t ulResult, const CKroPacket* pAnswer) {
    ReportRecordList("CKroAccessStack::ReportAsyncRecord()", NOTIFY_TYPE_ASYNC_RECORD, ulResult, pAnswer,
                     Codec::ParseQueryRecordAsyncPacket);
}

void CKroAccessStack::ReportAsyncFrontRecord(uint32_t ulResult, const CKroPacket* pAnswer) {
    ReportRecordList("CKroAccessStack::ReportAsyncFrontRecord()", NOTIFY_TYPE_ASYNC_RECORD, ulResult, pAnswer,
                     Codec::ParseQueryFrontRecordAsyncPacket);
}

void CKroAccessStack::ReportAsyncEventRecord(uint32_t ulResult, const CKroPacket* pAnswer) {
    ReportRecordList("CKroAccessStack::ReportAsyncEventRecord()", NOTIFY_TYPE_ASYNC_EVENT_RECORD, ulResult, pAnswer,
                     Codec::ParseQueryEventRecordAsyncPacket);
}

void CKroAccessStack::ReportRecordList(const char* prefix, uint32_t ulNotifyType, uint32_t ulResult,
                                       const CKroPacket* pAnswer, ParsePage parse) {
    RECORD_PAGE page;
    // A decoded answer comes in a whole result block, zeroed behind its entries, as a synchronous one does.
    std::vector<uint8_t> block;
    if (!pAnswer) {
        LOG_WARNING("%shandle timeout Resp!", prefix);
    } else if (ulResult = parse(*pAnswer, page); ulResult == RAVO_OK) {
        block.resize(RAVO_ANSWER_BUFFER_SIZE);
        std::ranges::copy(page.data, block.begin());
    }
    const uint32_t result =
        UnifyCallBack(ulNotifyType, ASYNC_RECORD_LIST_INFO{.ulResult = ulResult,
                                                           .ulPageIndex = page.ulPageIndex,
                                                           .ulEntryCount = page.ulEntryCount,
                                                           .ulPageEntryCount = page.ulPageEntryCount,
                                                           .pData = block.empty() ? nullptr : block.data(),
                                                           .ulRealLen = static_cast<uint32_t>(page.data.size()),
                                                           .ulTotalCount = page.ulTotalCount,
                                                           .ulTotalPage = page.ulTotalPage});
    LOG_INFO("%s End. Result is 0x%04X.", prefix, result);
}

void CKroAccessStack::ReportAsyncConsoleRegister(uint32_t ulResult, const CKroPacket* pAnswer) {
    LOG_INFO("ReportAsyncConsoleRegister Start. RespCode = 0x%04X. pPacket = %p.", ulResult,
             static_cast<const void*>(pAnswer));
    if (pAnswer) ulResult = Codec::ParseErrorResp(*pAnswer, KRO_ERROR_CONSOLE_REGISTER);
    ReportAsyncResp(ASYNC_REQ_TYPE_CONSOLE_REGISTER, ulResult);
    LOG_INFO("ReportAsyncConsoleRegister End. Result = 0x%04X.", ulResult);
}

void CKroAccessStack::HandleAsyncErrorResp(uint16_t usRequestType, const CKroPacket& answer) {
    LOG_INFO("HandleAsyncErrorResp Start. ReqMsgType = 0x%04X.", usRequestType);
    if (usRequestType == MSG_DEVICE_CONTROL) {
        ReportAsyncResp(ASYNC_REQ_TYPE_DEVICE_CONTROL, Codec::ParseErrorResp(answer, KRO_ERROR_DEVICE_CONTROL));
    } else {
        ReportAsyncResp(ASYNC_REQ_TYPE_RESTART_DEVICE, Codec::ParseErrorResp(answer, KRO_ERROR_RESTART_DEVICE));
    }
}

uint32_t CKroAccessStack::ReportAsyncResp(uint32_t ulReqType, uint32_t ulRespCode) {
    LOG_INFO("ReportAsyncResp Start. ReqType = 0x%04X. RespCode = 0x%04X.", ulReqType, ulRespCode);
    return UnifyCallBack(NOTIFY_TYPE_ASYNC_RESP, ASYNC_RESP_INFO{ulReqType, ulRespCode});
}
