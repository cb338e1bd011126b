#pragma once

#include "middleware/runtime/trigger.h"
#include "middleware/signalling/access_packet.h"
#include "middleware/signalling/iqiv_stack.h"
#include "middleware/signalling/stack_base.h"

class CKroAccessStack;

/// The operations of the access stack that the facade forwards, in the order of their slots.
/// IQivStack has the contracts.
class ISignalAccessStack {
public:
    virtual ~ISignalAccessStack() = default;

    virtual uint32_t Login(LOGIN_INFO& info) = 0;
    virtual uint32_t LogOut() = 0;
    virtual uint32_t GetDeviceListByGroupID(DEVICE_REQ_INFO& info) = 0;
    virtual uint32_t GetDeviceParamter(IPI_DEVICEPARAMETERS& info) = 0;
    virtual uint32_t SetDeviceParamter(const IPI_DEVICEPARAMETERS& info) = 0;
    virtual uint32_t GetCameraMotionDetectParamter(IPI_CAMERAMOTIONDETECT& info) = 0;
    virtual uint32_t SetCameraMotionDetectParamter(const IPI_CAMERAMOTIONDETECT& info) = 0;
    virtual uint32_t RestartDevice(std::string_view deviceID) = 0;
    virtual uint32_t CheckNewVersion(CHECK_VERSION_INFO& info) = 0;
    virtual uint32_t QueryRecord(QUERY_RECORD_REQ_INFO& info) = 0;
    virtual uint32_t QueryEventRecord(QUERY_RECORD_REQ_INFO& info) = 0;
    virtual uint32_t QueryManualRecord(QUERY_MANUAL_RECORD_REQ_INFO& info) = 0;
    virtual uint32_t StartManualRecord(std::string_view cameraID, uint32_t ulRecordTime) = 0;
    virtual uint32_t StopManualRecord(std::string_view cameraID) = 0;
    virtual uint32_t SetBookMark(const BOOKMARK_INFO& info) = 0;
    virtual uint32_t QueryUserPTZAuth(uint8_t& ucPtzAuth) = 0;
    virtual uint32_t DeviceControl(const DEVICE_CONTROL_INFO& info) = 0;
    virtual uint32_t LockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) = 0;
    virtual uint32_t UnLockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) = 0;
    virtual uint32_t ChangeUserPassWD(const IPI_CHANGEUSERPASSWD& info) = 0;
    virtual uint32_t GetSMSInfo(IPI_GETSMSINFO& info) = 0;
    virtual uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER& info) = 0;
    virtual uint32_t SwitchVideo(const IPI_SWITCHVIDEO& info) = 0;
    virtual uint32_t DCAPTZControl(const IPI_DCAPTZControl& info) = 0;
    virtual uint32_t AsyncResp(const IPI_ASYNCRESP& info) = 0;
};

/// Keeps a login alive: a heartbeat at once and then every period, until the session ends.
class CKroHeartBeat final : public CTimerTrigger {
public:
    CKroHeartBeat(CQivTimer& timer, uint32_t nScales, CKroAccessStack& stack);
};

/// Renews a console's registration every period, until it is withdrawn or the session ends.
class CKroConsoleRegister final : public CTimerTrigger {
public:
    CKroConsoleRegister(CQivTimer& timer, uint32_t nScales, CKroAccessStack& stack);
};

/// The session with the access server, and every request in it but those for media.
///
/// It has no lock. A session is torn down by the message manager alone, and a trigger that finds it gone stops itself.
class CKroAccessStack final : public ISignalAccessStack, public CKroStackBase {
public:
    CKroAccessStack(CKroMessageMgr& messageMgr, const CUnifyCallback& callback, CQivTimer& timer,
                    const SIGNALLING_INTERVALS& intervals);

