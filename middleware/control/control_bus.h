#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <optional>

#include "middleware/api/init_param.h"
#include "middleware/control/bus_call.h"
#include "middleware/control/device_list.h"
#include "middleware/control/icontrol_bus.h"
#include "middleware/control/server_clock.h"
#include "middleware/media/business.h"
#include "middleware/routing/istream_mgr.h"
#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/ini_config.h"
#include "middleware/runtime/timer.h"

/// Owns every component of the middleware, checks each request and keeps what the platform has told us.
///
/// Locks, outermost first: m_startStopMutex, the bus lock m_hMutex, the lower layers' locks, m_tablesMutex.
/// The bus lock guards every member that says nothing else, and the private functions expect it held.
/// While m_bIsInit is set, a holder of the bus lock finds all components running.
class CControlBus final : public IControlBus, public CUlxObject {
public:
    explicit CControlBus(CONTROL_BUS_OPTIONS options) : m_options(std::move(options)) {}
    ~CControlBus() override { FreeQiv(); }

    uint32_t InitQiv() override;
    uint32_t FreeQiv() override;
    uint32_t RegisterCallBack(int32_t ulFunType, PCALLBACK_UNIFY pFun, void* pUserData) override;
    uint32_t WriteLog(int32_t lLevel, const char* pszFormat, va_list args) override;
    uint32_t GetCurVersion(char* pszVersion, uint32_t ulLen) override;
    uint32_t GetConfigurations(IPI_GETCONFIGURATIONS* pParaInfo) override;
    uint32_t SetConfigurations(const IPI_SETCONFIGURATIONS* pParaInfo) override;

    uint32_t CheckNewVersion(IPI_CHECKNEWVERSION* pParaInfo) override;
    uint32_t Login(IPI_LOGIN* pParaInfo) override;
    uint32_t Logout() override;
    uint32_t ChangUserPWD(const IPI_CHANGEUSERPASSWD* pParaInfo) override;
    uint32_t GetSMSInfo(IPI_GETSMSINFO* pParaInfo) override;

    uint32_t GetDeviceList(IPI_GETDEVICELIST* pParaInfo) override;
    uint32_t HasAudioIn(const char* pszCameraID, int32_t* plHas) override;
    uint32_t HasAudioOut(const char* pszCameraID, int32_t* plHas) override;
    uint32_t HasPTZ(const char* pszCameraID, int32_t* plHas) override;
    uint32_t GetDeviceParameters(IPI_DEVICEPARAMETERS* pParaInfo) override;
    uint32_t SetDeviceParameters(const IPI_DEVICEPARAMETERS* pParaInfo) override;
    uint32_t GetCameraMotionDetectParamters(IPI_CAMERAMOTIONDETECT* pParaInfo) override;
    uint32_t SetCameraMotionDetectParamters(const IPI_CAMERAMOTIONDETECT* pParaInfo) override;
    uint32_t RestartDevice(const char* pszDeviceID) override;

    uint32_t StartRealVideo(IPI_STARTREALVIDEO* pParaInfo) override;
    uint32_t StopRealVideo(int32_t lBusinessID) override;
    uint32_t GetBusinessInfoByID(int32_t lBusinessID, char* pBusinessInfo, uint32_t ulMaxLen) override;
    uint32_t PlayAudio(int32_t lBusinessID, int32_t lPlayFlag) override;
    uint32_t SetVolume(int32_t lBusinessID, int32_t lVolume) override;
    uint32_t CaptureImage(int32_t lBusinessID, const char* pszFileName) override;
    uint32_t StartLocalRecord(int32_t lBusinessID, const char* pszRecordFilePath, int32_t lRecordFileType) override;
    uint32_t StopLocalRecord(int32_t lBusinessID) override;

    uint32_t StartAudioCall(int32_t lBusinessID, int32_t lFlagBroadCast) override;
    uint32_t StopAudioCall(int32_t lBusinessID) override;
    uint32_t SetVolumeForAudioCall(int32_t lVolume) override;
    uint32_t GetVolumeForAudioCall(int32_t* plVolume) override;

    uint32_t QueryRecord(IPI_QUERYRECORD* pParaInfo) override;
    uint32_t QueryEventRecord(IPI_QUERYEVENTRECORD* pParaInfo) override;
    uint32_t QueryManualRecord(RAVO_RECORD_STATUS_LIST* pList, uint32_t ulBufLen) override;
    uint32_t StartManualRecord(const char* pszCameraID, uint32_t ulRecordTime) override;
    uint32_t StopManualRecord(const char* pszCameraID) override;
    uint32_t SetBookMark(const IPI_SETBOOKMARK* pParaInfo) override;

