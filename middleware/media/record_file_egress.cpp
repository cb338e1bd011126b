/*
 * Writes the frames of a local recording or a download into a record file. Init works out the path
 * and limits and creates the file object, StartEgress opens it, and InsertBuffer passes frames on
 * through WriteToFile, which ends the recording at the first serious failure. Only a local
 * recording starts a write thread. StopEgress and Release share FinishFile, which joins that
 * thread before it closes the file. The mutex keeps writing, closing and deleting apart.
 */
#include "middleware/media/record_file_egress.h"

#include "middleware/api/session.h"
#include "middleware/media/fail.h"
#include "middleware/media/record_path.h"
#include "middleware/media/record_time.h"
#include "middleware/media/tq8_record_file.h"
#include "middleware/media/tuning.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

// With the error_code form a missing or unreadable path gives false instead of an exception.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Camera Gate with start 0800 and end 0900 gives Gate_0800_0900 plus the extension, if NamePart
// leaves the texts as they are; without an end it gives Gate_0800_ plus the extension. The
// temporary strings live until the return statement ends, which is as long as Format needs their
// pointers.
std::string TimedFileName(const CBusiness& business, std::string_view startTime, std::string_view endTime) {
    return Format("%s_%s_%s%s", NamePart(FieldText(business.m_pszCameraName)).c_str(), NamePart(startTime).c_str(),
                  endTime.empty() ? "" : NamePart(endTime).c_str(), RECORD_FILE_EXTENSION);
}

/// Turns the path that the operator chose for a local recording into that of its first file.
uint32_t CheckAndChangeFilePathName(const CBusiness& business, TQ8_FILE_INIT_PARAM& param) {
    fs::path& path = param.path;
    // A path that is no folder is taken as a file name, and its parent must exist: rec/a needs the
    // folder rec, while a plain a is accepted without a parent.
    if (!IsFolder(path)) {
        if (!path.has_filename() || (path.has_parent_path() && !IsFolder(path.parent_path()))) {
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_PATH_NOT_FOUND,
                              "CRecordFileEgress::CheckAndChangeFilePathName Path[%.256s] Not Found", path.c_str());
        }
        if (!path.has_extension()) path += RECORD_FILE_EXTENSION;
        return RAVO_OK;
    }

    path /= NamePart(FieldText(business.m_pszCameraName));
    const std::string cameraID = NamePart(param.strCameraID);
    // The ID tells cameras with equal names apart, but is left out where it would make the path
    // too long.
    if (path.native().size() + cameraID.size() < RAVO_PATH_LEN) path += "_" + cameraID;
    // create_directory also gives false for a folder that already exists, then without an error.
    // Both parts of the condition are needed to let a second recording of the same camera through.
    if (std::error_code error; !fs::create_directory(path, error) && error) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_PATH_NOT_FOUND,
                          "CRecordFileEgress::CheckAndChangeFilePathName CreateDirectory[%.256s] Failed", path.c_str());
    }
    // The end is not known yet, so it stays empty, and bTimeNamed has the record file complete the
    // name when it closes.
    path /= TimedFileName(business, NowText(), "");
    param.bTimeNamed = true;
    return RAVO_OK;
}

uint32_t GetConfigurations(const CINIConfig* pConfig, RECORD_LIMIT& limit) {
    if (!pConfig) return MEDIA_FAIL(RAVO_ERROR_FAILED, "m_pCINIConfig is NULL On CTQ8RecordFile::GetConfigurations.");
    const auto read = GetRecordLimit(*pConfig);
    if (!read) return RAVO_ERROR_CONFIG;
    // The caller's limit is changed only after a successful read.
    limit = *read;
    return RAVO_OK;
}

uint32_t InitLocalRecordParam(const CVideoBusiness& business, const CINIConfig* pConfig, TQ8_FILE_INIT_PARAM& param) {
    param.path = FieldText(business.m_pszRecordFilePath);
    if (const uint32_t ulResult = CheckAndChangeFilePathName(business, param)) {
        return MEDIA_FAIL(ulResult, "CRecordFileEgress::Init CheckAndChangeFilePathName Error,ErrorCode=0x%x",
                          ulResult);
    }
    if (const uint32_t ulResult = GetConfigurations(pConfig, param.limit)) {
        return MEDIA_FAIL(ulResult, "CTQ8RecordFile::Read ConfigFile failed,ErrorCode=%d", ulResult);
    }
    return RAVO_OK;
}

