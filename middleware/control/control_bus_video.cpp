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
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

uint32_t CControlBus::StartRealVideo(IPI_STARTREALVIDEO* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    if (!IsProtocolType(pParaInfo->lProtocolType)) return call.Invalid("pParaInfo->lProtocolType");
    auto record = std::make_unique<CRealVideoBusiness>();
    CRealVideoBusiness& business = *record;
    if (!GetRealVideoInfoFromPlayType(*pParaInfo, business)) return call.Invalid("pParaInfo->ulPlayType");

    const std::string_view cameraID = IDText(pParaInfo->szCameraID);
    if (const uint32_t result = DescribeCamera(call, cameraID, business)) return result;
    business.m_lProtocolType = pParaInfo->lProtocolType;
    SetField(business.m_pszDecoderID, IDText(pParaInfo->pszDecoderID));
    business.m_ulChannelID = pParaInfo->ulChannelNo;

    if (const uint32_t result = InitBusiness(std::move(record))) return call.End(result, "Init Business Error.");
    pParaInfo->lBusinessID = business.m_lBusinessID;
    if (const uint32_t result = StartBusiness(business)) return call.End(result, "Error From StreamMgr.");
    // Without it the picture only comes later, with the camera's next key frame.
    if (const uint32_t result = m_pIQivStack->RequestKeyFrame(cameraID)) {
        LOG_WARNING("RequestKeyFrame Error On StartRealVideo. ErrorCode is 0x%04X.", result);
    }
    LOG_INFO("StartRealVideo End. CameraID is %.20s, lBusinessID = %u.", business.m_pszCameraID,
             business.m_lBusinessID);
    return RAVO_OK;
}

uint32_t CControlBus::StopRealVideo(int32_t lBusinessID) {
    const CBusCall call(m_hMutex, __func__);
    if (!m_bIsInit) return call.NotInit();
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, UsesLiveChannel, business)) return result;
    if (business->m_bIsPlayingAudio) PlayAudio(lBusinessID, false);
    StopBusiness(*business);
    return call.End(RAVO_OK);
}

uint32_t CControlBus::PlayAudio(int32_t lBusinessID, int32_t lPlayFlag) {
    const CBusCall call(m_hMutex, __func__);
    if (lPlayFlag != 0 && lPlayFlag != 1) return call.Invalid("lPlayFlag");
    if (!m_bIsInit) return call.NotInit();
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, IsVideo, business)) return result;

    const bool play = lPlayFlag;
    if (play && business->m_bIsPlayingAudio) return call.Decline(RAVO_ERROR_AUDIO_PLAYING, "Audio is Playing.");
    if (!play && !business->m_bIsPlayingAudio)
        return call.Decline(RAVO_ERROR_AUDIO_NOT_PLAYING, "Audio isn't Playing.");
    const uint32_t result = m_pIStreamMgr->PlayAudio(*business, play);
    if (result == RAVO_OK) business->m_bIsPlayingAudio = play;
    return call.End(result, "Error From StreamMgr.");
}

uint32_t CControlBus::SetVolume(int32_t lBusinessID, int32_t lVolume) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsVolume(lVolume)) return call.Invalid("lVolume");
    if (!m_bIsInit) return call.NotInit();
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, IsVideo, business)) return result;
    if (!business->m_bIsPlayingAudio) return call.Decline(RAVO_ERROR_AUDIO_NOT_PLAYING, "Audio isn't Playing.");
    return call.End(m_pIStreamMgr->SetVolume(*business, lVolume), "Error From StreamMgr.");
}

uint32_t CControlBus::CaptureImage(int32_t lBusinessID, const char* pszFileName) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszFileName) return call.Invalid("FileName");
    if (!m_bIsInit) return call.NotInit();
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, IsShownInPane, business)) return result;

    // A decoder may fail half-way, or report success without writing; neither may cost the caller an existing file.
    const CPrivateFolder folder;
    if (folder.Path().empty()) return call.End(RAVO_ERROR_SAVE_IMAGE, "Create Tmp Folder Error.");
    const fs::path snapshot = folder.Path() / "tmp.bmp";
    if (const uint32_t result = m_pIStreamMgr->CaptureImage(*business, snapshot.c_str())) {
        return call.End(result, "Error From StreamMgr.");
    }
    const auto picture = ReadWholeFile(snapshot);
    if (picture && ReplaceFile(pszFileName, *picture)) return call.End(RAVO_OK);
    LOG_ERROR("Save File To %s Error On CaptureImage. ErrCode is 0x%04x.", pszFileName, errno);
    return RAVO_ERROR_SAVE_IMAGE;
}

uint32_t CControlBus::StartLocalRecord(int32_t lBusinessID, const char* pszRecordFilePath, int32_t lRecordFileType) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszRecordFilePath || !FitsPathField(pszRecordFilePath)) return call.Invalid("pszRecordFilePath");
    if (lRecordFileType < FIRST_RECORD_FILE_TYPE || lRecordFileType > LAST_RECORD_FILE_TYPE) {
        return call.Invalid("lRecordFileType");
    }
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, IsNetVideo, business)) return result;
    if (business->m_bIsLocalRecording) return call.Decline(RAVO_ERROR_LOCAL_RECORDING, "Camera Is LocalRecording.");

    business->m_lRecordFileType = lRecordFileType;
    std::strcpy(business->m_pszRecordFilePath, pszRecordFilePath);
    if (const uint32_t result = m_pIStreamMgr->InitLocalRecord(*business)) {
        return call.End(result, "InitLocalRecord Error.");
    }
    const uint32_t result = m_pIStreamMgr->StartLocalRecord(*business);
    if (result != RAVO_OK) m_pIStreamMgr->StopLocalRecord(*business);
    business->m_bIsLocalRecording = result == RAVO_OK;
    return call.End(result, "Error From StreamMgr.");
}

uint32_t CControlBus::StopLocalRecord(int32_t lBusinessID) {
    const CBusCall call(m_hMutex, __func__);
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(call, lBusinessID, IsNetVideo, business)) return result;
    if (!business->m_bIsLocalRecording) {
        return call.Decline(RAVO_ERROR_NOT_LOCAL_RECORDING, "Camera Is Not LocalRecording.");
    }
    const uint32_t result = m_pIStreamMgr->StopLocalRecord(*business);
    if (result == RAVO_OK) business->m_bIsLocalRecording = false;
    return call.End(result, "Error From StreamMgr.");
}
