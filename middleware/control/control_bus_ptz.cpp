// Steering cameras, and locking them against other users.

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"
#include "platform/text/text.h"

namespace {

constexpr uint32_t PTZ_STOP = 0x1001;
constexpr uint32_t PTZ_FIRST_MOVE = 0x1002;
constexpr uint32_t PTZ_RUN_MODE = 0x1010;
constexpr uint32_t MIN_LOCK_TIME = 10, MAX_LOCK_TIME = 600;

struct PTZ_VALUE_RANGE {
    uint32_t firstCommand, lastCommand;
    uint32_t minimum, maximum;
    const char* refusal;  ///< With the value and the maximum.
};

constexpr PTZ_VALUE_RANGE VALUE_RANGES[] = {
    {PTZ_FIRST_MOVE, 0x100A, 0, 100, "Speed Value(%d) Must Be Smaller Than %d On PTZControl."},
    {0x100B, 0x100D, 1, 100, "Prefab Bit's Value(%d) Must Be Between 1 and %d On PTZControl."},
    {0x100E, PTZ_RUN_MODE, 1, 10, "Mode's Value(%d) Must Be Between 1 and %d On PTZControl."},
    {0x5001, 0x5002, 1, 8, "Aux's Value(%d) Must Be Between 1 and %d On PTZControl."},
};

/// A command that is not listed takes any value.
uint32_t CheckPTZParam(uint32_t command, uint32_t value) {
    for (const PTZ_VALUE_RANGE& range : VALUE_RANGES) {
        if (command < range.firstCommand || command > range.lastCommand) continue;
        if (value >= range.minimum && value <= range.maximum) return RAVO_OK;
        LOG_ERROR(range.refusal, value, range.maximum);
        return RAVO_ERROR_PARAM;
    }
    return RAVO_OK;
}

bool IsLockRequest(int32_t lockFlag, uint32_t lockTime) {
    return lockFlag == 0 || (lockTime >= MIN_LOCK_TIME && lockTime <= MAX_LOCK_TIME);
}

/// 2, 1 or 0 for a lock's holder above, equal to or below the user.
uint8_t CompareAuth(uint8_t holder, uint8_t user) {
    return (holder >= user) + (holder > user);
}

}  // namespace

uint32_t CControlBus::FindPTZCamera(std::string_view cameraID, CAMERA_INFO*& pCamera) {
    if (m_DeviceList.GetCamera(cameraID, pCamera)) return RAVO_ERROR_NOT_CAMERA;
    // Asked at first need: a camera whose parts nobody asked for yet has its PTZ all the same. A camera whose parts
    // cannot be learnt has no PTZ that we could steer.
    if (QuerySubDevice(*pCamera)) return RAVO_ERROR_NO_PTZ;
    return pCamera->fetched.bHasPTZ ? RAVO_OK : RAVO_ERROR_NO_PTZ;
}

uint32_t CControlBus::GetPTZIDByBusinessID(uint32_t lBusinessID, std::string& ptzID, CAMERA_INFO*& pCamera) {
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = GetBusinessByID(lBusinessID, business)) {
        LOG_ERROR("Get Business Error On GetPTZIDByBusinessID. ErrorCode is 0x%04X.", result);
        return result;
    }
    if (!IsLiveVideo(business->m_lBusinessType)) {
        LOG_WARNING("Business isn't RealTime Video On GetPTZIDByBusinessID.");
        return RAVO_ERROR_BUSINESS_TYPE;
    }
    const uint32_t result = FindPTZCamera(IDText(business->m_pszCameraID), pCamera);
    if (result == RAVO_ERROR_NO_PTZ)
        LOG_ERROR("Camera(%.20s) Has't PTZ On GetPTZIDByBusinessID.", business->m_pszCameraID);
    if (result) return result;
    ptzID = pCamera->fetched.strPTZID;
    return RAVO_OK;
}

uint32_t CControlBus::GetPTZIDByBusinessIDNoCamera(uint32_t lBusinessID, std::string& ptzID) {
    CAMERA_INFO* camera = nullptr;
    return GetPTZIDByBusinessID(lBusinessID, ptzID, camera);
}

uint32_t CControlBus::SendPTZCommand(const CAMERA_INFO& camera, uint32_t command, uint32_t value) {
    DEVICE_CONTROL_INFO control{.ucPtzAuth = m_bPTZAuth, .ulDevControlCode = command, .ulParam = value};
    SetField(control.szDeviceID, camera.fetched.strPTZID);
    return m_pIQivStack->DeviceControl(control);
}

uint32_t CControlBus::PTZControl(int32_t lBusinessID, uint32_t ulCommand, uint32_t ulValue) {
    const CBusCall call(m_hMutex, __func__);
    if (const uint32_t result = CheckPTZParam(ulCommand, ulValue)) {
        return call.Error(result, "CControlBus::PTZControl PTZ Param invalid,ErrorCode is 0x%04X.", result);
    }
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    std::string ptzID;
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = GetPTZIDByBusinessID(lBusinessID, ptzID, camera)) return call.End(result);

    // A camera leaves a running mode only when told to move, which it may do at speed 0.
    if (ulCommand == PTZ_STOP && camera->bPTZRunning) {
        if (const uint32_t result = SendPTZCommand(*camera, PTZ_FIRST_MOVE, 0)) {
            return call.Error(result, "DeviceControl Error On PTZControl. ErrorCode is 0x%04X.", result);
        }
        camera->bPTZRunning = false;
    }
    if (const uint32_t result = SendPTZCommand(*camera, ulCommand, ulValue)) {
        return call.Error(result, "DeviceControl Error On PTZControl. ErrorCode is 0x%04X.", result);
    }
    if (ulCommand == PTZ_RUN_MODE) camera->bPTZRunning = true;
    return call.End(RAVO_OK);
}

