#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <source_location>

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

/// Of two times YYYYMMDDhhmmss: 1 when the second is later, -1 when it is earlier, 0 when they are equal.
int32_t CompareTime(std::span<const char> first, std::span<const char> second);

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
    /// The folder that holds conf/ and logs/, and the library's own file name.
    uint32_t GetAbsolutePath(std::filesystem::path& path, std::string& name) const;
    uint32_t LoadConfiguration();
    uint32_t InitControlBus();
    /// What failed in a start, and the line that says so.
    struct CStartFailure {
        uint32_t code;
        CLogText text;  ///< Has the code's %04X.
    };
    /// Sets `result` to what InitQiv gives when all starts.
    std::optional<CStartFailure> StartComponents(uint32_t& result);
    /// FreeQiv, under the start/stop mutex.
    uint32_t Free();
    uint32_t RegisterAllCallBack();
    /// Joins threads that may be waiting for the bus lock, so the caller must not hold it.
    uint32_t StopComponents();
    uint32_t ReleaseControlBus();
    /// Back to the state of a bus that was never started, but for the page's callback.
    void ResetState();
    void StopLog();
    /// Writes the limit of local recordings into RAVO.ini, and then into what the recordings read.
    uint32_t SaveLimit(const IPI_SETCONFIGURATIONS& settings);
    /// A number of RAVO.ini, written in the given base.
    std::optional<uint32_t> ReadSetting(const char* section, const char* key, int base, int* error = nullptr) const;

    // The session.
    uint32_t CheckIsLogin() const;
    /// The whole of a request that only hands its record to the signalling stack. The texts have the code's %04X.
    template <class Record>
    uint32_t PassToStack(const char* operation, Record* pParaInfo, uint32_t (IQivStack::*request)(Record&),
                         const char* notLogin, const char* failure,
                         std::source_location where = std::source_location::current());
    /// The same for a console's requests, whose first line shows the record.
    template <class Record>
    uint32_t PassConsoleRequest(const char* operation, const Record* pParaInfo,
                                uint32_t (IQivStack::*request)(const Record&), const char* notLogin,
                                const char* failure, std::source_location where = std::source_location::current());
    /// What those two do once the record has been checked: the login, then the stack.
    template <class Record>
    uint32_t HandToStack(const CBusCall& call, Record& record, uint32_t (IQivStack::*request)(Record&),
                         const char* notLogin, const char* failure, std::source_location where);
    /// The same for the requests that name their record's two faults apart.
    template <class Record>
    uint32_t PassRecordToStack(const char* operation, Record* pParaInfo, uint32_t (IQivStack::*request)(Record&),
                               std::source_location where = std::source_location::current());

    // Devices.
    uint32_t QuerySubDevice(CAMERA_INFO& camera);
    uint32_t QueryDeviceParam(CAMERA_INFO& camera);
    /// `failure` has the code's %04X.
    uint32_t HasSubDevice(const char* operation, const char* pszCameraID, bool CAMERA_FETCHED_INFO::*has,
                          int32_t* plHas, const char* failure,
                          std::source_location where = std::source_location::current());
    uint32_t UpdateCameraStatus(std::string_view id, uint8_t status);

    // Businesses.
    /// Only reads the map, so either of its locks will do.
    uint32_t GetBusinessByID(uint32_t lBusinessID, CVideoBusiness*& pBusiness);
    /// Only the businesses whose stream comes from the platform, of any kind that a report about it concerns.
    uint32_t GetBusinessByStreamID(uint32_t ulStreamID, CVideoBusiness*& pBusiness);
    /// Whether a pane shows the camera live (type 1), so that a caller can tell before it starts a second view.
    bool IsCameraPlaying(std::string_view cameraID) const;
    /// Finds a business of a type that the operation serves, or writes why not: `missing` (or none) with the code's
    /// %04X, `wrongKind` as a warning.
    uint32_t FindBusiness(uint32_t lBusinessID, bool (*serves)(uint32_t type), CVideoBusiness*& pBusiness,
                          const char* missing, const char* wrongKind,
                          std::source_location where = std::source_location::current());
    /// Checks the login and the camera of a playback or download, fetches its parameters and copies them in.
    uint32_t SetUpFromCamera(std::string_view cameraID, CVideoBusiness& business);
    void CopyCamera(const CAMERA_INFO& camera, CVideoBusiness& business);
    /// Gives the business its ID and registers it, once `check` (if any) has found it sound. After a failure of
    /// either it no longer exists.
    uint32_t InitBusiness(std::unique_ptr<CVideoBusiness> pBusiness,
                          const std::function<uint32_t(CVideoBusiness&)>& check = {});
    uint32_t StartBusiness(CVideoBusiness& business);
    /// Ends the sound, local recording and talk-back of a live view.
    uint32_t StopSubBusiness(CVideoBusiness& business);
    /// Unregisters and destroys the record.
    uint32_t StopBusiness(CVideoBusiness& business);
    uint32_t StopAllBusiness();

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
    /// `tooSmall` has the buffer's length.
    uint32_t Query(const char* operation, IPI_QUERYRECORD* pParaInfo, uint32_t maxCameras,
                   uint32_t (IQivStack::*query)(QUERY_RECORD_REQ_INFO&), const char* tooSmall,
                   std::source_location where = std::source_location::current());
    /// Checks the login and finds the camera, provided it is being recorded by hand; `notRecording` has its ID.
    uint32_t FindManualRecording(std::string_view cameraID, CAMERA_INFO*& pCamera, const char* notRecording,
                                 std::source_location where = std::source_location::current());
    /// A status that we do not know ends the recording in a queried list, and leaves it on in a report.
    void UpdateRecordStatus(std::span<const MANUAL_RECORD_INFO> records, bool isReport);

    // Talk-back.
    uint32_t StartOneAudioCall(CRealVideoBusiness& business);
    uint32_t StopOneAudioCall(CRealVideoBusiness& business);
    /// Starts or stops it for every live view that is not in that state.
    uint32_t SwitchAllAudioCalls(bool on);

    // PTZ.
    /// Finds the camera of a live view, provided it has a PTZ, whose sub-devices are fetched if need be.
    uint32_t GetPTZIDByBusinessID(uint32_t lBusinessID, std::string& ptzID, CAMERA_INFO*& pCamera);
    /// The PTZ ID behind a live view, for a caller that needs no camera record.
    uint32_t GetPTZIDByBusinessIDNoCamera(uint32_t lBusinessID, std::string& ptzID);
    /// The same for a camera named by its ID.
    uint32_t FindPTZCamera(std::string_view cameraID, CAMERA_INFO*& pCamera);
    uint32_t SendPTZCommand(const CAMERA_INFO& camera, uint32_t command, uint32_t value);
    uint32_t SendLockPTZMessage(std::string_view ptzID, uint32_t lockTime, bool lock);
    /// The lock of a camera that was found for a lock request; `operation` names the request in the texts, and
    /// `failureLevel` is the level at which a refused lock request is written.
    uint32_t LockPTZCamera(const char* operation, int32_t failureLevel, CAMERA_INFO& camera, int32_t lockFlag,
                           uint32_t lockTime);
    uint32_t ProcPTZLock(PTZ_STATUS_INFO& status);

    // Notifications. These are called without the bus lock.
    uint32_t Dispatch(UNIFY_CALLBACK_PARAM& param);
    /// Calls the handler with the body, under the bus lock, provided that all of the body is there (else nothing).
    template <class Body>
    std::optional<uint32_t> Apply(const UNIFY_CALLBACK_PARAM& param, auto handler);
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

