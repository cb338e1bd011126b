#include "middleware/api/playback.h"
#include "middleware/runtime/log.h"
#include "middleware/signalling/access_stack.h"

namespace {

/// Both lock requests say so.
constexpr const char* LOCK_PTZ_NOT_LOGGED_IN =
    "CKroAccessStack::LockPTZDevice()ULX_FALSE == m_bIsLogin, LockPTZDevice failed!";

}  // namespace

uint32_t CKroAccessStack::SendReqMsgWithSyncErrorResp(const OPERATION& operation, const Create& create,
                                                      uint32_t ulDefault) {
    return Request(operation, create, [&](auto& answer) { return Codec::ParseErrorResp(answer, ulDefault); });
}

uint32_t CKroAccessStack::ChangeUserPassWD(const IPI_CHANGEUSERPASSWD& info) {
    const auto create = [&](auto& request) { Codec::CreateChangeUserPassWDPacket(request, info); };
    return Request({.name = __func__,
                    .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
                    .texts = {.start = "CKroAccessStack::ChangeUserPassWD() Start!",
                              .end = "CKroAccessStack::ChangeUserPassWD() End,The Result:0x%04x",
                              .sendFailed = "CKroAccessStack::ChangeUserPassWD(),Send Failed!",
                              .timeout = "CKroAccessStack::ChangeUserPassWD(),WaitRespTimeout!"},
                    .endLine = OPERATION::END_LINE::ON_EVERY_PATH},
                   create, Codec::ParseChangeUserPassWDPacket);
}

uint32_t CKroAccessStack::GetSMSInfo(IPI_GETSMSINFO& info) {
    return Request({.name = __func__,
                    .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
                    .texts = {.start = "CKroAccessStack::GetSMSInfo() Start!",
                              .end = "CKroAccessStack::GetSMSInfo() End,The Result:0x%04x",
                              .notLoggedIn = "CKroAccessStack::GetSMSInfo()ULX_FALSE == m_bIsLogin, GetSMSInfo failed!",
                              .sendFailed = "CKroAccessStack::GetSMSInfo(),Send Failed!",
                              .timeout = "CKroAccessStack::GetSMSInfo(),WaitRespTimeout!(0x4006)"},
                    .endLine = OPERATION::END_LINE::UNLESS_NOT_SENT},
                   Codec::CreateGetSMSInfoPacket,
                   [&](auto& answer) { return Codec::ParseGetSMSInfoResp(answer, info); });
}

uint32_t CKroAccessStack::GetDeviceListByGroupID(DEVICE_REQ_INFO& info) {
    OPERATION operation{
        .name = __func__,
        .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
        .texts = {
            .start = "CKroAccessStack::GetDeviceListByGroupID() Start!",
            .end = "CKroAccessStack::GetDeviceListByGroupID() End,The Result:0x%04x",
            .notLoggedIn = "CKroAccessStack::GetDeviceListByGroupID()ULX_FALSE == m_bIsLogin, GetDeviceList failed!",
            .sendFailed = "CKroAccessStack::GetDeviceListByGroupID()Send Failed!(0X4004)",
            .timeout = "CKroAccessStack::GetDeviceListByGroupID()WaitRespTimeout!"}};
    const auto create = [&](auto& request) { Codec::CreateGetDeviceListPacket(request, info); };
    if (!info.bSync) {
        operation.texts.end = "";
        return SendReqMsgWithASyncResp(operation, create);
    }
    operation.texts.sendFailed = "CKroAccessStack::GetDeviceListByGroupID()Sync Send Failed!(0X4004)";
    operation.endLine = OPERATION::END_LINE::UNLESS_NOT_SENT;
    return Request(operation, create, [&](auto& answer) { return Codec::ParseDeviceListResp(answer, info); });
}

uint32_t CKroAccessStack::GetDeviceParamter(IPI_DEVICEPARAMETERS& info) {
    return Request(
        {.name = __func__,
         .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
         .texts = {.end = "CKroAccessStack::GetDeviceParamter() EndThe Result is0x%04x"},
         .endLine = OPERATION::END_LINE::UNLESS_NOT_SENT},
        [&](auto& request) { Codec::CreateGetDeviceParamterPacket(request, info); },
        [&](auto& answer) { return Codec::ParseGetParamterResp(answer, info.stConfig); });
}

uint32_t CKroAccessStack::SetDeviceParamter(const IPI_DEVICEPARAMETERS& info) {
    const auto create = [&](auto& request) { Codec::CreateSetDeviceParamterPacket(request, info); };
    return SendReqMsgWithSyncErrorResp({__func__, KRO_ERROR_FAILED}, create, KRO_ERROR_SET_PARAMETER);
}

uint32_t CKroAccessStack::GetCameraMotionDetectParamter(IPI_CAMERAMOTIONDETECT& info) {
    const auto create = [&](auto& request) { Codec::CreateGetCameraMotionDetectPacket(request, info); };
    return Request({.name = __func__,
                    .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
                    .texts = {.end = "CKroAccessStack::GetCameraMotionDetectParamter() EndThe Result is0x%04x"},
                    .endLine = OPERATION::END_LINE::UNLESS_NOT_SENT},
                   create, [&](auto& answer) { return Codec::ParseGetCameraMotionDetectResp(answer, info); });
}

