// Live video, and what any running video allows: sound, snapshots and local recording.

#include <cstdlib>

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

/// Given to the decoder of a stream that is not shown. It is no window, yet above those that it takes as absent.
constexpr uint32_t CALLBACK_WINDOW = 101;
constexpr int32_t FIRST_RECORD_FILE_TYPE = 1, LAST_RECORD_FILE_TYPE = 4;

bool GetRealVideoInfoFromPlayType(const IPI_STARTREALVIDEO& request, CRealVideoBusiness& business) {
    const uint32_t playType = request.ulPlayType;
    if (const auto type = LIVE_VIDEO.ForPlayType(playType)) {
        business.m_lBusinessType = *type;
        business.m_lWnd = request.lWnd;
        return true;
    }
    if (playType < PLAY_TYPE_CALLBACK_VIDEO || playType > PLAY_TYPE_CALLBACK_BOTH) return false;
    business.m_lBusinessType = BUSINESS_TYPE_STREAM_CALLBACK;
    business.m_ulStreamCallBackType = playType - PLAY_TYPE_CALLBACK_VIDEO + 1;
    business.m_lWnd = CALLBACK_WINDOW;
    return true;
}

/// A temporary folder that no other user can write to; its path is empty if it could not be made.
class CPrivateFolder {
public:
    CPrivateFolder() {
        std::error_code error;
        std::string name = fs::temp_directory_path(error) / "ravo-XXXXXX";
        if (!error && mkdtemp(name.data())) m_path = name;
    }
    CPrivateFolder(const CPrivateFolder&) = delete;
    ~CPrivateFolder() {
        std::error_code error;
        if (!m_path.empty()) fs::remove_all(m_path, error);
        if (error)
            LOG_ERROR("Delete Tmp File(%s) Error On CaptureImage. ErrCode is 0x%04x.", m_path.c_str(), error.value());
    }

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

uint32_t CControlBus::StartRealVideo(IPI_STARTREALVIDEO* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    if (!IsProtocolType(pParaInfo->lProtocolType)) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->lProtocolType Invalidate On StartRealVideo.");
    }
    auto record = std::make_unique<CRealVideoBusiness>();
    CRealVideoBusiness& business = *record;
    if (!GetRealVideoInfoFromPlayType(*pParaInfo, business)) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->ulPlayType Invalidate On StartRealVideo.");
    }
    if (const uint32_t result = CheckIsLogin()) {
        return call.Error(result, "StartRealVideo End.  Not login. ErrorCode is 0x%04X.", result);
    }

    const std::string_view cameraID = IDText(pParaInfo->szCameraID);
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = m_DeviceList.GetCamera(cameraID, camera)) {
        return call.Error(RAVO_ERROR_NOT_CAMERA, "StartRealVideo End. GetCamera Error. ErrorCode is 0x%04X.", result);
    }
    if (!camera->IsOnline()) {
        return call.Info(RAVO_ERROR_CAMERA_OFFLINE, "StartRealVideo End. Camera(%.20s) is OffLine",
                         camera->strCameraID.c_str());
    }
    if (const uint32_t result = QueryDeviceParam(*camera)) {
        return call.Error(result, "StartRealVideo End. Query Device Param Error. ErrorCode is 0x%04X.", result);
    }
    CopyCamera(*camera, business);
    business.m_lProtocolType = pParaInfo->lProtocolType;
    SetField(business.m_pszDecoderID, IDText(pParaInfo->pszDecoderID));
    business.m_ulChannelID = pParaInfo->ulChannelNo;

    if (const uint32_t result = InitBusiness(std::move(record))) {
        return call.Error(result, "StartRealVideo End. Init Business Error. ErrorCode is 0x%04X.", result);
    }
    const uint32_t id = business.m_lBusinessID;
    pParaInfo->lBusinessID = id;
    if (const uint32_t result = StartBusiness(business)) {
        return call.Error(result, "StartRealVideo End. Error From StreamMgr. ErrorCode is 0x%04X.", result);
    }
    // Without it the picture only comes later, with the camera's next key frame.
    const uint32_t result = m_pIQivStack->RequestKeyFrame(cameraID);
    LOG_AT(result ? LOG_LEVEL_ERROR : LOG_LEVEL_INFO,
           "StartRealVideo End. CameraID is %.20s, lBusinessID = %d,lResult is 0x%04X.", business.m_pszCameraID, id,
           result);
    // A caller that is told of a failure keeps no business ID, so nothing would ever stop this one.
    if (result) StopBusiness(business);
    return result;
}

uint32_t CControlBus::StopRealVideo(int32_t lBusinessID) {
    const CBusCall call(m_hMutex, __func__);
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "StopRealVideo End. Has't Inited.");
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, UsesLiveChannel, business,
                                             "StopRealVideo End. Get Business Error. ErrorCode is 0x%04X.",
                                             "StopRealVideo End. Business isn't Local RealVideo.")) {
        return result;
    }
    StopSubBusiness(*business);  // A view that only feeds the page has nothing on top of it, and says so.
    StopBusiness(*business);
    return call.End(RAVO_OK);
}