uint32_t CControlBus::UnifyPTZControl(const IPI_UNIFYPTZCONTROL* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!pParaInfo) return call.Error(RAVO_ERROR_PARAM, "The pParaInfo is null on UnifyPTZControl.");
    if (!IsRecord(pParaInfo))
        return call.Error(RAVO_ERROR_PARAM, "The structLen of pParaInfo error on UnifyPTZControl.");
    if (const uint32_t result = CheckPTZParam(pParaInfo->ulCommand, pParaInfo->ulValue)) {
        return call.Error(result, "CControlBus::PTZControl PTZ Param invalid,ErrorCode is 0x%04X.", result);
    }
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindPTZCamera(IDText(pParaInfo->pszCameraID), camera)) return call.End(result);
    return call.End(SendPTZCommand(*camera, pParaInfo->ulCommand, pParaInfo->ulValue));
}

uint32_t CControlBus::LockPTZ(int32_t lBusinessID, int32_t lLockFlag, uint32_t ulLockTime) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsLockRequest(lLockFlag, ulLockTime)) return call.Error(RAVO_ERROR_PARAM, "ulLockTime Invalidate On LockPTZ.");
    if (const uint32_t result = CheckIsLogin()) return call.Error(result, "Has't Logined On LockPTZ.");
    std::string ptzID;
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = GetPTZIDByBusinessID(lBusinessID, ptzID, camera)) return call.End(result);
    return call.End(LockPTZCamera(__func__, LOG_LEVEL_ERROR, *camera, lLockFlag, ulLockTime));
}

uint32_t CControlBus::UnifyLockPTZ(const IPI_UNIFYLOCKPTZ* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!pParaInfo) return call.Error(RAVO_ERROR_PARAM, "The pParaInfo is null on UnifyLockPTZ.");
    if (!IsRecord(pParaInfo)) return call.Error(RAVO_ERROR_PARAM, "The structLen of pParaInfo error on UnifyLockPTZ.");
    if (!IsLockRequest(pParaInfo->lLockFlag, pParaInfo->ulLockTime)) {
        return call.Error(RAVO_ERROR_PARAM, "ulLockTime Invalidate On UnifyLockPTZ.");
    }
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindPTZCamera(IDText(pParaInfo->pszCameraID), camera)) return call.End(result);
    return call.End(LockPTZCamera(__func__, LOG_LEVEL_WARNING, *camera, pParaInfo->lLockFlag, pParaInfo->ulLockTime));
}

uint32_t CControlBus::LockPTZCamera(const char* operation, int32_t failureLevel, CAMERA_INFO& camera, int32_t lockFlag,
                                    uint32_t lockTime) {
    const char* ptzID = camera.fetched.strPTZID.c_str();
    const bool lock = lockFlag != 0;
    if (lock && camera.bPTZLocked) {
        LOG_WARNING("PTZ(%.20s) is Self Locking On %s.", ptzID, operation);
        return RAVO_ERROR_PTZ_SELF_LOCKED;
    }
    if (!lock && !camera.bPTZLocked) {
        LOG_WARNING("PTZ(%.20s) is Not Self Locking On %s.", ptzID, operation);
        return RAVO_ERROR_PTZ_NOT_SELF_LOCKED;
    }
    if (const uint32_t result = SendLockPTZMessage(camera.fetched.strPTZID, lockTime, lock)) {
        LOG_AT(failureLevel, "LockPTZDevice Error On %s. ErrorCode is 0x%04X.", operation, result);
        return result;
    }
    camera.bPTZLocked = lock;
    return RAVO_OK;
}

uint32_t CControlBus::SendLockPTZMessage(std::string_view ptzID, uint32_t lockTime, bool lock) {
    PTZ_DEVICE_LOCK_INFO request{.ucPtzAuth = m_bPTZAuth, .ulParam = lockTime};
    SetField(request.szDeviceID, ptzID);
    if (lock) {
        if (const uint32_t result = m_pIQivStack->LockPTZDevice(request)) {
            LOG_ERROR("LockPTZDevice Error On LockPTZ. ErrorCode is 0x%04X.", result);
            return result;
        }
    } else if (const uint32_t result = m_pIQivStack->UnLockPTZDevice(request)) {
        LOG_ERROR("UnLockPTZDevice Error On LockPTZ. ErrorCode is 0x%04X.", result);
        return result;
    }
    if (request.ulRetCode == 0) return RAVO_OK;
    LOG_WARNING("PTZ Locked By Other User On LockPTZ. Self Auth = %d. Locked Auth = %d.", m_bPTZAuth,
                request.ucPtzAuth);
    constexpr uint32_t BY_HOLDER[] = {RAVO_ERROR_PTZ_LOCKED_BY_LOWER, RAVO_ERROR_PTZ_LOCKED_BY_EQUAL,
                                      RAVO_ERROR_PTZ_LOCKED_BY_HIGHER};
    return BY_HOLDER[CompareAuth(request.ucPtzAuth, m_bPTZAuth)];
}

uint32_t CControlBus::ProcPTZLock(PTZ_STATUS_INFO& status) {
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = m_DeviceList.GetCameraByPTZID(IDText(status.szPTZID), camera)) {
        LOG_ERROR("GetCameraIDByPTZID Error On ProcPTZLock. ErrorCode is 0x%04X.", result);
        return result;
    }
    // Our own lock is never reported to us, so any report means that we do not hold it.
    camera->bPTZLocked = false;
    SetField(status.szPTZID, camera->strCameraID);
    status.ucLockPtzAuth = CompareAuth(status.ucLockPtzAuth, m_bPTZAuth);
    return RAVO_OK;
}
