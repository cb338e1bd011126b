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
    if (queryType < FIRST_QUERY_TYPE || queryType > LAST_QUERY_TYPE) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->lQueryType Invalidate On GetDeviceList.");
    }
    bool sync = false;
    if (FlagToBool(pParaInfo->lSync, sync)) {
        return call.Error(RAVO_ERROR_PARAM, "lSync Invalidate On GetDeviceList.  ErrorCode is 0x%04X.",
                          RAVO_ERROR_PARAM);
    }
    if (sync && !pParaInfo->pDevListInfoBuf) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->pDevListInfoBuf is NULL On GetDeviceList. ErrorCode is 0x%04X.",
                          RAVO_ERROR_NULL_POINTER);
    }
    if (const uint32_t result = CheckIsLogin()) {
        return call.Error(result, "GetDeviceList End.  Not login. ErrorCode is 0x%04X.", result);
    }

    const std::string_view groupID = IDText(pParaInfo->szGroupID);
    if (groupID != ROOT_GROUP_ID && queryType != QUERY_TYPE_ANY_GROUP) {
        if (const uint32_t result = m_DeviceList.CheckDeviceGroup(groupID)) {
            return call.Error(result, "CheckDeviceGroup Error On GetDeviceList. ErrorCode is 0x%04X.", result);
        }
    }
    const auto request = MakeListRequest(groupID, queryType, sync);
    if (const uint32_t result = m_pIQivStack->GetDeviceListByGroupID(*request)) {
        return call.Error(result, "GetDeviceListByGroupID End. Error In QivStack. ErrorCode is 0x%04X.", result);
    }
    if (!sync) return call.End(RAVO_OK);

    const auto records = Records(*request);
    m_DeviceList.AddDevices(records);
    if (records.size_bytes() > pParaInfo->ulDevListInfoBufLen) {
        return call.Error(RAVO_ERROR_BUFFER_TOO_SMALL, "Buffer's Len(%d) is Too Small To Save Data.",
                          +pParaInfo->ulDevListInfoBufLen);
    }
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
        return result;
    }
    const char* cameraID = camera.strCameraID.c_str();
    for (const DEVICE_NODE_INFO& device : Records(*request)) {
        switch (device.ulDeviceType) {
        case DEVICE_TYPE_PTZ:
            fetched.bHasPTZ = true;
            fetched.strPTZID = IDText(device.szDeviceID);
            LOG_INFO("Camera(%.20s) Has PTZ.", cameraID);
            break;
        case DEVICE_TYPE_AUDIO_IN:
            fetched.bHasAudioIn = true;
            LOG_INFO("Camera(%.20s) Has AudioIn.", cameraID);
            break;
        case DEVICE_TYPE_AUDIO_OUT:
            fetched.bHasAudioOut = true;
            LOG_INFO("Camera(%.20s) Has AudioOut.", cameraID);
            break;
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
    if (const uint32_t result = m_pIQivStack->GetDeviceParamter(parameters)) {
        LOG_ERROR("Error From QivStack On Query DeviceParam. ErrorCode is 0x%04X.", result);
        return result;
    }
    fetched.ulEncodeType = parameters.stConfig.ulEncoder;
    fetched.ulVideoFormat = parameters.stConfig.aulVideo[DEVICE_PARAM_VIDEO_FORMAT - DEVICE_PARAM_FIRST_VIDEO];
    fetched.bParamQueried = true;
    return RAVO_OK;
}

uint32_t CControlBus::HasSubDevice(const char* operation, const char* pszCameraID, bool CAMERA_FETCHED_INFO::*has,
                                   int32_t* plHas, const char* failure, std::source_location where) {
    const CBusCall call(m_hMutex, operation, where);
    if (!pszCameraID || !plHas) {
        LOG_FROM(where, LOG_LEVEL_ERROR, "Some Param is NULL On %s.", operation);
        return RAVO_ERROR_PARAM;
    }
    const auto fail = [&](uint32_t result) {
        LOG_FROM(where, LOG_LEVEL_ERROR, failure, result);
        return result;
    };
    if (!m_bIsInit) {
        LOG_ERROR("RAVO Has't Inited On HasSubDevice.");
        return fail(RAVO_ERROR_NOT_INIT);
    }
    if (!m_bIsLogin) {
        LOG_WARNING("Has't Logined On HasSubDevice.");
        return fail(RAVO_ERROR_NOT_LOGIN);
    }
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = m_DeviceList.GetCamera(IDText(pszCameraID), camera)) return fail(result);
    if (QuerySubDevice(*camera)) return fail(RAVO_ERROR_QUERY_SUB_DEVICE);
    *plHas = camera->fetched.*has;
    return call.End(RAVO_OK, where);
}

uint32_t CControlBus::HasAudioIn(const char* pszCameraID, int32_t* plHas) {
    return HasSubDevice(__func__, pszCameraID, &CAMERA_FETCHED_INFO::bHasAudioIn, plHas,
                        "HasSubDevice Error On HasAudioIn. ErrorCode is 0x%04X.");
}

uint32_t CControlBus::HasAudioOut(const char* pszCameraID, int32_t* plHas) {
    return HasSubDevice(__func__, pszCameraID, &CAMERA_FETCHED_INFO::bHasAudioOut, plHas,
                        "HasSubDevice Error On HasAudioOut. ErrorCode is 0x%04X.");
}

uint32_t CControlBus::HasPTZ(const char* pszCameraID, int32_t* plHas) {
    return HasSubDevice(__func__, pszCameraID, &CAMERA_FETCHED_INFO::bHasPTZ, plHas,
                        "HasSubDevice Error On HasPTZ. ErrorCode is 0x%04X.");
}

uint32_t CControlBus::UpdateCameraStatus(std::string_view id, uint8_t status) {
    return m_DeviceList.UpdateCameraStatus(id, status);
}

uint32_t CControlBus::GetDeviceParameters(IPI_DEVICEPARAMETERS* pParaInfo) {
    return PassRecordToStack(__func__, pParaInfo, &IQivStack::GetDeviceParamter);
}

uint32_t CControlBus::SetDeviceParameters(const IPI_DEVICEPARAMETERS* pParaInfo) {
    return PassRecordToStack(__func__, pParaInfo, &IQivStack::SetDeviceParamter);
}

uint32_t CControlBus::GetCameraMotionDetectParamters(IPI_CAMERAMOTIONDETECT* pParaInfo) {
    return PassRecordToStack(__func__, pParaInfo, &IQivStack::GetCameraMotionDetectParamter);
}

uint32_t CControlBus::SetCameraMotionDetectParamters(const IPI_CAMERAMOTIONDETECT* pParaInfo) {
    return PassRecordToStack(__func__, pParaInfo, &IQivStack::SetCameraMotionDetectParamter);
}

uint32_t CControlBus::RestartDevice(const char* pszDeviceID) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszDeviceID) return call.Error(RAVO_ERROR_PARAM, "The pszDeviceID is null on RestartDevice.");
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    if (const uint32_t result = m_pIQivStack->RestartDevice(IDText(pszDeviceID))) {
        return call.Error(result, "RestartDevice End. Error In QivStack. ErrorCode is 0x%04X.", result);
    }
    return call.End(RAVO_OK);
}
