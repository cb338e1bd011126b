#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "middleware/control/ravo.h"
#include "platform/scripting/control.h"

/// The levels of CRavo::WriteLog that the control writes at.
inline constexpr int32_t PELMO_LOG_ERROR = 3;
inline constexpr int32_t PELMO_LOG_WARNING = 4;
inline constexpr int32_t PELMO_LOG_INFO = 6;

/// A method's name as a template argument, so that each row of the method table logs under its own.
template <size_t N>
struct CMethodName {
    constexpr CMethodName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

/// The page's only way into the middleware: script calls become requests, and notifications become events
/// (docs/scripting/pelmo.md). The page names a video by its pane or by a decoder's channel; the control keeps
/// the business behind each.
///
/// Methods and posted tasks never overlap, so the members need no lock as long as the middleware's threads,
/// which run HandleUnifyCallBack, leave them to a posted task.
class CPelmoCtrl : public CControl {
public:
    using Text = const std::string&;
    /// Where null is refused rather than taken as "".
    using Nullable = const std::optional<std::string>&;

    /// Stops the middleware before the members that its callback uses are gone.
    ~CPelmoCtrl() override { m_Ravo.FreeQiv(); }

    // Life cycle.
    int32_t Initial();
    int32_t Free();
    int32_t SetVideoProtocol(int32_t videoType, int32_t protocol);

    // The session and the settings.
    std::string GetVersion();
    std::string CheckNewVersion(Text sIP, int32_t lPort);
    int32_t Login(Text sIP, int32_t lPort, Text sDomain, Text sName, Text sPassword);
    std::string LoginForRight(Text sIP, int32_t lPort, Text sDomain, Text sName, Text sPassword);
    std::string LoginReturnAccessInfo(Text sIP, int32_t lPort, Text sDomain, Text sName, Text sPassword);
    int32_t Logout();
    int32_t ChangePwd(Text sOldPwd, Text sNewPwd);
    std::string GetSMSInfo();
    std::string GetConfigurations();
    int32_t SetConfigurations(Nullable sConfigList);

    // Devices, PTZ and the matrix console.
    int32_t GetDeviceListAsync(Text sGroupID, int32_t lType);
    std::string GetDeviceListSync(Text sGroupID, int32_t lType);
    std::string GetDeviceParameters(Nullable sDeviceID, Nullable sDevParamTypeList);
    int32_t SetDeviceParameters(Nullable sDeviceID, Nullable sDevParamList);
    std::string GetCameraMotionDetectParamters(Nullable sCameraID);
    int32_t SetCameraMotionDetectParamters(Nullable sCameraID, int32_t lFullScreenFlag, uint32_t ulAlarmStartBlocks,
                                           uint32_t ulAlarmStopBlocks, Nullable sMotionDetectMatrix);
    int32_t RestartDevice(Nullable sDeviceID);
    int32_t HasPTZ(Text sCameraID);
    int32_t PTZControl(int32_t hWnd, int32_t lCommand, int32_t lValue);
    int32_t LockPTZ(int32_t hWnd, int32_t lLockFlg, uint32_t ulLockTime);
    int32_t UnifyPTZControl(Text sDeviceID, int32_t lCommand, int32_t lValue);
    int32_t UnifyLockPTZ(Text sDeviceID, int32_t lLockFlg, uint32_t ulLockTime);
    int32_t ConsoleRegister(uint32_t ulConsoleID, uint32_t ulFlag);
    int32_t SwitchVideo(uint32_t ulMUID, uint32_t ulAnalogCameraID, uint32_t ulTrunkID);
    int32_t DCAPTZControl(uint32_t ulMUID, uint32_t ulAnalogCameraID, int32_t lCommand, int32_t lValue);
    int32_t AsyncResp(uint32_t ulReqNo, uint32_t ulReqType, uint32_t ulRespCode);

