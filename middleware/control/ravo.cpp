#include "middleware/control/ravo.h"

#include "middleware/control/icontrol_bus.h"

namespace {

template <class... Arguments>
int32_t Forward(const std::unique_ptr<IControlBus>& bus, uint32_t (IControlBus::*operation)(Arguments...),
                std::type_identity_t<Arguments>... arguments) {
    return static_cast<int32_t>(bus ? (*bus.*operation)(arguments...) : RAVO_ERROR_FAILED);
}

}  // namespace

CRavo::CRavo() : m_pControlBus(CreateControlBus()) {}

CRavo::~CRavo() {
    DestroyControlBus(m_pControlBus);  // Stops it while a callback that is still running can use this object.
}

int32_t CRavo::WriteLog(int32_t lLevel, const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    if (m_pControlBus) m_pControlBus->WriteLog(lLevel, pszFormat, args);
    va_end(args);
    return RAVO_OK;
}

int32_t CRavo::InitQiv() {
    return Forward(m_pControlBus, &IControlBus::InitQiv);
}

int32_t CRavo::FreeQiv() {
    return Forward(m_pControlBus, &IControlBus::FreeQiv);
}

int32_t CRavo::RegisterCallBack(int32_t ulFunType, PCALLBACK_UNIFY pFun, void* pUserData) {
    return Forward(m_pControlBus, &IControlBus::RegisterCallBack, ulFunType, pFun, pUserData);
}

int32_t CRavo::GetCurVersion(char* pszVersion, uint32_t ulLen) {
    return Forward(m_pControlBus, &IControlBus::GetCurVersion, pszVersion, ulLen);
}

int32_t CRavo::GetConfigurations(IPI_GETCONFIGURATIONS* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::GetConfigurations, pParaInfo);
}

int32_t CRavo::SetConfigurations(const IPI_SETCONFIGURATIONS* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::SetConfigurations, pParaInfo);
}

int32_t CRavo::CheckNewVersion(IPI_CHECKNEWVERSION* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::CheckNewVersion, pParaInfo);
}

int32_t CRavo::Login(IPI_LOGIN* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::Login, pParaInfo);
}

int32_t CRavo::Logout() {
    return Forward(m_pControlBus, &IControlBus::Logout);
}

int32_t CRavo::ChangUserPWD(const IPI_CHANGEUSERPASSWD* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::ChangUserPWD, pParaInfo);
}

int32_t CRavo::GetSMSInfo(IPI_GETSMSINFO* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::GetSMSInfo, pParaInfo);
}

int32_t CRavo::GetDeviceList(IPI_GETDEVICELIST* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::GetDeviceList, pParaInfo);
}

int32_t CRavo::HasAudioIn(const char* pszCameraID, int32_t* plHas) {
    return Forward(m_pControlBus, &IControlBus::HasAudioIn, pszCameraID, plHas);
}

int32_t CRavo::HasAudioOut(const char* pszCameraID, int32_t* plHas) {
    return Forward(m_pControlBus, &IControlBus::HasAudioOut, pszCameraID, plHas);
}

int32_t CRavo::HasPTZ(const char* pszCameraID, int32_t* plHas) {
    return Forward(m_pControlBus, &IControlBus::HasPTZ, pszCameraID, plHas);
}

int32_t CRavo::GetDeviceParameters(IPI_DEVICEPARAMETERS* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::GetDeviceParameters, pParaInfo);
}

int32_t CRavo::SetDeviceParameters(const IPI_DEVICEPARAMETERS* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::SetDeviceParameters, pParaInfo);
}

int32_t CRavo::GetCameraMotionDetectParamters(IPI_CAMERAMOTIONDETECT* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::GetCameraMotionDetectParamters, pParaInfo);
}

int32_t CRavo::SetCameraMotionDetectParamters(const IPI_CAMERAMOTIONDETECT* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::SetCameraMotionDetectParamters, pParaInfo);
}

int32_t CRavo::RestartDevice(const char* pszDeviceID) {
    return Forward(m_pControlBus, &IControlBus::RestartDevice, pszDeviceID);
}

int32_t CRavo::StartRealVideo(IPI_STARTREALVIDEO* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::StartRealVideo, pParaInfo);
}

int32_t CRavo::StopRealVideo(int32_t lBusinessID) {
    return Forward(m_pControlBus, &IControlBus::StopRealVideo, lBusinessID);
}

int32_t CRavo::GetBusinessInfoByID(int32_t lBusinessID, char* pBusinessInfo, uint32_t ulMaxLen) {
    return Forward(m_pControlBus, &IControlBus::GetBusinessInfoByID, lBusinessID, pBusinessInfo, ulMaxLen);
}

int32_t CRavo::PlayAudio(int32_t lBusinessID, int32_t lPlayFlag) {
    return Forward(m_pControlBus, &IControlBus::PlayAudio, lBusinessID, lPlayFlag);
}

int32_t CRavo::SetVolume(int32_t lBusinessID, int32_t lVolume) {
    return Forward(m_pControlBus, &IControlBus::SetVolume, lBusinessID, lVolume);
}

