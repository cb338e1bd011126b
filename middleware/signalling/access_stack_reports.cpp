// What the server says unasked, and its answers to requests that nobody waited for.

#include "middleware/runtime/log.h"
#include "middleware/signalling/access_stack.h"
#include "platform/text/text.h"

namespace {

constexpr uint16_t ID_TYPE_USER = 0;
constexpr uint16_t STATUS_USER_DELETED = 4;
constexpr int DEVICE_RIGHT_SHIFT = 4;

constexpr size_t DEVICE_LIST_TAIL_SIZE = 2;

}  // namespace

void CKroAccessStack::HandleReportPacket(const CKroPacket& report) {
    switch (report.GetMsgType()) {
    case MSG_HEART_BEAT: {
        const uint32_t ulReceived = ++m_lRecvHeartCount;
        LOG_INFO("CKroAccessStack::HandleHeartBeat(),Current RecvHeartCount:%u.", ulReceived);
        return UnifyCallBack(NOTIFY_TYPE_SERVER_TIME, Codec::ParseHeartBeatPacket(report));
    }
    case MSG_DEVICE_STATUS: return UnifyCallBack(NOTIFY_TYPE_DEVICE_STATUS, Codec::ParseDeviceStatusPacket(report));
    case MSG_STATUS_NOTIFY: return HandleStatusNotifyPacket(report);
    case MSG_MANUAL_RECORD_STATUS:
        return RaiseReport(NOTIFY_TYPE_MANUAL_RECORD_STATUS, report, Codec::ParseManualRecordStatusPacket(report));
    case MSG_PTZ_STATUS: return RaiseReport(NOTIFY_TYPE_PTZ_LOCK_STATUS, report, Codec::ParsePTZStatusPacket(report));
    case MSG_ACD_SWITCH_VIDEO:
        return RaiseReport(NOTIFY_TYPE_ACD_SWITCH_VIDEO_REQ, report, Codec::ParseACDSwitchVideoPacket(report));
    case MSG_ACD_PTZ_CONTROL:
        return RaiseReport(NOTIFY_TYPE_ACD_PTZ_CONTROL_REQ, report, Codec::ParseACDPTZControlPacket(report));
    }
}

void CKroAccessStack::HandleAlarmPacket(const CKroPacket& alarm) {
    RaiseReport(NOTIFY_TYPE_ALARM_ACTION, alarm, Codec::ParseAlarmReportPacket(alarm));
}

void CKroAccessStack::HandleStatusNotifyPacket(const CKroPacket& report) {
    const STATUS_NOTIFY_INFO notice = Codec::ParseStatusNotifyPacket(report);
    if (notice.IDType == ID_TYPE_USER && notice.Status == STATUS_USER_DELETED) {
        ReportError(KRO_ERROR_USER_DELETED);
        LOG_INFO("HandleStatusNotifyPacket End. User Delete Notify.");
    } else if (const uint32_t ulRight = notice.Status >> DEVICE_RIGHT_SHIFT) {
        DEVICE_RIGHT_INFO right{.ulDeviceRight = ulRight, .ulFlag = notice.IDType};
        SetField(right.szDeviceID, FieldText(notice.NotifyID));
        UnifyCallBack(NOTIFY_TYPE_DEVICE_RIGHT, right);
        LOG_INFO("HandleStatusNotifyPacket End. Device Right Change Notify.");
    } else {
        LOG_INFO("HandleStatusNotifyPacket End. Notify Not Handle. Status is 0x%04X. IDType is %d. DeviceID is %.20s.",
                 notice.Status, notice.IDType, notice.NotifyID);
    }
}

void CKroAccessStack::ReportError(uint32_t ulErrorCode) {
    LOG_WARNING("CKroAccessStack::ReportError() StartError Code:%u!", ulErrorCode);
    UnifyCallBack(NOTIFY_TYPE_ERROR, ERROR_INFO{.lErrorCode = ulErrorCode});
}