uint32_t CKroAccessStack::SetCameraMotionDetectParamter(const IPI_CAMERAMOTIONDETECT& info) {
    const auto create = [&](auto& request) { Codec::CreateSetCameraMotionDetectPacket(request, info); };
    return SendReqMsgWithSyncErrorResp({__func__, KRO_ERROR_FAILED}, create, KRO_ERROR_SET_MOTION_DETECT);
}

uint32_t CKroAccessStack::RestartDevice(std::string_view deviceID) {
    return SendReqMsgWithASyncResp({.name = __func__,
                                    .ulNotLoggedIn = KRO_ERROR_FAILED,
                                    .texts = {.end = "CKroAccessStack::RestartDevice() EndThe Result is0x%04x"}},
                                   [&](auto& request) { Codec::CreateRestartDevicePacket(request, deviceID); });
}

uint32_t CKroAccessStack::DeviceControl(const DEVICE_CONTROL_INFO& info) {
    return SendReqMsgWithASyncResp({.name = __func__,
                                    .ulNotLoggedIn = KRO_ERROR_FAILED,
                                    .texts = {.end = "CKroAccessStack::DeviceControl() End,The Result:0x%04x"}},
                                   [&](auto& request) { Codec::CreateDeviceControlPacket(request, info); });
}

uint32_t CKroAccessStack::QueryUserPTZAuth(uint8_t& ucPtzAuth) {
    return Request({.name = __func__,
                    .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
                    .texts = {.sendFailed = "CKroAccessStack::QueryUserPTZAuth(),Send Failed!",
                              .timeout = "CKroAccessStack::QueryUserPTZAuth(),WaitRespTimeout!"},
                    .endLine = OPERATION::END_LINE::UNLESS_NOT_SENT},
                   Codec::CreateQueryUserPTZAuthPacket,
                   [&](auto& answer) { return Codec::ParseQueryUserPTZAuthPacket(answer, ucPtzAuth); });
}

uint32_t CKroAccessStack::LockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) {
    return Request(
        {.name = __func__,
         .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
         .texts = {.end = "CKroAccessStack::LockPTZDevice() End,The Result:0x%04x",
                   .notLoggedIn = LOCK_PTZ_NOT_LOGGED_IN,
                   .sendFailed = "CKroAccessStack::LockPTZDevice(),Send Failed!",
                   .timeout = "CKroAccessStack::LockPTZDevice(),WaitRespTimeout!"},
         .endLine = OPERATION::END_LINE::UNLESS_NOT_SENT},
        [&](auto& request) { Codec::CreateLockPTZDevicePacket(request, info); },
        [&](auto& answer) { return Codec::ParseLockPTZDevicePacket(answer, info); });
}

uint32_t CKroAccessStack::UnLockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) {
    return Request(
        {.name = __func__,
         .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
         .texts = {.notLoggedIn = LOCK_PTZ_NOT_LOGGED_IN},
         .endLine = OPERATION::END_LINE::UNLESS_NOT_SENT},
        [&](auto& request) { Codec::CreateUnLockPTZDevicePacket(request, info); },
        [&](auto& answer) { return Codec::ParseUnLockPTZDevicePacket(answer, info); });
}

uint32_t CKroAccessStack::Search(const OPERATION& operation, QUERY_RECORD_REQ_INFO& info, const Create& create,
                                 ParsePage parse) {
    // Without conditions the message cannot be made; that is found after the login is.
    if (!info.bSync) return SendReqMsgWithASyncResp(operation, create);

    RECORD_PAGE page{.ulPageIndex = info.ulPageIndex};
    const uint32_t result = Request(operation, create, [&](auto& answer) { return parse(answer, page); });
    if (result != RAVO_OK) return result;
    info.ulPageIndex = page.ulPageIndex;
    info.ulEntryCount = page.ulEntryCount;
    info.ulPageEntryCount = page.ulPageEntryCount;
    info.ulTotalPage = page.ulTotalPage;
    info.ulTotalCount = page.ulTotalCount;
    info.ulRealLen = page.data.size();
    std::ranges::copy(page.data, info.aucData);
    return RAVO_OK;
}

uint32_t CKroAccessStack::QueryRecord(QUERY_RECORD_REQ_INFO& info) {
    const OPERATION operation{__func__, KRO_ERROR_FAILED};
    if (info.pCondition && info.pCondition->QueryType == RECORD_TYPE_FRONT_END) {
        const auto create = [&](auto& request) { Codec::CreateQueryFrontRecordPacket(request, *info.pCondition); };
        return Search(operation, info, create, Codec::ParseQueryFrontRecordPacket);
    }
    const auto create = [&](auto& request) {
        if (info.pCondition) Codec::CreateQueryRecordPacket(request, *info.pCondition, info.ulPageIndex);
    };
    return Search(operation, info, create, Codec::ParseQueryRecordPacket);
}