int32_t CRavo::CaptureImage(int32_t lBusinessID, const char* pszFileName) {
    return Forward(m_pControlBus, &IControlBus::CaptureImage, lBusinessID, pszFileName);
}

int32_t CRavo::StartLocalRecord(int32_t lBusinessID, const char* pszRecordFilePath, int32_t lRecordFileType) {
    return Forward(m_pControlBus, &IControlBus::StartLocalRecord, lBusinessID, pszRecordFilePath, lRecordFileType);
}

int32_t CRavo::StopLocalRecord(int32_t lBusinessID) {
    return Forward(m_pControlBus, &IControlBus::StopLocalRecord, lBusinessID);
}

int32_t CRavo::StartAudioCall(int32_t lBusinessID, int32_t lFlagBroadCast) {
    return Forward(m_pControlBus, &IControlBus::StartAudioCall, lBusinessID, lFlagBroadCast);
}

int32_t CRavo::StopAudioCall(int32_t lBusinessID) {
    return Forward(m_pControlBus, &IControlBus::StopAudioCall, lBusinessID);
}

int32_t CRavo::SetVolumeForAudioCall(int32_t lVolume) {
    return Forward(m_pControlBus, &IControlBus::SetVolumeForAudioCall, lVolume);
}

int32_t CRavo::GetVolumeForAudioCall(int32_t* plVolume) {
    return Forward(m_pControlBus, &IControlBus::GetVolumeForAudioCall, plVolume);
}

int32_t CRavo::QueryRecord(IPI_QUERYRECORD* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::QueryRecord, pParaInfo);
}

int32_t CRavo::QueryEventRecord(IPI_QUERYEVENTRECORD* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::QueryEventRecord, pParaInfo);
}

int32_t CRavo::QueryManualRecord(RAVO_RECORD_STATUS_LIST* pList, uint32_t ulBufLen) {
    return Forward(m_pControlBus, &IControlBus::QueryManualRecord, pList, ulBufLen);
}

int32_t CRavo::StartManualRecord(const char* pszCameraID, uint32_t ulRecordTime) {
    return Forward(m_pControlBus, &IControlBus::StartManualRecord, pszCameraID, ulRecordTime);
}

int32_t CRavo::StopManualRecord(const char* pszCameraID) {
    return Forward(m_pControlBus, &IControlBus::StopManualRecord, pszCameraID);
}

int32_t CRavo::SetBookMark(const IPI_SETBOOKMARK* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::SetBookMark, pParaInfo);
}

int32_t CRavo::PlayNetRecord(IPI_PLAYNETRECORD* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::PlayNetRecord, pParaInfo);
}

int32_t CRavo::PrePlayLocalRecord(IPI_PREPLAYLOCALRECORD* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::PrePlayLocalRecord, pParaInfo);
}

int32_t CRavo::PlayLocalRecord(int32_t lBusinessID) {
    return Forward(m_pControlBus, &IControlBus::PlayLocalRecord, lBusinessID);
}

int32_t CRavo::PlayRecordControl(int32_t lBusinessID, const RAVO_PLAYBACK_COMMAND* pstCommand) {
    return Forward(m_pControlBus, &IControlBus::PlayRecordControl, lBusinessID, pstCommand);
}

int32_t CRavo::StartRecordDownload(IPI_STARTRECORDDOWNLOAD* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::StartRecordDownload, pParaInfo);
}

int32_t CRavo::StopRecordDownload(int32_t lBusinessID) {
    return Forward(m_pControlBus, &IControlBus::StopRecordDownload, lBusinessID);
}

int32_t CRavo::PTZControl(int32_t lBusinessID, uint32_t ulCommand, uint32_t ulValue) {
    return Forward(m_pControlBus, &IControlBus::PTZControl, lBusinessID, ulCommand, ulValue);
}

int32_t CRavo::LockPTZ(int32_t lBusinessID, int32_t lLockFlag, uint32_t ulLockTime) {
    return Forward(m_pControlBus, &IControlBus::LockPTZ, lBusinessID, lLockFlag, ulLockTime);
}

int32_t CRavo::UnifyPTZControl(const IPI_UNIFYPTZCONTROL* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::UnifyPTZControl, pParaInfo);
}

int32_t CRavo::UnifyLockPTZ(const IPI_UNIFYLOCKPTZ* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::UnifyLockPTZ, pParaInfo);
}

int32_t CRavo::ConsoleRegister(const IPI_CONSOLEREGISTER* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::ConsoleRegister, pParaInfo);
}

int32_t CRavo::SwitchVideo(const IPI_SWITCHVIDEO* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::SwitchVideo, pParaInfo);
}

int32_t CRavo::DCAPTZControl(const IPI_DCAPTZControl* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::DCAPTZControl, pParaInfo);
}

int32_t CRavo::AsyncResp(const IPI_ASYNCRESP* pParaInfo) {
    return Forward(m_pControlBus, &IControlBus::AsyncResp, pParaInfo);
}

int32_t CRavo::PlayAlarm() {
    return Forward(m_pControlBus, &IControlBus::PlayAlarm);
}