    /// Once the message manager runs with the stack's callbacks, with the services that it was made with.
    uint32_t InitSignalAccessStack(const INIT_PARAM_INFO& info);
    uint32_t Login(LOGIN_INFO& info) override;
    uint32_t LogOut() override;
    uint32_t CheckNewVersion(CHECK_VERSION_INFO& info) override;
    uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER& info) override;
    /// Stops the heartbeat and the console's renewal.
    void CancelTriggers();
    /// At the stack's end, after the message manager's release has ended the session.
    uint32_t ReleaseSignalAccessStack();

    uint32_t ChangeUserPassWD(const IPI_CHANGEUSERPASSWD& info) override;
    uint32_t GetSMSInfo(IPI_GETSMSINFO& info) override;
    uint32_t GetDeviceListByGroupID(DEVICE_REQ_INFO& info) override;
    uint32_t GetDeviceParamter(IPI_DEVICEPARAMETERS& info) override;
    uint32_t SetDeviceParamter(const IPI_DEVICEPARAMETERS& info) override;
    uint32_t GetCameraMotionDetectParamter(IPI_CAMERAMOTIONDETECT& info) override;
    uint32_t SetCameraMotionDetectParamter(const IPI_CAMERAMOTIONDETECT& info) override;
    uint32_t RestartDevice(std::string_view deviceID) override;
    uint32_t DeviceControl(const DEVICE_CONTROL_INFO& info) override;
    uint32_t QueryUserPTZAuth(uint8_t& ucPtzAuth) override;
    uint32_t LockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) override;
    uint32_t UnLockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) override;
    uint32_t QueryRecord(QUERY_RECORD_REQ_INFO& info) override;
    uint32_t QueryEventRecord(QUERY_RECORD_REQ_INFO& info) override;
    uint32_t QueryManualRecord(QUERY_MANUAL_RECORD_REQ_INFO& info) override;
    uint32_t StartManualRecord(std::string_view cameraID, uint32_t ulRecordTime) override;
    uint32_t StopManualRecord(std::string_view cameraID) override;
    uint32_t SetBookMark(const BOOKMARK_INFO& info) override;
    uint32_t SwitchVideo(const IPI_SWITCHVIDEO& info) override;
    uint32_t DCAPTZControl(const IPI_DCAPTZControl& info) override;
    uint32_t AsyncResp(const IPI_ASYNCRESP& info) override;

    // For the message manager.
    void HandleReportPacket(const CKroPacket& report);
    void HandleAlarmPacket(const CKroPacket& alarm);
    void HandleAsyncPacket(uint16_t usRequestType, const CKroPacket* pAnswer);
    /// The end of the link, which goes up as KRO_ERROR_LINK_LOST, on the notification thread.
    void LinkLost(uint32_t ulErrorCode);

    // For the triggers, on the timer thread.
    uint32_t SendHeartBeat();
    uint32_t ConsoleRegisterPrivate(uint32_t ulFlag);

private:
    using Codec = CKroAccessPacket;
    using ParsePage = uint32_t (*)(const CKroPacket&, RECORD_PAGE&);

    bool Connect(const char* operation, std::span<const char> serverIP, uint16_t usServerPort);
    uint32_t OpenSession(const LOGIN_INFO& info);
    bool CheckHeartBeat();
    /// On any thread: KRO_ERROR_LINK_LOST only ends the link, whose report then raises the notification.
    void ReportError(uint32_t ulErrorCode);
    void RaiseError(uint32_t ulErrorCode);

    uint32_t SendReqMsgWithSyncErrorResp(const OPERATION& operation, const Create& create, uint32_t ulDefault);
    uint32_t Search(const OPERATION& operation, QUERY_RECORD_REQ_INFO& info, const Create& create, ParsePage parse);

    void HandleHeartBeat(const CKroPacket& report);
    void ReportDeviceState(const CKroPacket& report);
    void HandleStatusNotifyPacket(const CKroPacket& report);
    void ReportDeviceRight(uint32_t ulRight, uint32_t ulFlag, std::string_view deviceID);
    void HandleACDSwitchVideoPacket(const CKroPacket& report);
    void HandleACDPTZControlPacket(const CKroPacket& report);
    void ReportPTZStatus(const CKroPacket& report);
    void ReportManualRecordStatus(const CKroPacket& report);
    void ReportAsyncDevList(uint32_t ulResult, const CKroPacket* pAnswer);
    void ReportAsyncRecord(uint32_t ulResult, const CKroPacket* pAnswer);
    void ReportAsyncFrontRecord(uint32_t ulResult, const CKroPacket* pAnswer);
    void ReportAsyncEventRecord(uint32_t ulResult, const CKroPacket* pAnswer);
    /// What the three above share: `prefix` begins their lines.
    void ReportRecordList(const char* prefix, uint32_t ulNotifyType, uint32_t ulResult, const CKroPacket* pAnswer,
                          ParsePage parse);
    void ReportAsyncConsoleRegister(uint32_t ulResult, const CKroPacket* pAnswer);
    void HandleAsyncErrorResp(uint16_t usRequestType, const CKroPacket& answer);
    uint32_t ReportAsyncResp(uint32_t ulReqType, uint32_t ulRespCode);

    std::atomic<uint32_t> m_lSendHeartCount = 0;  ///< since the last check, like the next
    std::atomic<uint32_t> m_lRecvHeartCount = 0;
    std::atomic<uint32_t> m_ulConsoleID = 0;
    CKroHeartBeat m_heartBeat;
    CKroConsoleRegister m_consoleRegister;
};