uint32_t CKroAccessStack::QueryEventRecord(QUERY_RECORD_REQ_INFO& info) {
    const auto create = [&](auto& request) {
        if (info.pCondition) Codec::CreateQueryEventRecordPacket(request, *info.pCondition, info.ulPageIndex);
    };
    return Search({.name = __func__,
                   .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
                   .texts = {.start = "CKroAccessStack::QueryEventRecord() Start!"}},
                  info, create, Codec::ParseQueryEventRecordPacket);
}

uint32_t CKroAccessStack::QueryManualRecord(QUERY_MANUAL_RECORD_REQ_INFO& info) {
    return Request({__func__, KRO_ERROR_NOT_LOGIN}, Codec::CreateQueryManualRecordPacket,
                   [&](auto& answer) { return Codec::ParseQueryManualRecordPacket(answer, info); });
}

uint32_t CKroAccessStack::StartManualRecord(std::string_view cameraID, uint32_t ulRecordTime) {
    const auto create = [&](auto& request) { Codec::CreateStartManualRecordPacket(request, cameraID, ulRecordTime); };
    return SendReqMsgWithSyncErrorResp({.name = __func__,
                                        .ulNotLoggedIn = KRO_ERROR_FAILED,
                                        .texts = {.end = "CKroAccessStack::StartManualRecord() End,The Result:0x%04x"}},
                                       create, KRO_ERROR_START_MANUAL_RECORD);
}

uint32_t CKroAccessStack::StopManualRecord(std::string_view cameraID) {
    const auto create = [&](auto& request) { Codec::CreateStopManualRecordPacket(request, cameraID); };
    return SendReqMsgWithSyncErrorResp({.name = __func__,
                                        .ulNotLoggedIn = KRO_ERROR_FAILED,
                                        .texts = {.end = "CKroAccessStack::StopManualRecord() End,The Result:0x%04x"}},
                                       create, KRO_ERROR_STOP_MANUAL_RECORD);
}

uint32_t CKroAccessStack::SetBookMark(const BOOKMARK_INFO& info) {
    return SendReqMsgWithNoResp({.name = __func__,
                                 .ulNotLoggedIn = KRO_ERROR_NOT_LOGIN,
                                 .texts = {.end = "CKroAccessStack::SetBookMark() End,The Result:0x%04x"}},
                                [&](auto& request) { Codec::CreateSetBookMarkPacket(request, info); });
}

uint32_t CKroAccessStack::SwitchVideo(const IPI_SWITCHVIDEO& info) {
    if (!CheckIsLogined()) {
        LOG_ERROR("SwitchVideo End. Has Not Logined.");
        return KRO_ERROR_FAILED;
    }
    LOG_INFO("SwitchVideo Start. MUID is %d. AnalogCameraID is %d. TrunkID is %d.", info.ulMUID, info.ulAnalogCameraID,
             info.ulTrunkID);
    const auto create = [&](auto& request) { Codec::CreateSwitchVideoPacket(request, m_ulConsoleID, info); };
    return SendReqMsgWithSyncErrorResp(
        {.name = __func__,
         .ulNotLoggedIn = NO_LOGIN_NEEDED,
         .texts = {.start = "", .createFailed = "SwitchVideo End. CreateSwitchVideoPacket Failed. ErrCode is 0x%04X."}},
        create, KRO_ERROR_SWITCH_VIDEO);
}

uint32_t CKroAccessStack::DCAPTZControl(const IPI_DCAPTZControl& info) {
    if (!CheckIsLogined()) {
        LOG_ERROR("DCAPTZControl End. Has Not Logined.");
        return KRO_ERROR_FAILED;
    }
    LOG_INFO("DCAPTZControl Start. MUID is %d. AnalogCameraID is %d. ControlCode is 0x%04X. Param is %d", info.ulMUID,
             info.ulAnalogCameraID, info.lControlCode, info.lParam);
    const auto create = [&](auto& request) { Codec::CreateDCAPTZControlPacket(request, m_ulConsoleID, info); };
    return SendReqMsgWithSyncErrorResp(
        {.name = __func__,
         .ulNotLoggedIn = NO_LOGIN_NEEDED,
         .texts = {.start = "",
                   .createFailed = "DCAPTZControl End. CreateDCAPTZControlPacket Failed. ErrCode is 0x%04X."}},
        create, KRO_ERROR_DCA_PTZ_CONTROL);
}

uint32_t CKroAccessStack::AsyncResp(const IPI_ASYNCRESP& info) {
    if (!CheckIsLogined()) {
        LOG_ERROR("AsyncResp End. Has Not Logined.");
        return KRO_ERROR_FAILED;
    }
    LOG_INFO("AsyncResp Start. ReqNo = 0x%04X. ReqType = 0x%04X. RespCode = 0x%04X.", info.ReqNo, info.ReqType,
             info.RespCode);
    const auto create = [&](auto& response) { Codec::CreateErrorRespPacket(response, info.ReqType, info.RespCode); };
    return SendReqMsgWithNoResp({.name = __func__,
                                 .ulNotLoggedIn = NO_LOGIN_NEEDED,
                                 .usTransNum = info.ReqNo | KRO_ANSWER_BIT,
                                 .texts = {.start = ""}},
                                create);
}