    uint32_t PlayNetRecord(IPI_PLAYNETRECORD* pParaInfo) override;
    uint32_t PrePlayLocalRecord(IPI_PREPLAYLOCALRECORD* pParaInfo) override;
    uint32_t PlayLocalRecord(int32_t lBusinessID) override;
    uint32_t PlayRecordControl(int32_t lBusinessID, const RAVO_PLAYBACK_COMMAND* pstCommand) override;
    uint32_t StartRecordDownload(IPI_STARTRECORDDOWNLOAD* pParaInfo) override;
    uint32_t StopRecordDownload(int32_t lBusinessID) override;

    uint32_t PTZControl(int32_t lBusinessID, uint32_t ulCommand, uint32_t ulValue) override;
    uint32_t LockPTZ(int32_t lBusinessID, int32_t lLockFlag, uint32_t ulLockTime) override;
    uint32_t UnifyPTZControl(const IPI_UNIFYPTZCONTROL* pParaInfo) override;
    uint32_t UnifyLockPTZ(const IPI_UNIFYLOCKPTZ* pParaInfo) override;

    uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER* pParaInfo) override;
    uint32_t SwitchVideo(const IPI_SWITCHVIDEO* pParaInfo) override;
    uint32_t DCAPTZControl(const IPI_DCAPTZControl* pParaInfo) override;
    uint32_t AsyncResp(const IPI_ASYNCRESP* pParaInfo) override;
    uint32_t PlayAlarm() override;

    /// The callback of the signalling stack and the stream manager. Takes the locks that it needs.
    static uint32_t HandleUnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);

