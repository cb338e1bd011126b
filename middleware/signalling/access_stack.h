#pragma once

#include "middleware/runtime/trigger.h"
#include "middleware/signalling/access_packet.h"
#include "middleware/signalling/iqiv_stack.h"
#include "middleware/signalling/stack_base.h"

/// The session with the access server, and every request in it but those for media; IQivStack has the contracts.
///
/// It has no lock. A session is torn down by the message manager alone, and a trigger that finds it gone stops itself.
class CKroAccessStack : public CKroStackBase {
public:
    CKroAccessStack(CKroMessageMgr& messageMgr, const CUnifyCallback& callback, CQivTimer& timer,
                    const SIGNALLING_INTERVALS& intervals);

    uint32_t Login(LOGIN_INFO& info);
    uint32_t LogOut();
    uint32_t CheckNewVersion(CHECK_VERSION_INFO& info);
    uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER& info);
    /// Stops the heartbeat and the console's renewal.
    void CancelTriggers();

    uint32_t ChangeUserPassWD(const IPI_CHANGEUSERPASSWD& info);
    uint32_t GetSMSInfo(IPI_GETSMSINFO& info);
    uint32_t GetDeviceListByGroupID(DEVICE_REQ_INFO& info);
    uint32_t GetDeviceParamter(IPI_DEVICEPARAMETERS& info);
    uint32_t SetDeviceParamter(const IPI_DEVICEPARAMETERS& info);
    uint32_t GetCameraMotionDetectParamter(IPI_CAMERAMOTIONDETECT& info);
    uint32_t SetCameraMotionDetectParamter(const IPI_CAMERAMOTIONDETECT& info);
    uint32_t RestartDevice(std::string_view deviceID);
    uint32_t DeviceControl(const DEVICE_CONTROL_INFO& info);
    uint32_t QueryUserPTZAuth(uint8_t& ucPtzAuth);
    uint32_t LockPTZDevice(PTZ_DEVICE_LOCK_INFO& info);
    uint32_t UnLockPTZDevice(PTZ_DEVICE_LOCK_INFO& info);
    uint32_t QueryRecord(QUERY_RECORD_REQ_INFO& info);
    uint32_t QueryEventRecord(QUERY_RECORD_REQ_INFO& info);
    uint32_t QueryManualRecord(QUERY_MANUAL_RECORD_REQ_INFO& info);
    uint32_t StartManualRecord(std::string_view cameraID, uint32_t ulRecordTime);
    uint32_t StopManualRecord(std::string_view cameraID);
    uint32_t SetBookMark(const BOOKMARK_INFO& info);
    uint32_t SwitchVideo(const IPI_SWITCHVIDEO& info);
    uint32_t DCAPTZControl(const IPI_DCAPTZControl& info);
    uint32_t AsyncResp(const IPI_ASYNCRESP& info);

    // For the message manager.
    void HandleReportPacket(const CKroPacket& report);
    void HandleAlarmPacket(const CKroPacket& alarm);
    void HandleAsyncPacket(uint16_t usRequestType, const CKroPacket* pAnswer);
    void ReportError(uint32_t ulErrorCode);

private:
    using Codec = CKroAccessPacket;
    using ParsePage = uint32_t (*)(const CKroPacket&, RECORD_PAGE&);

    bool Connect(const char* operation, std::span<const char> serverIP, uint16_t usServerPort);
    uint32_t OpenSession(const LOGIN_INFO& info);
    void SendHeartBeat();
    bool CheckHeartBeat();
    uint32_t ConsoleRegisterPrivate(uint32_t ulFlag);
    void RenewConsoleRegister();

    uint32_t SendReqMsgWithSyncErrorResp(const OPERATION& operation, const Create& create, uint32_t ulDefault);
    uint32_t Search(const OPERATION& operation, QUERY_RECORD_REQ_INFO& info, const Create& create, ParsePage parse);

    void HandleStatusNotifyPacket(const CKroPacket& report);
    void ReportAsyncDevList(const CKroPacket* pAnswer);
    void ReportAsyncRecord(uint32_t ulNotifyType, const CKroPacket* pAnswer, ParsePage parse);
    void ReportAsyncResp(uint32_t ulReqType, const char* request, const CKroPacket* pAnswer, uint32_t ulDefault);

    std::atomic<uint32_t> m_lSendHeartCount = 0;  ///< since the last check, like the next
    std::atomic<uint32_t> m_lRecvHeartCount = 0;
    std::atomic<uint32_t> m_ulConsoleID = 0;
    CTimerTrigger m_heartBeat;
    CTimerTrigger m_consoleRegister;
};
