// The device tree, device settings, PTZ and the console of an analog matrix.

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"

namespace {

/// No group means the whole tree.
IPI_GETDEVICELIST MakeListRequest(const std::string& groupID, int32_t queryType) {
    // An empty group overrides the caller's query type as well as the ID: with "" and any type,
    // the request asks for the whole tree from ROOT_GROUP_ID.
    IPI_GETDEVICELIST request{.lQueryType = groupID.empty() ? QUERY_TYPE_WHOLE_TREE : queryType};
    PutID(request.szGroupID, groupID.empty() ? ROOT_GROUP_ID : groupID);
    return request;
}

}  // namespace

// Leaves lSync at 0 and gives no buffer, so the return value speaks for the request alone and not
// for the list.
int32_t CPelmoCtrl::GetDeviceListAsync(Text sGroupID, int32_t lType) {
    IPI_GETDEVICELIST request = MakeListRequest(sGroupID, lType);
    return m_Ravo.GetDeviceList(&request);
}

std::string CPelmoCtrl::GetDeviceListSync(Text sGroupID, int32_t lType) {
    // Room for the largest list is set aside up front, on the heap; the request borrows it, so the
    // vector has to outlive the call.
    std::vector<DEVICE_NODE_INFO> devices(MAX_DEVICE_NODES);
    IPI_GETDEVICELIST request = MakeListRequest(sGroupID, lType);
    request.lSync = 1;
    request.pDevListInfoBuf = devices.data();
    // The length is given in bytes, while the count that comes back is in nodes.
    request.ulDevListInfoBufLen = std::span(devices).size_bytes();
    const int32_t result = m_Ravo.GetDeviceList(&request);
    // The count is used only after success, and the text covers just the nodes that were filled,
    // not the whole buffer.
    return result ? ErrorText(result) : DeviceListText({devices.data(), request.ulDeviceCount});
}

std::string CPelmoCtrl::GetDeviceParameters(Nullable sDeviceID, Nullable sDevParamTypeList) {
    IPI_DEVICEPARAMETERS request{};
    // The order matters: both null checks come before the values are dereferenced.
    // ReadParameterTypes also enters the wanted types in the request.
    if (!sDeviceID || !sDevParamTypeList || !ReadParameterTypes(*sDevParamTypeList, request)) {
        return DeviceParametersText(Invalid(__func__), request);
    }
    PutID(request.szDeviceID, *sDeviceID);
    // The record is passed by reference, so the text sees what the call filled in, whichever
    // argument is evaluated first.
    return DeviceParametersText(m_Ravo.GetDeviceParameters(&request), request);
}

int32_t CPelmoCtrl::SetDeviceParameters(Nullable sDeviceID, Nullable sDevParamList) {
    IPI_DEVICEPARAMETERS request{};
    // A list that cannot be read is refused as a whole, before anything is sent to the device.
    if (!sDeviceID || !sDevParamList || !ReadParameterValues(*sDevParamList, request)) return Invalid(__func__);
    PutID(request.szDeviceID, *sDeviceID);
    return m_Ravo.SetDeviceParameters(&request);
}

std::string CPelmoCtrl::GetCameraMotionDetectParamters(Nullable sCameraID) {
    IPI_CAMERAMOTIONDETECT request{};
    // Even a refusal is answered as a text, so that the page can read the result in the same way
    // each time.
    if (!sCameraID) return MotionDetectText(Invalid(__func__), request);
    PutID(request.szCameraID, *sCameraID);
    return MotionDetectText(m_Ravo.GetCameraMotionDetectParamters(&request), request);
}

int32_t CPelmoCtrl::SetCameraMotionDetectParamters(Nullable sCameraID, int32_t lFullScreenFlag,
                                                   uint32_t ulAlarmStartBlocks, uint32_t ulAlarmStopBlocks,
                                                   Nullable sMotionDetectMatrix) {
    if (!sCameraID) return Invalid(__func__);
    IPI_CAMERAMOTIONDETECT request{.detectType = static_cast<uint8_t>(lFullScreenFlag),
                                   .alarmStartBlocks = static_cast<uint16_t>(ulAlarmStartBlocks),
                                   .alarmStopBlocks = static_cast<uint16_t>(ulAlarmStopBlocks)};
    PutID(request.szCameraID, *sCameraID);
    // The matrix matters only for detection by area; otherwise it is not even read, and null is
    // accepted. With detection by area, null is treated as an empty matrix and left to
    // ReadMotionMatrix to judge.
    if (lFullScreenFlag == MOTION_DETECT_BY_AREA && !ReadMotionMatrix(sMotionDetectMatrix.value_or(""), request)) {
        return Invalid(__func__);
    }
    return m_Ravo.SetCameraMotionDetectParamters(&request);
}