void CKroAccessStack::HandleAsyncPacket(uint16_t usRequestType, const CKroPacket* pAnswer) {
    switch (usRequestType) {
    case MSG_GET_DEVICE_LIST: return ReportAsyncDevList(pAnswer);
    case MSG_QUERY_RECORD:
        return ReportAsyncRecord(NOTIFY_TYPE_ASYNC_RECORD, pAnswer, Codec::ParseQueryRecordAsyncPacket);
    case MSG_QUERY_FRONT_RECORD:
        return ReportAsyncRecord(NOTIFY_TYPE_ASYNC_RECORD, pAnswer, Codec::ParseQueryFrontRecordAsyncPacket);
    case MSG_QUERY_EVENT_RECORD:
        return ReportAsyncRecord(NOTIFY_TYPE_ASYNC_EVENT_RECORD, pAnswer, Codec::ParseQueryEventRecordAsyncPacket);
    case MSG_CONSOLE_REGISTER:
        return ReportAsyncResp(ASYNC_REQ_TYPE_CONSOLE_REGISTER, "ConsoleRegister", pAnswer, KRO_ERROR_CONSOLE_REGISTER);
    }

    if (!pAnswer) return;  // the expiry of the other two is not reported
    switch (usRequestType) {
    case MSG_DEVICE_CONTROL:
        return ReportAsyncResp(ASYNC_REQ_TYPE_DEVICE_CONTROL, "DeviceControl", pAnswer, KRO_ERROR_DEVICE_CONTROL);
    case MSG_RESTART_DEVICE:
        return ReportAsyncResp(ASYNC_REQ_TYPE_RESTART_DEVICE, "RestartDevice", pAnswer, KRO_ERROR_RESTART_DEVICE);
    }
}

void CKroAccessStack::ReportAsyncDevList(const CKroPacket* pAnswer) {
    std::vector<DEVICE_NODE_INFO> nodes;
    const uint32_t result = pAnswer ? Codec::ParseAsyncDeviceList(*pAnswer, nodes) : KRO_ERROR_TIMEOUT;
    std::vector<uint8_t> list = MakeList(ASYNC_DEVLIST_INFO{result, static_cast<uint32_t>(nodes.size())}, nodes);
    CByteWriter(list).Zeros(DEVICE_LIST_TAIL_SIZE);
    UnifyCallBack(NOTIFY_TYPE_DEVICE_LIST, std::move(list));
}

void CKroAccessStack::ReportAsyncRecord(uint32_t ulNotifyType, const CKroPacket* pAnswer, ParsePage parse) {
    RECORD_PAGE page;
    const uint32_t result = pAnswer ? parse(*pAnswer, page) : KRO_ERROR_TIMEOUT;
    UnifyCallBack(ulNotifyType, ASYNC_RECORD_LIST_INFO{.ulResult = result,
                                                       .ulPageIndex = page.ulPageIndex,
                                                       .ulEntryCount = page.ulEntryCount,
                                                       .ulPageEntryCount = page.ulPageEntryCount,
                                                       .pData = page.data.empty() ? nullptr : page.data.data(),
                                                       .ulRealLen = static_cast<uint32_t>(page.data.size()),
                                                       .ulTotalCount = page.ulTotalCount,
                                                       .ulTotalPage = page.ulTotalPage});
}

void CKroAccessStack::ReportAsyncResp(uint32_t ulReqType, const char* request, const CKroPacket* pAnswer,
                                      uint32_t ulDefault) {
    const uint32_t result = pAnswer ? Codec::ParseErrorResp(*pAnswer, request, ulDefault) : KRO_ERROR_TIMEOUT;
    LOG_INFO("ReportAsyncResp Start. ReqType = 0x%04X. RespCode = 0x%04X.", ulReqType, result);
    UnifyCallBack(NOTIFY_TYPE_ASYNC_RESP, ASYNC_RESP_INFO{ulReqType, result});
}