uint32_t CControlBus::PlayAudio(int32_t lBusinessID, int32_t lPlayFlag) {
    const CBusCall call(m_hMutex, __func__);
    bool play = false;
    if (FlagToBool(lPlayFlag, play)) {
        return call.Error(RAVO_ERROR_PARAM, "lPlayFlag Invalidate On PlayAudio. ErrorCode is 0x%04X.",
                          RAVO_ERROR_PARAM);
    }
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "PlayAudio End. Has't Inited.");
    CVideoBusiness* business = nullptr;
    if (const uint32_t result =
            FindBusiness(lBusinessID, IsVideo, business, "Get Business Error On PlayAudio. ErrorCode is 0x%04X.",
                         "Business isn't NetVideo On PlayAudio.")) {
        return result;
    }

    if (play && business->m_bIsPlayingAudio) {
        return call.Warning(RAVO_ERROR_AUDIO_PLAYING, "Audio is Playing On PlayAudio To Start.");
    }
    if (!play && !business->m_bIsPlayingAudio) {
        return call.Warning(RAVO_ERROR_AUDIO_NOT_PLAYING, "Audio isn't Playing On PlayAudio To Start.");
    }
    if (const uint32_t result = m_pIStreamMgr->PlayAudio(*business, play)) {
        return call.Error(result, "Error From StreamMgr On PlayAudio. ErrorCode is 0x%04X.", result);
    }
    business->m_bIsPlayingAudio = play;
    return call.End(RAVO_OK);
}

uint32_t CControlBus::SetVolume(int32_t lBusinessID, int32_t lVolume) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsVolume(lVolume)) return call.Error(RAVO_ERROR_PARAM, "lVolume Invalidate On SetVolume.");
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "SetVolume End. Has't Inited.");
    CVideoBusiness* business = nullptr;
    if (const uint32_t result =
            FindBusiness(lBusinessID, IsVideo, business, nullptr, "Business isn't NetVideo On SetVolume.")) {
        return result;
    }
    if (!business->m_bIsPlayingAudio)
        return call.Warning(RAVO_ERROR_AUDIO_NOT_PLAYING, "Audio isn't Playing On SetVolume.");
    if (const uint32_t result = m_pIStreamMgr->SetVolume(*business, lVolume)) {
        return call.Error(result, "Error From StreamMgr On SetVolume. ErrorCode is 0x%04X.", result);
    }
    return call.End(RAVO_OK);
}

uint32_t CControlBus::CaptureImage(int32_t lBusinessID, const char* pszFileName) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszFileName) {
        return call.Error(RAVO_ERROR_PARAM, "FileName is NULL On CaptureImage. ErrorCode is 0x%04X.",
                          RAVO_ERROR_NULL_POINTER);
    }
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "CaptureImage End. Has't Inited.");
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, IsShownInPane, business, nullptr,
                                             "Business isn't Local RealVideo On CaptureImage.")) {
        return result;
    }

    // A decoder may fail half-way, or report success without writing; neither may cost the caller an existing file.
    const CPrivateFolder folder;
    if (folder.Path().empty()) return call.Error(RAVO_ERROR_SAVE_IMAGE, "Create Tmp Folder Error On CaptureImage.");
    const fs::path snapshot = folder.Path() / "tmp.bmp";
    if (const uint32_t result = m_pIStreamMgr->CaptureImage(*business, snapshot.c_str())) {
        return call.Error(result, "Error From StreamMgr On CaptureImage. ErrorCode is 0x%04X.", result);
    }
    const auto picture = ReadWholeFile(snapshot);
    if (picture && ReplaceFile(pszFileName, *picture)) return call.End(RAVO_OK);
    return call.Error(RAVO_ERROR_SAVE_IMAGE, "Save File To %s Error On CaptureImage. ErrCode is 0x%04x.", pszFileName,
                      errno);
}

uint32_t CControlBus::StartLocalRecord(int32_t lBusinessID, const char* pszRecordFilePath, int32_t lRecordFileType) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszRecordFilePath || !FitsPathField(pszRecordFilePath)) {
        return call.Error(RAVO_ERROR_PARAM, "pszRecordFilePath Invalidate On StartLocalRecord.");
    }
    if (lRecordFileType < FIRST_RECORD_FILE_TYPE || lRecordFileType > LAST_RECORD_FILE_TYPE) {
        return call.Error(RAVO_ERROR_PARAM, "lRecordFileType Invalidate On StartLocalRecord.");
    }
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, CanRecordLocally, business, nullptr,
                                             "StartLocalRecord End. Business isn't NetVideo.")) {
        return result;
    }
    if (business->m_bIsLocalRecording) {
        return call.Info(RAVO_ERROR_LOCAL_RECORDING, "StartLocalRecord End. Camera(%.20s) Is LocalRecording. ",
                         business->m_pszCameraID);
    }

    business->m_lRecordFileType = lRecordFileType;
    std::strcpy(business->m_pszRecordFilePath, pszRecordFilePath);
    if (const uint32_t result = m_pIStreamMgr->InitLocalRecord(*business)) return call.End(result);
    const uint32_t result = m_pIStreamMgr->StartLocalRecord(*business);
    if (result != RAVO_OK) m_pIStreamMgr->StopLocalRecord(*business);
    business->m_bIsLocalRecording = result == RAVO_OK;
    return call.End(result);
}

uint32_t CControlBus::StopLocalRecord(int32_t lBusinessID) {
    const CBusCall call(m_hMutex, __func__);
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, CanRecordLocally, business, nullptr,
                                             "StopLocalRecord End. Business isn't NetVideo.")) {
        return result;
    }
    if (!business->m_bIsLocalRecording) {
        return call.Info(RAVO_ERROR_NOT_LOCAL_RECORDING, "StopLocalRecord End. Camera(%.20s) Is Not LocalRecording. ",
                         business->m_pszCameraID);
    }
    const uint32_t result = m_pIStreamMgr->StopLocalRecord(*business);
    if (result == RAVO_OK) business->m_bIsLocalRecording = false;
    return call.End(result);
}
