#pragma once

#include <cstdarg>
#include <filesystem>

#include "middleware/control/ravo.h"
#include "middleware/signalling/iqiv_stack.h"

/// The operations behind CRavo, which has their contracts.
class IControlBus {
public:
    virtual ~IControlBus() = default;

    virtual uint32_t InitQiv() = 0;
    virtual uint32_t FreeQiv() = 0;
    virtual uint32_t RegisterCallBack(int32_t ulFunType, PCALLBACK_UNIFY pFun, void* pUserData) = 0;
    virtual uint32_t WriteLog(int32_t lLevel, const char* pszFormat, va_list args) = 0;
    virtual uint32_t GetCurVersion(char* pszVersion, uint32_t ulLen) = 0;
    virtual uint32_t GetConfigurations(IPI_GETCONFIGURATIONS* pParaInfo) = 0;
    virtual uint32_t SetConfigurations(const IPI_SETCONFIGURATIONS* pParaInfo) = 0;

    virtual uint32_t CheckNewVersion(IPI_CHECKNEWVERSION* pParaInfo) = 0;
    virtual uint32_t Login(IPI_LOGIN* pParaInfo) = 0;
    virtual uint32_t Logout() = 0;
    virtual uint32_t ChangUserPWD(const IPI_CHANGEUSERPASSWD* pParaInfo) = 0;
    virtual uint32_t GetSMSInfo(IPI_GETSMSINFO* pParaInfo) = 0;

    virtual uint32_t GetDeviceList(IPI_GETDEVICELIST* pParaInfo) = 0;
    virtual uint32_t HasAudioIn(const char* pszCameraID, int32_t* plHas) = 0;
    virtual uint32_t HasAudioOut(const char* pszCameraID, int32_t* plHas) = 0;
    virtual uint32_t HasPTZ(const char* pszCameraID, int32_t* plHas) = 0;
    virtual uint32_t GetDeviceParameters(IPI_DEVICEPARAMETERS* pParaInfo) = 0;
    virtual uint32_t SetDeviceParameters(const IPI_DEVICEPARAMETERS* pParaInfo) = 0;
    virtual uint32_t GetCameraMotionDetectParamters(IPI_CAMERAMOTIONDETECT* pParaInfo) = 0;
    virtual uint32_t SetCameraMotionDetectParamters(const IPI_CAMERAMOTIONDETECT* pParaInfo) = 0;
    virtual uint32_t RestartDevice(const char* pszDeviceID) = 0;

    virtual uint32_t StartRealVideo(IPI_STARTREALVIDEO* pParaInfo) = 0;
    virtual uint32_t StopRealVideo(int32_t lBusinessID) = 0;
    virtual uint32_t GetBusinessInfoByID(int32_t lBusinessID, char* pBusinessInfo, uint32_t ulMaxLen) = 0;
    virtual uint32_t PlayAudio(int32_t lBusinessID, int32_t lPlayFlag) = 0;
    virtual uint32_t SetVolume(int32_t lBusinessID, int32_t lVolume) = 0;
    virtual uint32_t CaptureImage(int32_t lBusinessID, const char* pszFileName) = 0;
    virtual uint32_t StartLocalRecord(int32_t lBusinessID, const char* pszRecordFilePath, int32_t lRecordFileType) = 0;
    virtual uint32_t StopLocalRecord(int32_t lBusinessID) = 0;

    virtual uint32_t StartAudioCall(int32_t lBusinessID, int32_t lFlagBroadCast) = 0;
    virtual uint32_t StopAudioCall(int32_t lBusinessID) = 0;
    virtual uint32_t SetVolumeForAudioCall(int32_t lVolume) = 0;
    virtual uint32_t GetVolumeForAudioCall(int32_t* plVolume) = 0;

    virtual uint32_t QueryRecord(IPI_QUERYRECORD* pParaInfo) = 0;
    virtual uint32_t QueryEventRecord(IPI_QUERYEVENTRECORD* pParaInfo) = 0;
    virtual uint32_t QueryManualRecord(RAVO_RECORD_STATUS_LIST* pList, uint32_t ulBufLen) = 0;
    virtual uint32_t StartManualRecord(const char* pszCameraID, uint32_t ulRecordTime) = 0;
    virtual uint32_t StopManualRecord(const char* pszCameraID) = 0;
    virtual uint32_t SetBookMark(const IPI_SETBOOKMARK* pParaInfo) = 0;

    virtual uint32_t PlayNetRecord(IPI_PLAYNETRECORD* pParaInfo) = 0;
    virtual uint32_t PrePlayLocalRecord(IPI_PREPLAYLOCALRECORD* pParaInfo) = 0;
    virtual uint32_t PlayLocalRecord(int32_t lBusinessID) = 0;
    virtual uint32_t PlayRecordControl(int32_t lBusinessID, const RAVO_PLAYBACK_COMMAND* pstCommand) = 0;
    virtual uint32_t StartRecordDownload(IPI_STARTRECORDDOWNLOAD* pParaInfo) = 0;
    virtual uint32_t StopRecordDownload(int32_t lBusinessID) = 0;

    virtual uint32_t PTZControl(int32_t lBusinessID, uint32_t ulCommand, uint32_t ulValue) = 0;
    virtual uint32_t LockPTZ(int32_t lBusinessID, int32_t lLockFlag, uint32_t ulLockTime) = 0;
    virtual uint32_t UnifyPTZControl(const IPI_UNIFYPTZCONTROL* pParaInfo) = 0;
    virtual uint32_t UnifyLockPTZ(const IPI_UNIFYLOCKPTZ* pParaInfo) = 0;

    virtual uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER* pParaInfo) = 0;
    virtual uint32_t SwitchVideo(const IPI_SWITCHVIDEO* pParaInfo) = 0;
    virtual uint32_t DCAPTZControl(const IPI_DCAPTZControl* pParaInfo) = 0;
    virtual uint32_t AsyncResp(const IPI_ASYNCRESP* pParaInfo) = 0;
    virtual uint32_t PlayAlarm() = 0;
};

/// Only tests depart from the defaults.
struct CONTROL_BUS_OPTIONS {
    std::filesystem::path baseFolder;  ///< Holds conf/ and logs/. Empty: the parent of the library's folder.
    SIGNALLING_INTERVALS intervals;
};

/// Null when there is no memory.
std::unique_ptr<IControlBus> CreateControlBus(const CONTROL_BUS_OPTIONS& options = {});
/// Stops the bus and destroys it; nothing that goes wrong on the way leaves it.
void DestroyControlBus(std::unique_ptr<IControlBus>& pControlBus);