template <class Record>
uint32_t CControlBus::PassToStack(const char* operation, Record* pParaInfo, uint32_t (IQivStack::*request)(Record&),
                                  const char* notLogin, const char* failure, std::source_location where) {
    const CBusCall call(m_hMutex, operation, where);
    if (!IsRecord(pParaInfo)) return call.BadRecord(where);
    return HandToStack(call, *pParaInfo, request, notLogin, failure, where);
}

template <class Record>
uint32_t CControlBus::HandToStack(const CBusCall& call, Record& record, uint32_t (IQivStack::*request)(Record&),
                                  const char* notLogin, const char* failure, std::source_location where) {
    if (const uint32_t result = CheckIsLogin()) {
        LOG_FROM(where, LOG_LEVEL_ERROR, notLogin, result);
        return result;
    }
    if (const uint32_t result = (*m_pIQivStack.*request)(record)) {
        LOG_FROM(where, LOG_LEVEL_ERROR, failure, result);
        return result;
    }
    return call.End(RAVO_OK, where);
}

template <class Record>
uint32_t CControlBus::PassRecordToStack(const char* operation, Record* pParaInfo,
                                        uint32_t (IQivStack::*request)(Record&), std::source_location where) {
    const CBusCall call(m_hMutex, operation, where);
    if (!pParaInfo) {
        LOG_FROM(where, LOG_LEVEL_ERROR, "The pParaInfo is null on %s.", operation);
        return RAVO_ERROR_PARAM;
    }
    if (!IsRecord(pParaInfo)) {
        LOG_FROM(where, LOG_LEVEL_ERROR, "The structLen of pParaInfo error on %s.", operation);
        return RAVO_ERROR_PARAM;
    }
    if (const uint32_t result = CheckIsLogin()) return call.End(result, where);
    if (const uint32_t result = (*m_pIQivStack.*request)(*pParaInfo)) {
        LOG_FROM(where, LOG_LEVEL_ERROR, "%s End. Error In QivStack. ErrorCode is 0x%04X.", operation, result);
        return result;
    }
    return call.End(RAVO_OK, where);
}