uint32_t InitDownloadParam(const CDownloadRecordBusiness& download, TQ8_FILE_INIT_PARAM& param) {
    param.path = FieldText(download.m_pszDownloadFilePath);
    // Looked up before the name is appended, since the longer path would no longer be the folder.
    // A path that is no folder is used as it stands, and a bad one shows when StartEgress opens
    // the file.
    param.bTimeNamed = IsFolder(param.path);
    if (param.bTimeNamed) param.path /= TimedFileName(download, param.strStartTime, param.strEndTime);
    return RAVO_OK;
}

}  // namespace

CRecordFileEgress::CRecordFileEgress() : CEgress(enRecordFileEgress) {}

CRecordFileEgress::~CRecordFileEgress() {
    // Has to happen here, while the mutex and the file that InsertBuffer uses still exist; they
    // are gone when the base class is destroyed.
    Release();
}

uint32_t CRecordFileEgress::Init(const CBusiness& business, const INIT_PARAM_INFO& param) {
    const auto* pVideoBusiness = dynamic_cast<const CVideoBusiness*>(&business);
    if (!pVideoBusiness) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CRecordFileEgress::Init pVideoBusiness is NULL");
    m_ulBusinessID = business.m_lBusinessID;

    const auto* pDownload = dynamic_cast<const CDownloadRecordBusiness*>(&business);
    const bool bDownload = business.m_lBusinessType == BUSINESS_TYPE_DOWNLOAD_RECORD;
    // The type decides what is done, but the fields of a download can be read only from the
    // matching class.
    if (bDownload && !pDownload) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CRecordFileEgress::Init pDownloadBusiness is NULL");
    }
    TQ8_FILE_INIT_PARAM fileParam = InitTQ8FileParam(business, pDownload);
    const uint32_t ulResult = bDownload ? InitDownloadParam(*pDownload, fileParam)
                                        : InitLocalRecordParam(*pVideoBusiness, param.pINIConfig, fileParam);
    if (ulResult != RAVO_OK) return ulResult;

    m_bDropData = bDownload;
    // Kept beyond Init because StartEgress opens the file with it and a reached limit is reported
    // from it.
    m_pFileParam = std::make_unique<TQ8_FILE_INIT_PARAM>(std::move(fileParam));
    // Another file type leaves m_pFile null. Init still succeeds then, and StartEgress reports the
    // failure.
    if (pVideoBusiness->m_lRecordFileType == RECORD_FILE_TYPE_TQ8) m_pFile = ULX_NEW<CTQ8RecordFile>(TuningOf(param));
    return m_bDropData ? RAVO_OK : StartThread("record write", {.bFinishQueue = true});
}

// The texts are copied, so the business need not outlive the call.
TQ8_FILE_INIT_PARAM CRecordFileEgress::InitTQ8FileParam(const CBusiness& business,
                                                        const CDownloadRecordBusiness* pDownload) {
    TQ8_FILE_INIT_PARAM param{.bWrite = true,
                              .bDownload = pDownload != nullptr,
                              .strCameraID = std::string(FieldText(business.m_pszCameraID))};
    if (pDownload) {
        param.strStartTime = FieldText(pDownload->m_pszStartTime);
        param.strEndTime = FieldText(pDownload->m_pszEndTime);
    }
    return param;
}

uint32_t CRecordFileEgress::StartEgress(const CBusiness&) {
    const std::lock_guard lock(m_fileMutex);
    if (!m_pFile) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CRecordFileEgress::StartEgress m_pFile = NULL");
    if (const uint32_t ulResult = m_pFile->Open(*m_pFileParam)) {
        return MEDIA_FAIL(ulResult, "CRecordFileEgress::StartEgress Open File Failed,ErrorCode=0x%04x", ulResult);
    }
    // Set after the file is open; until then InsertBuffer refuses frames.
    m_bOpen = m_bIsRunning = m_bWriting = true;
    return RAVO_OK;
}

// Frames still queued can be written during this call, since m_bWriting stays set until FinishFile
// has joined the thread.
uint32_t CRecordFileEgress::StopEgress() {
    m_bIsRunning = false;
    StopThread();
    return FinishFile(true) ? RAVO_OK
                            : MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CRecordFileEgress::StopEgress m_pFile = NULL");
}

uint32_t CRecordFileEgress::Release() {
    FinishFile(false);
    // Taken after FinishFile, which locks the same mutex itself; a std::mutex must not be locked
    // twice by one thread.
    const std::lock_guard lock(m_fileMutex);
    m_pFile.reset();
    return RAVO_OK;
}