    // Video in a pane, and decoded streams.
    int32_t PlayVideo(int32_t hWnd, Text sCameraID);
    int32_t StopVideo(int32_t hWnd);
    int32_t SetVolume(int32_t hWnd, int32_t lVolume);
    int32_t PlayAudio(int32_t hWnd);
    int32_t StopAudio(int32_t hWnd);
    int32_t StartTalk(int32_t hWnd, int32_t lBroadcast);
    int32_t StopTalk(int32_t hWnd);
    int32_t SetTalkVolume(int32_t lVolume);
    int32_t GetTalkVolume();
    int32_t CaptureImage(int32_t hWnd, Nullable sFileName);
    int32_t StartLocalRecord(int32_t hWnd, Nullable sFilePath, int32_t lSaveType);
    int32_t StopLocalRecord(int32_t hWnd);
    int32_t PlayNetRecord(int32_t hWnd, int32_t dest, Text sCameraID, Text sStartTime, Text sEndTime);
    std::string PrePlayLocalRecord(int32_t hWnd, Text sFilePath);
    int32_t PlayLocalRecord(int32_t hWnd);
    int32_t PausePlayRecord(int32_t hWnd);
    int32_t ContinuePlayRecord(int32_t hWnd);
    int32_t StopPlayRecord(int32_t hWnd);
    int32_t SetPlayRecordPos(int32_t hWnd, int32_t lPos);
    int32_t SetPlayRecordSpeed(int32_t hWnd, int32_t lSpeed);
    int32_t StepRecord(int32_t hWnd, int32_t lTime);
    int32_t BackPlayLocalRecord(int32_t hWnd);
    std::string StartStreamCallBack(Nullable sCameraID, uint32_t ulStreamType);
    int32_t StopStreamCallBack(int32_t lBusinessID);

    // Recordings on the platform.
    std::string QueryTimeRecord(Text sCameraIDList, int32_t dest, Text sStartTime, Text sEndTime,
                                int32_t lPageIndexQueryed);
    std::string QueryEventRecord(Text sCameraID, int32_t dest, Text sStartTime, Text sEndTime, int32_t lEventType,
                                 Text sDesc, int32_t lPageIndexQueryed);
    std::string StartRecordDownloadWithHandle(Text sCameraID, Text sStartTime, Text sEndTime, int32_t lRecordType,
                                              Text sRecordFilePath);
    int32_t StartRecordDownload(Text sCameraID, Text sStartTime, Text sEndTime, int32_t lRecordType,
                                Text sRecordFilePath);
    int32_t StopRecordDownload(int32_t hBusiness);
    int32_t StartManualRecord(Text sCameraID, uint32_t ulRecordTime);
    int32_t StopManualRecord(Text sCameraID);
    std::string QueryManualRecord();
    int32_t SetBookMark(Text sCameraID, uint32_t ulRecordID, uint32_t ulTimeInterval, Text sContent);

