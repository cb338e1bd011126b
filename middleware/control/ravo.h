#pragma once

#include <memory>

#include "middleware/api/callback.h"
#include "middleware/api/devices.h"
#include "middleware/api/playback.h"
#include "middleware/api/ptz.h"
#include "middleware/api/record_query.h"
#include "middleware/api/session.h"
#include "middleware/api/streams.h"

class IControlBus;

/// The middleware's only entry. Any thread may call it; requests run one at a time, and one that needs the
/// platform's answer waits up to 20 s for it. Every result is 0 or a code (api/results.h); unless said
/// otherwise a request needs InitQiv and a login. Records stay the caller's. Of an ID 20 characters count.
class [[gnu::visibility("default")]] CRavo {
public:
    /// Starts nothing.
    CRavo();
    /// Runs FreeQiv.
    ~CRavo();

    // Start-up and shut-down.

    /// Reads conf/RAVO.ini and opens logs/, both beside the library's folder, and starts the threads.
    int32_t InitQiv();
    /// Logs out and stops everything; no callback runs once it has returned. InitQiv may follow.
    int32_t FreeQiv();
    /// The callback runs on the middleware's threads, or inside the request that causes it. It must not
    /// block, and may call only GetBusinessInfoByID and WriteLog. The registration outlives FreeQiv.
    int32_t RegisterCallBack(int32_t ulFunType, PCALLBACK_UNIFY pFun, void* pUserData);
    /// Levels: 3 error, 4 warning, 6 information, 7 detail. Needs no lock and no start.
    [[gnu::format(printf, 3, 4)]] int32_t WriteLog(int32_t lLevel, const char* pszFormat, ...);
    /// Works in every state. A buffer that is too small gets the text cut, and the result says so.
    int32_t GetCurVersion(char* pszVersion, uint32_t ulLen);
    int32_t GetConfigurations(IPI_GETCONFIGURATIONS * pParaInfo);
    /// Applies to recordings that start afterwards, and is saved.
    int32_t SetConfigurations(const IPI_SETCONFIGURATIONS* pParaInfo);

    // The session.

    /// Needs no login.
    int32_t CheckNewVersion(IPI_CHECKNEWVERSION * pParaInfo);
    /// When only the query for the user's PTZ right fails, the result is that failure and the session stands.
    int32_t Login(IPI_LOGIN * pParaInfo);
    /// Stops every business. Also needed after a lost link, before the next Login.
    int32_t Logout();
    int32_t ChangUserPWD(const IPI_CHANGEUSERPASSWD* pParaInfo);
    int32_t GetSMSInfo(IPI_GETSMSINFO * pParaInfo);

    // Devices. A camera is known to the other requests once a list has named it.

    int32_t GetDeviceList(IPI_GETDEVICELIST * pParaInfo);
    int32_t HasAudioIn(const char* pszCameraID, int32_t* plHas);
    int32_t HasAudioOut(const char* pszCameraID, int32_t* plHas);
    int32_t HasPTZ(const char* pszCameraID, int32_t* plHas);
    int32_t GetDeviceParameters(IPI_DEVICEPARAMETERS * pParaInfo);
    int32_t SetDeviceParameters(const IPI_DEVICEPARAMETERS* pParaInfo);
    int32_t GetCameraMotionDetectParamters(IPI_CAMERAMOTIONDETECT * pParaInfo);
    int32_t SetCameraMotionDetectParamters(const IPI_CAMERAMOTIONDETECT* pParaInfo);
    /// The answer comes as NOTIFY_TYPE_ASYNC_RESP.
    int32_t RestartDevice(const char* pszDeviceID);

    // Live video, and what any running video allows.

    int32_t StartRealVideo(IPI_STARTREALVIDEO * pParaInfo);
    int32_t StopRealVideo(int32_t lBusinessID);
    /// Writes a BUSINESS_INFO. Never waits for another request.
    int32_t GetBusinessInfoByID(int32_t lBusinessID, char* pBusinessInfo, uint32_t ulMaxLen);
    int32_t PlayAudio(int32_t lBusinessID, int32_t lPlayFlag);
    /// 0 to 100, while the sound is on.
    int32_t SetVolume(int32_t lBusinessID, int32_t lVolume);
    /// Writes the current picture as a BMP file, replacing one of that name.
    int32_t CaptureImage(int32_t lBusinessID, const char* pszFileName);
    /// The path is a file, or an existing folder in which the files get generated names.
    int32_t StartLocalRecord(int32_t lBusinessID, const char* pszRecordFilePath, int32_t lRecordFileType);
    int32_t StopLocalRecord(int32_t lBusinessID);

    // Talk-back.

    /// A broadcast goes to every live view, whatever the ID.
    int32_t StartAudioCall(int32_t lBusinessID, int32_t lFlagBroadCast);
    /// During a broadcast, ends all talk-back.
    int32_t StopAudioCall(int32_t lBusinessID);
    int32_t SetVolumeForAudioCall(int32_t lVolume);
    int32_t GetVolumeForAudioCall(int32_t * plVolume);

    // Recordings on the platform.

    int32_t QueryRecord(IPI_QUERYRECORD * pParaInfo);
    int32_t QueryEventRecord(IPI_QUERYEVENTRECORD * pParaInfo);
    /// The length covers the list's head and the room behind it.
    int32_t QueryManualRecord(RAVO_RECORD_STATUS_LIST * pList, uint32_t ulBufLen);
    /// For 5 to 21,600 seconds.
    int32_t StartManualRecord(const char* pszCameraID, uint32_t ulRecordTime);
    int32_t StopManualRecord(const char* pszCameraID);
    /// Only once the platform has reported the manual recording as running.
    int32_t SetBookMark(const IPI_SETBOOKMARK* pParaInfo);

    // Playback and download. Local files need no login.

    int32_t PlayNetRecord(IPI_PLAYNETRECORD * pParaInfo);
    /// Opens the file; PlayLocalRecord starts it.
    int32_t PrePlayLocalRecord(IPI_PREPLAYLOCALRECORD * pParaInfo);
    /// A failed start ends the business.
    int32_t PlayLocalRecord(int32_t lBusinessID);
    int32_t PlayRecordControl(int32_t lBusinessID, const RAVO_PLAYBACK_COMMAND* pstCommand);
    int32_t StartRecordDownload(IPI_STARTRECORDDOWNLOAD * pParaInfo);
    int32_t StopRecordDownload(int32_t lBusinessID);

    // PTZ, by live view or by camera.

    int32_t PTZControl(int32_t lBusinessID, uint32_t ulCommand, uint32_t ulValue);
    /// The lock time runs from 10 to 600.
    int32_t LockPTZ(int32_t lBusinessID, int32_t lLockFlag, uint32_t ulLockTime);
    int32_t UnifyPTZControl(const IPI_UNIFYPTZCONTROL* pParaInfo);
    int32_t UnifyLockPTZ(const IPI_UNIFYLOCKPTZ* pParaInfo);

    // The console of an analog matrix.

    int32_t ConsoleRegister(const IPI_CONSOLEREGISTER* pParaInfo);
    int32_t SwitchVideo(const IPI_SWITCHVIDEO* pParaInfo);
    int32_t DCAPTZControl(const IPI_DCAPTZControl* pParaInfo);
    int32_t AsyncResp(const IPI_ASYNCRESP* pParaInfo);
    /// Does nothing: alarm sounds are the configuration manager's.
    int32_t PlayAlarm();

private:
    std::unique_ptr<IControlBus> m_pControlBus;
};