bool CRecordFileEgress::FinishFile(bool bStopping) {
    m_bIsRunning = false;
    // Joined without the lock, because the thread needs it to write its last frames and would
    // otherwise block the join for good. Clearing m_bWriting before the join would make
    // WriteToFile refuse those frames.
    JoinThread();
    const std::lock_guard lock(m_fileMutex);
    m_bWriting = false;
    if (!m_pFile) return false;
    // After StopEgress m_bOpen is false, so a following Release returns here and neither closes
    // nor deletes again. A Release without a stop finds it true and finishes the file.
    if (!std::exchange(m_bOpen, false) && !bStopping) return true;
    m_pFile->Close();
    if (!m_bKeyFrameArrived) m_pFile->DeleteFile();
    return true;
}

template <class Write>
uint32_t CRecordFileEgress::WriteToFile(Write write) {
    std::unique_lock lock(m_fileMutex);
    // Checked again under the lock, as another thread may have ended the recording since
    // InsertBuffer looked.
    if (!m_bWriting) return RAVO_ERROR_IEGRESS_NOT_STARTED;
    const uint32_t ulResult = write();
    if (ulResult == RAVO_OK || ulResult == RAVO_ERROR_PARAM) return ulResult;
    // Cleared before the lock is released, so a second thread cannot fail as well and report the
    // end twice.
    m_bIsRunning = m_bWriting = false;
    // The callback runs unlocked; if it called a method that takes this mutex, it would otherwise
    // block itself.
    lock.unlock();
    HandleWriteFrameError(ulResult);
    return ulResult;
}

uint32_t CRecordFileEgress::InsertBuffer(ByteView frame) {
    if (!m_bWriting) return RAVO_ERROR_IEGRESS_NOT_STARTED;
    // A frame that is a bare header is refused too, as it carries no picture or sound.
    if (frame.size() <= FRAME_HEADER_SIZE) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM,
                          "CRecordFileEgress::InsertBuffer ulBufLen < sizeof(KRO_MEDIA_FRAME_HEADER)");
    }
    const auto header = KRO_MEDIA_FRAME_HEADER::Read(frame);
    // The record file refuses it: nothing behind a frame that misstates its size could be read.
    if (header.Length() != frame.size()) LOG_CRITICAL("CRecordFileEgress::InsertBuffer fail");
    LOG_DEBUG(
        "CRecordFileEgress::InsertBuffer, write frame info:nTimeTick(%d), nVideoSize(%d), nAudioSize(%d), "
        "FrameLen(%zu), CacheSize(%d)",
        header.nTimeTick, header.nVideoSize, header.nAudioSize, frame.size(), QueuedBytes());
    return WriteToFile([&] {
        // A key frame begins the recording, whether or not the file takes it, and its file stays.
        m_bKeyFrameArrived |= header.IsKeyFrame();
        if (!m_bKeyFrameArrived) {
            LOG_DEBUG("CRecordFileEgress::InsertBuffer First Key Framedoes not Come");
            // Pictures before the first key frame cannot be decoded without it. Skipping them
            // counts as success, so the recording goes on waiting.
            return RAVO_OK;
        }
        return m_pFile->WriteOneFrame(frame);
    });
}

void CRecordFileEgress::HandleWriteFrameError(uint32_t ulCode) {
    LOG_ERROR("CRecordFileEgress::InsertBuffer WriteOneFrame Failed,ErrorCode=0x%04x", ulCode);
    // Nobody to tell: the recording just ends.
    if (!m_callback.IsRegistered()) return;
    const RECORD_LIMIT& limit = m_pFileParam->limit;
    // WriteOneFrame gives the type of a reached limit as its result, so these two codes are a
    // planned end and not a write error. The callback gets the configured limits, not the amounts
    // reached.
    if (ulCode == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND || ulCode == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE) {
        UnifyCallBack(NOTIFY_TYPE_LOCAL_RECORD_LIMIT,
                      LOCAL_RECORD_LIMIT_INFO{m_ulBusinessID, limit.ulType, limit.ulMaxSecond, limit.ulMaxSize});
        LOG_ERROR("CRecordFileEgress::HandleWriteFrameError UnifyCallBack RAVO_CONFIG_TYPE_LOCALRECORD_LIMIT_TYPE");
        return;
    }
    UnifyCallBack(NOTIFY_TYPE_WRITE_FILE_ERROR, WRITE_FILE_ERROR_INFO{GetEgressID(), ulCode});
    if (ulCode == RAVO_ERROR_IEGRESS_DISK_FULL) {
        LOG_ERROR("CRecordFileEgress::HandleWriteFrameError UnifyCallBack RAVO_ERROR_IEGRESS_DISK_FULL");
    }
}