int32_t CPelmoCtrl::RestartDevice(Nullable sDeviceID) {
    // The temporary string lives until the call has returned, so the pointer is valid for that
    // long and no longer.
    return sDeviceID ? m_Ravo.RestartDevice(WireID(*sDeviceID).c_str()) : Invalid(__func__);
}

// Gives the middleware's answer, or -1 when the question itself failed, so a failure is not
// mistaken for a camera without PTZ. The error code is not passed on.
int32_t CPelmoCtrl::HasPTZ(Text sCameraID) {
    int32_t has = 0;
    return m_Ravo.HasPTZ(WireID(sCameraID).c_str(), &has) == RAVO_OK ? has : -1;
}

// Acts on the pane's current business. Without one, FindBIDByHwnd logs it and Ask returns its
// error without calling the middleware.
int32_t CPelmoCtrl::PTZControl(int32_t hWnd, int32_t lCommand, int32_t lValue) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::PTZControl, lCommand, lValue);
}

int32_t CPelmoCtrl::LockPTZ(int32_t hWnd, int32_t lLockFlg, uint32_t ulLockTime) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::LockPTZ, lLockFlg, ulLockTime);
}

// Addresses the camera by ID, so it needs no pane and no running video, unlike PTZControl.
int32_t CPelmoCtrl::UnifyPTZControl(Text sDeviceID, int32_t lCommand, int32_t lValue) {
    // The casts are spelled out because braces forbid a narrowing conversion. The bits are kept: a
    // value of -1 is sent as 4294967295.
    IPI_UNIFYPTZCONTROL request{.ulCommand = uint32_t(lCommand), .ulValue = uint32_t(lValue)};
    PutID(request.pszCameraID, sDeviceID);
    return m_Ravo.UnifyPTZControl(&request);
}

// Here the lock flag stays signed, so no cast is needed, and the lock time is handed on unchanged.
int32_t CPelmoCtrl::UnifyLockPTZ(Text sDeviceID, int32_t lLockFlg, uint32_t ulLockTime) {
    IPI_UNIFYLOCKPTZ request{.lLockFlag = lLockFlg, .ulLockTime = ulLockTime};
    PutID(request.pszCameraID, sDeviceID);
    return m_Ravo.UnifyLockPTZ(&request);
}

// The request is const: nothing is read back from it, and the return value is the whole answer.
int32_t CPelmoCtrl::ConsoleRegister(uint32_t ulConsoleID, uint32_t ulFlag) {
    const IPI_CONSOLEREGISTER request{.ulConsoleID = ulConsoleID, .ulFlag = ulFlag};
    return m_Ravo.ConsoleRegister(&request);
}

int32_t CPelmoCtrl::SwitchVideo(uint32_t ulMUID, uint32_t ulAnalogCameraID, uint32_t ulTrunkID) {
    const IPI_SWITCHVIDEO request{.ulMUID = ulMUID, .ulAnalogCameraID = ulAnalogCameraID, .ulTrunkID = ulTrunkID};
    return m_Ravo.SwitchVideo(&request);
}

// Cameras of the matrix are named by numbers, so no ID has to be converted. Command and value stay
// signed, unlike in UnifyPTZControl.
int32_t CPelmoCtrl::DCAPTZControl(uint32_t ulMUID, uint32_t ulAnalogCameraID, int32_t lCommand, int32_t lValue) {
    const IPI_DCAPTZControl request{
        .ulMUID = ulMUID, .ulAnalogCameraID = ulAnalogCameraID, .lControlCode = lCommand, .lParam = lValue};
    return m_Ravo.DCAPTZControl(&request);
}

// The control keeps no list of open requests, so the page must give back the number and type that
// belong to the request it answers.
int32_t CPelmoCtrl::AsyncResp(uint32_t ulReqNo, uint32_t ulReqType, uint32_t ulRespCode) {
    const IPI_ASYNCRESP request{.ReqNo = ulReqNo, .ReqType = ulReqType, .RespCode = ulRespCode};
    return m_Ravo.AsyncResp(&request);
}