private:
    // Start-up and shut-down.
    uint32_t LoadConfiguration(const CBusCall& call);
    uint32_t StartComponents(const CBusCall& call);
    /// Joins threads that may be waiting for the bus lock, so the caller must not hold it.
    uint32_t StopComponents();
    void StopLog();
    /// A number of RAVO.ini, written in the given base.
    std::optional<uint32_t> ReadSetting(const char* section, const char* key, int base) const;

    // The session.
    uint32_t CheckIsLogin() const;
    /// The whole of a request that only hands its record to the signalling stack.
    template <class Record>
    uint32_t PassToStack(const char* operation, Record* pParaInfo, uint32_t (IQivStack::*request)(Record&)) {
        const CBusCall call(m_hMutex, operation);
        if (!IsRecord(pParaInfo)) return call.BadRecord();
        if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
        return call.End((*m_pIQivStack.*request)(*pParaInfo), "Error In QivStack.");
    }

    // Devices.
    uint32_t QuerySubDevice(CAMERA_INFO& camera);
    uint32_t QueryDeviceParam(CAMERA_INFO& camera);
    uint32_t HasSubDevice(const char* operation, const char* pszCameraID, bool CAMERA_FETCHED_INFO::*has,
                          int32_t* plHas);

    // Businesses.
    CVideoBusiness* GetBusinessByID(uint32_t lBusinessID);
    /// Finds a business of a type that the operation serves, or logs why not.
    uint32_t FindBusiness(const CBusCall& call, uint32_t lBusinessID, bool (*serves)(uint32_t type),
                          CVideoBusiness*& pBusiness);
    /// Fills in what a business needs to know of its camera and of the session.
    uint32_t DescribeCamera(const CBusCall& call, std::string_view cameraID, CVideoBusiness& business);
    /// Gives the business its ID and registers it. After a failure of either of these two it no longer exists.
    uint32_t InitBusiness(std::unique_ptr<CVideoBusiness> pBusiness);
    uint32_t StartBusiness(CVideoBusiness& business);
    /// Also ends its recording and talk-back, and destroys the record.
    void StopBusiness(CVideoBusiness& business);
    void StopAllBusiness();

    // Media channels.
    uint32_t CallBackStreamRequest(const STREAM_REQUEST& request);
    uint32_t RealVideoStreamProcess(CVideoBusiness& business, uint32_t command);
    uint32_t NetRecordStreamProcess(CPlayNetRecordBusiness& business, uint32_t command);
    uint32_t RealVideoShareStreamProcess(CVideoBusiness& business, uint32_t ownerID);
    uint32_t ProcShutDownStreams(const STREAM_ID_LIST& streams);

    // Playback.
    uint32_t ProcVCR(const VCR_INFO& request);
    uint32_t NotifyProgress(const MEDIA_PROGRESS_INFO& progress);
    void SetRecordDownLoadSpeed(uint32_t lBusinessID);
    uint32_t ParseLocalRecord(CVideoBusiness& business, IPI_PREPLAYLOCALRECORD& request);
    std::optional<uint32_t> GetDecoderType(std::string_view decoderID);

    // Recordings on the platform.
    uint32_t Query(const char* operation, IPI_QUERYRECORD* pParaInfo, uint32_t maxCameras,
                   uint32_t (IQivStack::*query)(QUERY_RECORD_REQ_INFO&));
    /// Checks the login and finds the camera, provided it is being recorded by hand.
    uint32_t FindManualRecording(const CBusCall& call, std::string_view cameraID, CAMERA_INFO*& pCamera);
    /// A status that we do not know ends the recording in a queried list, and leaves it on in a report.
    void UpdateRecordStatus(std::span<const MANUAL_RECORD_INFO> records, bool isReport);

    // Talk-back.
    uint32_t StartOneAudioCall(CRealVideoBusiness& business);
    uint32_t StopOneAudioCall(CRealVideoBusiness& business);
    /// Starts or stops it for every live view that is not in that state.
    uint32_t SwitchAllAudioCalls(bool on);

    // PTZ.
    /// Checks the login and finds the camera, named directly or by a live view, provided it has a PTZ.
    uint32_t FindPTZ(const CBusCall& call, std::string_view cameraID, CAMERA_INFO*& pCamera);
    uint32_t FindPTZ(const CBusCall& call, uint32_t lBusinessID, CAMERA_INFO*& pCamera);
    uint32_t SendPTZCommand(const CAMERA_INFO& camera, uint32_t command, uint32_t value);
    uint32_t SendLockPTZMessage(const CBusCall& call, CAMERA_INFO& camera, bool lock, uint32_t lockTime);
    uint32_t ProcPTZLock(PTZ_STATUS_INFO& status);

    // Notifications. These are called without the bus lock.
    uint32_t Dispatch(UNIFY_CALLBACK_PARAM& param);
    /// Calls the handler with the body, under the bus lock, provided that all of the body is there.
    template <class Body>
    uint32_t Apply(const UNIFY_CALLBACK_PARAM& param, auto handler);
    void StoreDecoder(const HARD_DECODE_INFO& decoder);
    uint32_t UnifyCallBack(UNIFY_CALLBACK_PARAM& param) const;

    const CONTROL_BUS_OPTIONS m_options;
    std::mutex m_startStopMutex;
    ULX_MUTEX m_hMutex;

    std::atomic<bool> m_bIsInit = false;  ///< Written under the bus lock.
    bool m_bIsLogin = false;
    bool m_bIsBroadcasting = false;
    uint32_t m_ulFunctionType = 0;
    uint8_t m_bPTZAuth = 0;  ///< The user's PTZ level.
    char m_szSessionID[RAVO_ID_LEN + 1] = {};
    CDeviceList m_DeviceList;
    CServerClock m_ServerClock;      ///< Locks itself, like the callback.
    CUnifyCallback m_UnifyCallBack;  ///< The page's.

    // These change only under m_startStopMutex, while m_bIsInit is clear or the bus lock is held.
    bool m_bOwnsLog = false;
    std::filesystem::path m_configPath;
    std::unique_ptr<CINIConfig> m_pCINIConfig;
    std::unique_ptr<CQivTimer> m_pQivTimer;
    std::unique_ptr<CConnMgr> m_pConnMgr;
    std::unique_ptr<IQivStack> m_pIQivStack;
    std::unique_ptr<IStreamMgr> m_pIStreamMgr;

    /// Lets threads for which a holder of the bus lock may be waiting reach the two maps.
    std::mutex m_tablesMutex;
    /// Changed under both locks, read under either.
    std::map<uint32_t, std::unique_ptr<CVideoBusiness>> m_BusinessMap;
    /// Under m_tablesMutex alone. A decoder that disconnects stays.
    std::map<std::string, HARD_DECODE_INFO, std::less<>> m_HarddecoderMap;
};