    // The video wall.
    int32_t RDPlayVideo(Nullable sCameraID, Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDStopVideo(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDSetVolume(Nullable sDecoderID, int32_t lChannelNo, int32_t lVolume);
    int32_t RDPlayAudio(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDStopAudio(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDStartTalk(Nullable sDecoderID, int32_t lChannelNo, int32_t lBroadcast);
    int32_t RDStopTalk(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDPlayNetRecord(Text sDecoderID, int32_t lChannelNo, int32_t dest, Text sCameraID, Text sStartTime,
                            Text sEndTime);
    std::string RDPrePlayLocalRecord(Text sDecoderID, int32_t lChannelNo, Text sFilePath);
    int32_t RDPlayLocalRecord(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDPausePlayRecord(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDContinuePlayRecord(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDStopPlayRecord(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDSetPlayRecordPos(Nullable sDecoderID, int32_t lChannelNo, int32_t lPos);
    int32_t RDSetPlayRecordSpeed(Nullable sDecoderID, int32_t lChannelNo, int32_t lSpeed);
    int32_t RDStepRecord(Nullable sDecoderID, int32_t lChannelNo, int32_t lTime);
    int32_t RDBackPlayLocalRecord(Nullable sDecoderID, int32_t lChannelNo);
    int32_t RDPreview(Nullable sDecoderID, int32_t lChannelNo, int32_t hWnd);
    int32_t RDStopPreview(Nullable sDecoderID, int32_t lChannelNo, int32_t hWnd);

    /// 0 when the notification has been taken over.
    static uint32_t HandleUnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);

    /// Runs a method of the script between its start line and its result line. The method table names this
    /// in place of the method itself.
    template <CMethodName name, auto method, class Result, class... Arguments>
    Result Logged(Arguments... arguments) {
        m_Ravo.WriteLog(PELMO_LOG_INFO, "CPelmoCtrl::%s Start.", name.text);
        Result result = (this->*method)(arguments...);
        LogResult(name.text, result);
        return result;
    }

private:
    struct CChannel {
        std::string decoderID;  ///< As the middleware has it.
        int32_t number = 0;
        bool operator==(const CChannel&) const = default;
    };

    /// Where a video is to go.
    struct CDestination {
        uint32_t playType;
        int32_t hWnd = 0;
        CChannel channel;
    };

    /// A business or, with a result other than 0, the reason why there is none.
    struct CLookup {
        int32_t result = 0;
        int32_t businessID = 0;
    };

    void LogResult(const char* method, int32_t result);
    void LogResult(const char* method, const std::string& result);

    static CChannel MakeChannel(Text decoderID, int32_t number);
    /// Logs the refusal of an argument, and gives its code.
    int32_t Invalid(const char* method);

    CLookup FindBIDByHwnd(int32_t hWnd);
    CLookup FindBIDByDecoder(Nullable decoderID, int32_t channelNo);
    /// The oldest business of the channel, without a word in the log when there is none.
    std::optional<int32_t> BusinessOnChannel(const CChannel& wanted) const;
    /// What the newest business of the channel shows; none without one.
    std::optional<BUSINESS_INFO> FindBInfoByDecoder(const CChannel& channel);
    std::optional<int32_t> FindHwndByBID(int32_t businessID) const;
    std::optional<CChannel> FindDecoderByBID(int32_t businessID) const;
    std::optional<BUSINESS_INFO> GetBusinessInfo(int32_t businessID);
    /// Enters a business that has started, or a local file that is only prepared, and passes the result on. A pane's
    /// earlier business is stopped once the new one plays.
    int32_t Adopt(CLookup started, const CDestination& destination, bool playing = true);
    /// Stops what a pane showed, whichever kind it is.
    void StopShown(int32_t businessID);
    void RemoveHwndMap(int32_t hWnd);
    void RemoveBusinessDecoderMap(int32_t businessID);
    /// Takes the business out of both maps. A pane that was to play it shows again what it showed before.
    void Forget(int32_t businessID);
    void ClearMaps();

    /// Makes a request about the business, if there is one.
    template <class... Arguments>
    int32_t Ask(CLookup target, int32_t (CRavo::*request)(int32_t, Arguments...),
                std::type_identity_t<Arguments>... arguments) {
        return target.result ? target.result : (m_Ravo.*request)(target.businessID, arguments...);
    }
    int32_t Command(CLookup target, uint8_t operCode, uint32_t value = 0);
    int32_t SetSpeed(CLookup target, int32_t speed);
    /// These three forget the business when it has ended. One of another kind runs on and stays.
    int32_t StopLive(CLookup target);
    int32_t StopPlayback(CLookup target);
    int32_t StartPrepared(CLookup target);
    int32_t ForgetUnlessWrongKind(CLookup target, int32_t result);

    /// The IDs and times are the middleware's (GBK). None of the three enters the business in a map.
    CLookup StartLive(std::string_view cameraID, const CDestination& destination);
    CLookup StartNetRecord(std::string_view cameraID, uint32_t recordType, std::string_view startTime,
                           std::string_view endTime, const CDestination& destination);
    /// Also gives the record text.
    std::pair<CLookup, std::string> PrepareLocalRecord(std::string_view path, const CDestination& destination);
    std::string AdoptLocalRecord(Text path, const CDestination& destination);
    CLookup StartPreview(const BUSINESS_INFO& shown, const CDestination& destination);
    CLookup Download(Text cameraID, Text startTime, Text endTime, int32_t recordType, Text path);

    int32_t LoginTo(Text ip, int32_t port, Text domain, Text name, Text password,
                    std::vector<ACCESS_NODE_INFO>* pServers = nullptr);
    /// Completes a request that holds the page index and what is particular to its kind of query.
    std::string Query(IPI_QUERYRECORD request, Text cameraList, int32_t dest, Text startTime, Text endTime,
                      int32_t (CRavo::*query)(IPI_QUERYRECORD*), std::string (*toText)(const IPI_QUERYRECORD&));

    // On the middleware's threads.
    /// The control that the callback's user value designates, or null.
    static CPelmoCtrl* CheckUserData(void* pUserData);
    uint32_t Dispatch(const UNIFY_CALLBACK_PARAM& param);
    /// Raises UnifyReportMessage with the text on the window's thread.
    void PostUnifyCallBackMessage(std::string text, uint32_t type);
    template <class Body>
    uint32_t Deliver(const UNIFY_CALLBACK_PARAM& param);
    template <class Body>
    uint32_t DeliverReport(const UNIFY_CALLBACK_PARAM& param);
    uint32_t DeliverManualRecords(const UNIFY_CALLBACK_PARAM& param);
    uint32_t DeliverStreamStatus(const UNIFY_CALLBACK_PARAM& param);
    uint32_t DeliverFrame(const UNIFY_CALLBACK_PARAM& param);
    uint32_t DeliverRecordLimit(const UNIFY_CALLBACK_PARAM& param);

    // In posted tasks: each fires the event for one kind of notification.
    void Report(const ERROR_INFO& error);
    void Report(const DEVICE_STATUS_INFO& status);
    void Report(const ASYNC_DEVLIST_INFO& list);
    void Report(const ALARM_ACTION_MSG& alarm);
    void Report(const PTZ_STATUS_INFO& lock);
    void Report(const RAVO_RECORD_STATUS_LIST& list);
    void Report(const RECORD_PROGRESS_INFO& progress);
    void Report(const DOWNLOAD_PROGRESS_INFO& progress);
    void Report(const HARD_DECODE_INFO& decoder);
    void Report(const MEDIA_BASIC_INFO& info);
    void ReportStreamStatus(const BUSINESS_INFO& business, int32_t state);

    CRavo m_Ravo;
    uint32_t m_lRealVideoProtocol = PROTOCOL_TYPE_UDP;
    uint32_t m_lNetRecordProtocol = PROTOCOL_TYPE_UDP;
    /// The middleware's threads read the pane map too; the page's thread, its only writer, locks to write it.
    mutable std::mutex m_csMaps;
    std::map<int32_t, int32_t> m_mapHwndToBusiness;
    std::map<int32_t, CChannel> m_mapBusinessToDecoder;
    /// What a pane showed when a local file was prepared in it: it plays on until the file does, and comes back to
    /// the pane if the file never plays.
    std::map<int32_t, int32_t> m_mapHwndToSuperseded;
    /// Whose password ChangePwd changes: of the latest login, whether it succeeded or not. GBK.
    std::string m_strUserName;
    std::string m_strDomain;

    // These two belong to the decoders' threads as well.
    std::atomic<int32_t> m_lPendingFrames = 0;
    std::atomic<uint32_t> m_ulLastFrameToken = 0;
};
