#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

struct BOOKMARK_INFO;
struct CALLBACK_FUN_INFO;
struct CHECK_VERSION_INFO;
struct DEVICE_CONTROL_INFO;
struct DEVICE_REQ_INFO;
struct INIT_PARAM_INFO;
struct IPI_ASYNCRESP;
struct IPI_CAMERAMOTIONDETECT;
struct IPI_CHANGEUSERPASSWD;
struct IPI_CONSOLEREGISTER;
struct IPI_DCAPTZControl;
struct IPI_DEVICEPARAMETERS;
struct IPI_GETSMSINFO;
struct IPI_SWITCHVIDEO;
struct LOGIN_INFO;
struct MEDIA_PROGRESS_INFO;
struct PTZ_DEVICE_LOCK_INFO;
struct QUERY_MANUAL_RECORD_REQ_INFO;
struct QUERY_RECORD_REQ_INFO;
struct RAVO_PLAYBACK_COMMAND;
struct REAL_VIDEO_CHANNEL_INFO;
struct RECORD_CHANNEL_INFO;

/// The client's side of the access-server protocol (docs/signalling.md). Every operation returns 0 or a result
/// code. Records stay the caller's. A request that waits gives up after 20 s, or at once when the link is lost.
///
/// Threads: InitQivStack and Release run alone. Login, LogOut, CheckNewVersion and ConsoleRegister run one at a
/// time. Everything else may be called from any thread, the callback included.
///
/// The callback runs on the stack's notification and alarm threads, never inside a call, on the timer or on the
/// thread that reads answers, so it may wait for a lock that is held around a request. Release waits for a running
/// callback: do not call it under such a lock.
class IQivStack {
public:
    virtual ~IQivStack() = default;

    /// The record's connection manager and timer must run until Release has returned.
    virtual uint32_t InitQivStack(const INIT_PARAM_INFO& info) = 0;
    virtual uint32_t RegCallbackFun(const CALLBACK_FUN_INFO& info) = 0;
    virtual uint32_t Run() = 0;
    virtual uint32_t Release() = 0;

    /// After a lost link (NOTIFY_TYPE_ERROR) the stack stays logged out until the next Login.
    virtual uint32_t Login(LOGIN_INFO& info) = 0;
    virtual uint32_t LogOut() = 0;
    /// Needs no login.
    virtual uint32_t CheckNewVersion(CHECK_VERSION_INFO& info) = 0;
    virtual uint32_t ChangeUserPassWD(const IPI_CHANGEUSERPASSWD& info) = 0;
    virtual uint32_t GetSMSInfo(IPI_GETSMSINFO& info) = 0;

    /// Without `bSync` the answer comes as NOTIFY_TYPE_DEVICE_LIST.
    virtual uint32_t GetDeviceListByGroupID(DEVICE_REQ_INFO& info) = 0;
    virtual uint32_t GetDeviceParamter(IPI_DEVICEPARAMETERS& info) = 0;
    virtual uint32_t SetDeviceParamter(const IPI_DEVICEPARAMETERS& info) = 0;
    virtual uint32_t GetCameraMotionDetectParamter(IPI_CAMERAMOTIONDETECT& info) = 0;
    virtual uint32_t SetCameraMotionDetectParamter(const IPI_CAMERAMOTIONDETECT& info) = 0;
    /// These two return once sent; the answer comes as NOTIFY_TYPE_ASYNC_RESP.
    virtual uint32_t RestartDevice(std::string_view deviceID) = 0;
    virtual uint32_t DeviceControl(const DEVICE_CONTROL_INFO& info) = 0;

    virtual uint32_t QueryUserPTZAuth(uint8_t& ucPtzAuth) = 0;
    /// A lock that another user holds is no failure: see `ulRetCode`.
    virtual uint32_t LockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) = 0;
    virtual uint32_t UnLockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) = 0;

    /// Without `bSync` the answer comes as NOTIFY_TYPE_ASYNC_RECORD or NOTIFY_TYPE_ASYNC_EVENT_RECORD.
    virtual uint32_t QueryRecord(QUERY_RECORD_REQ_INFO& info) = 0;
    virtual uint32_t QueryEventRecord(QUERY_RECORD_REQ_INFO& info) = 0;
    virtual uint32_t QueryManualRecord(QUERY_MANUAL_RECORD_REQ_INFO& info) = 0;
    virtual uint32_t StartManualRecord(std::string_view cameraID, uint32_t ulRecordTime) = 0;
    virtual uint32_t StopManualRecord(std::string_view cameraID) = 0;
    virtual uint32_t SetBookMark(const BOOKMARK_INFO& info) = 0;

    /// A registration is renewed every minute; each answer comes as NOTIFY_TYPE_ASYNC_RESP.
    virtual uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER& info) = 0;
    virtual uint32_t SwitchVideo(const IPI_SWITCHVIDEO& info) = 0;
    virtual uint32_t DCAPTZControl(const IPI_DCAPTZControl& info) = 0;
    /// Answers a console command of the server.
    virtual uint32_t AsyncResp(const IPI_ASYNCRESP& info) = 0;

    virtual uint32_t StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) = 0;
    virtual uint32_t StopRealVideoChannel(uint32_t ulStreamID) = 0;
    virtual uint32_t RequestKeyFrame(std::string_view cameraID) = 0;
    /// A record channel is closed by PlayRecordCtrl with the stop opcode.
    virtual uint32_t StartRecordChannel(RECORD_CHANNEL_INFO& info) = 0;
    virtual uint32_t PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) = 0;
    virtual uint32_t NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) = 0;
};

/// The protocol's intervals; only tests shorten them. A scale is one tick of the timer, 10 ms.
struct SIGNALLING_INTERVALS {
    std::chrono::milliseconds answerWait = std::chrono::seconds(20);
    uint32_t ulAsyncCheckScales = 100;  ///< An asynchronous request expires at its twentieth check.
    uint32_t ulHeartBeatScales = 6000;
    uint32_t ulConsoleRegisterScales = 6000;
};

std::unique_ptr<IQivStack> CreateQivStack(const SIGNALLING_INTERVALS& intervals = {});
