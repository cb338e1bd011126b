// The device tree, and the settings of single devices.

#include "middleware/control/control_bus.h"
#include "platform/text/text.h"

namespace {

constexpr int32_t FIRST_QUERY_TYPE = 1, LAST_QUERY_TYPE = 8;
constexpr uint8_t ALL_PARAMETERS = 0xFF;

std::unique_ptr<DEVICE_REQ_INFO> MakeListRequest(std::string_view groupID, int32_t queryType, bool sync) {
    auto request = std::make_unique<DEVICE_REQ_INFO>();
    SetField(request->szGroupID, groupID);
    request->lQueryType = queryType;
    request->bSync = sync;
    return request;
}

std::span<DEVICE_NODE_INFO> Records(DEVICE_REQ_INFO& answer) {
    return {answer.DevInfo, answer.ulDevCount};
}

}  // namespace

uint32_t CControlBus::GetDeviceList(IPI_GETDEVICELIST* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    const int32_t queryType = pParaInfo->lQueryType;
    if (queryType < FIRST_QUERY_TYPE || queryType > LAST_QUERY_TYPE) return call.Invalid("pParaInfo->lQueryType");
    if (pParaInfo->lSync != 0 && pParaInfo->lSync != 1) return call.Invalid("lSync");
    const bool sync = pParaInfo->lSync;
    if (sync && !pParaInfo->pDevListInfoBuf) return call.Invalid("pParaInfo->pDevListInfoBuf");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);

    const std::string_view groupID = IDText(pParaInfo->szGroupID);
    if (groupID != ROOT_GROUP_ID && queryType != QUERY_TYPE_ANY_GROUP) {
        if (const uint32_t result = m_DeviceList.CheckDeviceGroup(groupID)) {
            return call.End(result, "CheckDeviceGroup Error.");
        }
    }
    const auto request = MakeListRequest(groupID, queryType, sync);
    const uint32_t result = m_pIQivStack->GetDeviceListByGroupID(*request);
    if (result != RAVO_OK || !sync) return call.End(result, "Error In QivStack.");

    const auto records = Records(*request);
    m_DeviceList.AddDevices(records);
    if (records.size_bytes() > pParaInfo->ulDevListInfoBufLen)
        return call.BufferTooSmall(pParaInfo->ulDevListInfoBufLen);
    std::ranges::copy(records, +pParaInfo->pDevListInfoBuf);
    pParaInfo->ulDeviceCount = records.size();
    return call.End(RAVO_OK);
}

uint32_t CControlBus::QuerySubDevice(CAMERA_INFO& camera) {
    CAMERA_FETCHED_INFO& fetched = camera.fetched;
    if (fetched.bSubDeviceQueried) return RAVO_OK;
    const auto request = MakeListRequest(camera.strCameraID, QUERY_TYPE_SUB_DEVICES, true);
    if (const uint32_t result = m_pIQivStack->GetDeviceListByGroupID(*request)) {
        LOG_ERROR("Error From QivStack On Query SubDevice. ErrorCode is 0x%04X.", result);
        return RAVO_ERROR_QUERY_SUB_DEVICE;
    }
    for (const DEVICE_NODE_INFO& device : Records(*request)) {
        switch (device.ulDeviceType) {
        case DEVICE_TYPE_PTZ:
            fetched.bHasPTZ = true;
            fetched.strPTZID = IDText(device.szDeviceID);
            break;
        case DEVICE_TYPE_AUDIO_IN: fetched.bHasAudioIn = true; break;
        case DEVICE_TYPE_AUDIO_OUT: fetched.bHasAudioOut = true; break;
        }
    }
    fetched.bSubDeviceQueried = true;
    return RAVO_OK;
}

uint32_t CControlBus::QueryDeviceParam(CAMERA_INFO& camera) {
    CAMERA_FETCHED_INFO& fetched = camera.fetched;
    if (fetched.bParamQueried) return RAVO_OK;
    IPI_DEVICEPARAMETERS parameters{.ucParamCount = ALL_PARAMETERS};
    SetField(parameters.szDeviceID, camera.strCameraID);
    if (const uint32_t result = m_pIQivStack->GetDeviceParamter(parameters)) return result;
    fetched.ulEncodeType = parameters.stConfig.ulEncoder;
    fetched.ulVideoFormat = parameters.stConfig.aulVideo[DEVICE_PARAM_VIDEO_FORMAT - DEVICE_PARAM_FIRST_VIDEO];
    fetched.bParamQueried = true;
    return RAVO_OK;
}

uint32_t CControlBus::HasSubDevice(const char* operation, const char* pszCameraID, bool CAMERA_FETCHED_INFO::*has,
                                   int32_t* plHas) {
    const CBusCall call(m_hMutex, operation);
    if (!pszCameraID || !plHas) return call.Invalid("Some Param");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    CAMERA_INFO* camera = m_DeviceList.GetCamera(IDText(pszCameraID));
    if (!camera) return call.NoCamera();
    if (const uint32_t result = QuerySubDevice(*camera)) return call.End(result, "HasSubDevice Error.");
    *plHas = camera->fetched.*has;
    return call.End(RAVO_OK);
}

uint32_t CControlBus::HasAudioIn(const char* pszCameraID, int32_t* plHas) {
    return HasSubDevice(__func__, pszCameraID, &CAMERA_FETCHED_INFO::bHasAudioIn, plHas);
}

uint32_t CControlBus::HasAudioOut(const char* pszCameraID, int32_t* plHas) {
    return HasSubDevice(__func__, pszCameraID, &CAMERA_FETCHED_INFO::bHasAudioOut, plHas);
}

uint32_t CControlBus::HasPTZ(const char* pszCameraID, int32_t* plHas) {
    return HasSubDevice(__func__, pszCameraID, &CAMERA_FETCHED_INFO::bHasPTZ, plHas);
}

uint32_t CControlBus::GetDeviceParameters(IPI_DEVICEPARAMETERS* pParaInfo) {
    return PassToStack(__func__, pParaInfo, &IQivStack::GetDeviceParamter);
}

uint32_t CControlBus::SetDeviceParameters(const IPI_DEVICEPARAMETERS* pParaInfo) {
    return PassToStack(__func__, pParaInfo, &IQivStack::SetDeviceParamter);
}

uint32_t CControlBus::GetCameraMotionDetectParamters(IPI_CAMERAMOTIONDETECT* pParaInfo) {
    return PassToStack(__func__, pParaInfo, &IQivStack::GetCameraMotionDetectParamter);
}

uint32_t CControlBus::SetCameraMotionDetectParamters(const IPI_CAMERAMOTIONDETECT* pParaInfo) {
    return PassToStack(__func__, pParaInfo, &IQivStack::SetCameraMotionDetectParamter);
}

uint32_t CControlBus::RestartDevice(const char* pszDeviceID) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszDeviceID) return call.Invalid("The pszDeviceID");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    return call.End(m_pIQivStack->RestartDevice(IDText(pszDeviceID)), "Error In QivStack.");
}
