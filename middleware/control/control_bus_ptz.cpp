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
    const char* name;
    uint32_t minimum, maximum;
};

constexpr PTZ_VALUE_RANGE VALUE_RANGES[] = {
    {PTZ_FIRST_MOVE, 0x100A, "Speed", 0, 100},
    {0x100B, 0x100D, "Prefab Bit's", 1, 100},
    {0x100E, PTZ_RUN_MODE, "Mode's", 1, 10},
    {0x5001, 0x5002, "Aux's", 1, 8},
};

/// A command that is not listed takes any value.
bool CheckPTZParam(uint32_t command, uint32_t value) {
    for (const PTZ_VALUE_RANGE& range : VALUE_RANGES) {
        if (command < range.firstCommand || command > range.lastCommand) continue;
        if (value >= range.minimum && value <= range.maximum) return true;
        if (range.minimum == 0) {
            LOG_ERROR("%s Value(%u) Must Be Smaller Than %u On PTZControl.", range.name, value, range.maximum);
        } else {
            LOG_ERROR("%s Value(%u) Must Be Between %u and %u On PTZControl.", range.name, value, range.minimum,
                      range.maximum);
        }
        return false;
    }
    return true;
}

bool IsLockRequest(int32_t lockFlag, uint32_t lockTime) {
    return lockFlag == 0 || (lockTime >= MIN_LOCK_TIME && lockTime <= MAX_LOCK_TIME);
}

/// 2, 1 or 0 for a lock's holder above, equal to or below the user.
uint8_t CompareAuth(uint8_t holder, uint8_t user) {
    return (holder >= user) + (holder > user);
}

}  // namespace

uint32_t CControlBus::FindPTZ(const CBusCall& call, std::string_view cameraID, CAMERA_INFO*& pCamera) {
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    pCamera = m_DeviceList.GetCamera(cameraID);
    if (!pCamera) return call.NoCamera();
    if (const uint32_t result = QuerySubDevice(*pCamera)) return call.End(result, "Query SubDevice Error.");
    return pCamera->fetched.bHasPTZ ? RAVO_OK : call.Decline(RAVO_ERROR_NO_PTZ, "Camera Has't PTZ.");
}

uint32_t CControlBus::FindPTZ(const CBusCall& call, uint32_t lBusinessID, CAMERA_INFO*& pCamera) {
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, IsLiveVideo, business)) return result;
    return FindPTZ(call, business->m_pszCameraID, pCamera);
}

uint32_t CControlBus::SendPTZCommand(const CAMERA_INFO& camera, uint32_t command, uint32_t value) {
    DEVICE_CONTROL_INFO control{.ucPtzAuth = m_bPTZAuth, .ulDevControlCode = command, .ulParam = value};
    SetField(control.szDeviceID, camera.fetched.strPTZID);
    return m_pIQivStack->DeviceControl(control);
}

uint32_t CControlBus::PTZControl(int32_t lBusinessID, uint32_t ulCommand, uint32_t ulValue) {
    const CBusCall call(m_hMutex, __func__);
    if (!CheckPTZParam(ulCommand, ulValue)) return call.Invalid("PTZ Param");
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindPTZ(call, lBusinessID, camera)) return result;

    // A camera leaves a running mode only when told to move, which it may do at speed 0.
    if (ulCommand == PTZ_STOP && camera->bPTZRunning) {
        if (const uint32_t result = SendPTZCommand(*camera, PTZ_FIRST_MOVE, 0)) {
            return call.End(result, "DeviceControl Error.");
        }
        camera->bPTZRunning = false;
    }
    const uint32_t result = SendPTZCommand(*camera, ulCommand, ulValue);
    if (result == RAVO_OK && ulCommand == PTZ_RUN_MODE) camera->bPTZRunning = true;
    return call.End(result, "DeviceControl Error.");
}

uint32_t CControlBus::UnifyPTZControl(const IPI_UNIFYPTZCONTROL* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    if (!CheckPTZParam(pParaInfo->ulCommand, pParaInfo->ulValue)) return call.Invalid("PTZ Param");
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindPTZ(call, IDText(pParaInfo->pszCameraID), camera)) return result;
    return call.End(SendPTZCommand(*camera, pParaInfo->ulCommand, pParaInfo->ulValue), "DeviceControl Error.");
}

uint32_t CControlBus::LockPTZ(int32_t lBusinessID, int32_t lLockFlag, uint32_t ulLockTime) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsLockRequest(lLockFlag, ulLockTime)) return call.Invalid("ulLockTime");
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindPTZ(call, lBusinessID, camera)) return result;
    return SendLockPTZMessage(call, *camera, lLockFlag != 0, ulLockTime);
}

uint32_t CControlBus::UnifyLockPTZ(const IPI_UNIFYLOCKPTZ* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    if (!IsLockRequest(pParaInfo->lLockFlag, pParaInfo->ulLockTime)) return call.Invalid("ulLockTime");
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindPTZ(call, IDText(pParaInfo->pszCameraID), camera)) return result;
    return SendLockPTZMessage(call, *camera, pParaInfo->lLockFlag != 0, pParaInfo->ulLockTime);
}

uint32_t CControlBus::SendLockPTZMessage(const CBusCall& call, CAMERA_INFO& camera, bool lock, uint32_t lockTime) {
    if (lock && camera.bPTZLocked) return call.Decline(RAVO_ERROR_PTZ_SELF_LOCKED, "PTZ is Self Locking.");
    if (!lock && !camera.bPTZLocked) return call.Decline(RAVO_ERROR_PTZ_NOT_SELF_LOCKED, "PTZ is Not Self Locking.");

    PTZ_DEVICE_LOCK_INFO request{.ucPtzAuth = m_bPTZAuth, .ulParam = lockTime};
    SetField(request.szDeviceID, camera.fetched.strPTZID);
    if (const uint32_t result = lock ? m_pIQivStack->LockPTZDevice(request) : m_pIQivStack->UnLockPTZDevice(request)) {
        return call.End(result, "LockPTZDevice Error.");
    }
    if (request.ulRetCode != 0) {
        LOG_WARNING("PTZ Locked By Other User On LockPTZ. Self Auth = %d. Locked Auth = %d.", m_bPTZAuth,
                    request.ucPtzAuth);
        constexpr uint32_t BY_HOLDER[] = {RAVO_ERROR_PTZ_LOCKED_BY_LOWER, RAVO_ERROR_PTZ_LOCKED_BY_EQUAL,
                                          RAVO_ERROR_PTZ_LOCKED_BY_HIGHER};
        return BY_HOLDER[CompareAuth(request.ucPtzAuth, m_bPTZAuth)];
    }
    camera.bPTZLocked = lock;
    return call.End(RAVO_OK);
}

uint32_t CControlBus::ProcPTZLock(PTZ_STATUS_INFO& status) {
    CAMERA_INFO* camera = m_DeviceList.GetCameraByPTZID(IDText(status.szPTZID));
    if (!camera) return RAVO_ERROR_DEVICE_NOT_FOUND;
    // Our own lock is never reported to us, so any report means that we do not hold it.
    camera->bPTZLocked = false;
    SetField(status.szPTZID, camera->strCameraID);
    status.ucLockPtzAuth = CompareAuth(status.ucLockPtzAuth, m_bPTZAuth);
    return RAVO_OK;
}
