// Opening, closing and writing. Reading is in tq8_record_file_read.cpp.

#include "middleware/media/tq8_record_file.h"

#include <fcntl.h>

#include "middleware/api/session.h"
#include "middleware/media/fail.h"
#include "middleware/media/record_path.h"
#include "middleware/media/record_time.h"
#include "platform/text/text.h"

namespace {

/// How much of the index a killed process can lose.
constexpr std::chrono::seconds HEADER_WRITE_PERIOD(3);
constexpr uint64_t MEBIBYTE = 1 << 20;

}  // namespace

uint32_t CTQ8RecordFile::Open(const TQ8_FILE_INIT_PARAM& param) {
    if (m_file) return RAVO_OK;
    m_param = param;
    m_szFilePathName = param.path;
    m_bCreated = false;
    const uint32_t ulResult =
        param.bWrite ? CreateOutFile(!param.bTimeNamed) : OpenRecordFile(param.path, O_RDONLY, m_file);
    if (ulResult == RAVO_OK) LOG_INFO("CTQ8RecordFile::Open %.256s Finished", m_szFilePathName.c_str());
    return ulResult;
}

void CTQ8RecordFile::Close() {
    const bool bWasOpen = static_cast<bool>(m_file);
    if (bWasOpen) {
        if (m_param.bWrite && m_firstTick) FlushHeader();
        m_file = CFileDescriptor();
    }
    // A completed name is the end of its own line.
    if (m_param.bTimeNamed) {
        if (bWasOpen && m_param.bWrite) CompleteFileName();
        return;
    }
    LOG_INFO("CTQ8RecordFile::Close LocalRecordFile[%.256s] Finished", m_szFilePathName.c_str());
}

void CTQ8RecordFile::DeleteFile() {
    if (std::exchange(m_bCreated, false)) unlink(m_szFilePathName.c_str());
}

uint32_t CTQ8RecordFile::CreateOutFile(bool bReplace) {
    m_szFilePathName = m_param.path;
    const uint32_t ulOpened = bReplace ? OpenRecordFile(m_szFilePathName, O_WRONLY | O_CREAT | O_TRUNC, m_file)
                                       : CreateUnderFreeName(m_szFilePathName, m_file);
    m_bCreated = ulOpened == RAVO_OK;
    if (!m_bCreated) return ulOpened;

    WriteOpenFileHeader();
    const uint32_t ulResult = WriteAt(0, m_header.ToBytes());
    if (ulResult == RAVO_OK) return RAVO_OK;
    m_file = CFileDescriptor();
    DeleteFile();
    if (ulResult == RAVO_ERROR_IEGRESS_DISK_FULL) {
        LOG_ERROR("CTQ8RecordFile::Open Disk Full, DeleteFile %.256s, ErrorCode=0x%04x", m_szFilePathName.c_str(),
                  ulResult);
    } else {
        LOG_ERROR("CTQ8RecordFile::Open WriteFileHeader Failed");
    }
    return ulResult;
}

void CTQ8RecordFile::WriteOpenFileHeader() {
    const std::string now = NowText();
    m_header = {.strCameraID = m_param.strCameraID,
                .strStartTime = m_param.bDownload ? m_param.strStartTime : now,
                .strEndTime = m_param.bDownload ? m_param.strEndTime : now};
    m_header.sections = {{0, str2time(m_header.strStartTime), str2time(m_header.strEndTime), TQ8_HEADER_SIZE}};
    m_ulFileSize = TQ8_HEADER_SIZE;
    m_firstTick.reset();
    m_nextHeaderWrite = {};
}

uint32_t CTQ8RecordFile::FlushHeader() {
    if (m_firstTick) m_header.strEndTime = time2str(m_header.sections.front().ulEndTime);
    const uint32_t ulResult = WriteAt(0, m_header.ToBytes());
    if (ulResult != RAVO_OK) {
        LOG_ERROR("CTQ8RecordFile WriteFileHeader Failed, %.256s, ErrorCode=0x%04x", m_szFilePathName.c_str(),
                  ulResult);
    }
    return ulResult;
}

uint32_t CTQ8RecordFile::WriteAt(uint32_t ulOffset, ByteView bytes) const {
    while (!bytes.empty()) {
        const ssize_t lCount =
            TEMP_FAILURE_RETRY(m_tuning.pfnWriteFile(m_file.Get(), bytes.data(), bytes.size(), ulOffset));
        if (lCount <= 0) {
            const bool bDiskFull = lCount < 0 && ConvertErrorCode(errno) == RAVO_ERROR_IEGRESS_DISK_FULL;
            return bDiskFull ? RAVO_ERROR_IEGRESS_DISK_FULL : RAVO_ERROR_IEGRESS_WRITE_FAILED;
        }
        bytes = bytes.subspan(lCount);
        ulOffset += lCount;
    }
    return RAVO_OK;
}

uint32_t CTQ8RecordFile::WriteOneFrame(ByteView frame) {
    // The file has no framing of its own: after a frame that misstates its size, nothing could be read.
    if (frame.size() <= FRAME_HEADER_SIZE) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CTQ8RecordFile::WriteOneFrame lFrameLen <= %zu", FRAME_HEADER_SIZE);
    }
    if (!m_file || !m_param.bWrite) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_FILE_NOT_OPEN, "CTQ8RecordFile::WriteOneFrame File Not Open");
    }
    const auto header = KRO_MEDIA_FRAME_HEADER::Read(frame);
    if (header.Length() != frame.size()) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "CTQ8RecordFile::WriteOneFrame fail, FrameLen(%zu), header says %lu",
                          frame.size(), header.Length());
    }
    const uint32_t ulElapsed = ElapsedAt(header.nTimeTick);
    const uint64_t ullNewSize = m_ulFileSize + frame.size();
    if (const uint32_t ulLimit = CheckFileLimit(ullNewSize, ulElapsed)) {
        return MEDIA_FAIL(ulLimit, "CTQ8RecordFile::WriteOneFrame File Limited lResult=0x%x", ulLimit);
    }
    if (ullNewSize > m_tuning.ulMaxFileSize && m_firstTick) {
        uint32_t ulResult = OpenNewOutFile(ulElapsed);
        if (ulResult == RAVO_OK) ulResult = WriteOneFrame(frame);
        LOG_INFO("CTQ8RecordFile::WriteOneFrame Open New File,lResult=0x%x", ulResult);
        return ulResult;
    }

    return AppendFrame(frame);
}

uint32_t CTQ8RecordFile::AppendFrame(ByteView frame) {
    if (const uint32_t ulResult = WriteAt(m_ulFileSize, frame)) {
        LOG_ERROR("CTQ8RecordFile::WriteOneFrame %s",
                  ulResult == RAVO_ERROR_IEGRESS_DISK_FULL ? "Disk Full" : "Fail to Write");
        if (ftruncate(m_file.Get(), m_ulFileSize) != 0) {
            LOG_ERROR("CTQ8RecordFile::WriteOneFrame A part of the frame stays");
        }
        return ulResult;
    }
    EnterFrame(KRO_MEDIA_FRAME_HEADER::Read(frame));
    if (const auto now = std::chrono::steady_clock::now(); now >= m_nextHeaderWrite) {
        m_nextHeaderWrite = now + HEADER_WRITE_PERIOD;
        FlushHeader();
    }
    return RAVO_OK;
}

uint32_t CTQ8RecordFile::ElapsedAt(uint32_t ulTick) const {
    return TicksBetween(m_firstTick.value_or(ulTick), ulTick) / 1000;
}

uint32_t CTQ8RecordFile::CheckFileLimit(uint64_t ullFileSize, uint32_t ulElapsed) const {
    const RECORD_LIMIT& limit = m_param.limit;
    if (limit.ulType == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND && ulElapsed >= limit.ulMaxSecond) {
        return MEDIA_FAIL(limit.ulType,
                          "CTQ8RecordFile::WriteOneFrame FileTimeLength Reached Limit. m_ulCurrentFileTimeLength=0x%x",
                          ulElapsed);
    }
    const uint64_t ullTotalSize = uint64_t{m_ulRollOvers} * m_tuning.ulMaxFileSize + ullFileSize;
    if (limit.ulType == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE && ullTotalSize / MEBIBYTE >= limit.ulMaxSize) {
        return MEDIA_FAIL(limit.ulType, "CTQ8RecordFile::WriteOneFrame FileSize Reached Limit.");
    }
    return RAVO_OK;
}

void CTQ8RecordFile::EnterFrame(const KRO_MEDIA_FRAME_HEADER& frame) {
    const uint32_t ulOffset = std::exchange(m_ulFileSize, static_cast<uint32_t>(m_ulFileSize + frame.Length()));
    if (frame.IsKeyFrame() && m_header.keyFrames.size() < TQ8_MAX_KEY_FRAMES) m_header.keyFrames.push_back(ulOffset);
    if (!m_firstTick) {
        m_firstTick = frame.nTimeTick;
        m_header.usWidth = frame.usWidth;
        m_header.usHeight = frame.usHeight;
        m_header.usVideoEncodeFormat = frame.usVideoEncodeFormat;
    }
    if (TicksBetween(frame.nTimeTick, *m_firstTick) > 0) return;

    const uint32_t ulElapsed = ElapsedAt(frame.nTimeTick);
    const size_t ulStep = ulElapsed / HALF_MINUTE;
    if (ulElapsed % HALF_MINUTE == 0 && ulStep < TQ8_INDEX_ENTRIES && m_header.FileOff[ulStep] == 0) {
        m_header.FileOff[ulStep] = ulOffset;
    }
    TQ8_SECTION& span = m_header.sections.front();
    span.ulEndTime = span.ulStartTime + ulElapsed;
}

uint32_t CTQ8RecordFile::OpenNewOutFile(uint32_t ulElapsed) {
    Close();
    ++m_ulRollOvers;
    const TQ8_SECTION& span = m_header.sections.front();
    m_param.strStartTime = time2str(std::max(span.ulStartTime + ulElapsed, span.ulEndTime));
    const std::string name =
        m_param.bTimeNamed ? Format("%s_%s_%s", NamePart(m_param.strCameraID).c_str(), m_param.strStartTime.c_str(),
                                    m_param.bDownload ? NamePart(m_param.strEndTime).c_str() : "")
                           : Format("%s_%u", m_szFilePathName.stem().c_str(), m_ulRollOvers + 1);
    m_param.path.replace_filename(name + RECORD_FILE_EXTENSION);
    const uint32_t ulResult = CreateOutFile(false);
    if (ulResult != RAVO_OK) LOG_ERROR("CTQ8RecordFile::OpenNewOutFile Open File Failed,ErrorCode=0x%X", ulResult);
    return ulResult;
}

void CTQ8RecordFile::CompleteFileName() {
    std::string name = m_param.path.filename();
    name.resize(name.rfind('_') + 1);
    name += m_header.strEndTime;
    if (m_param.bDownload) name += "_" + NowText();
    const uint32_t ulResult =
        RenameToFreeName(m_szFilePathName, m_param.path.parent_path() / (name + RECORD_FILE_EXTENSION));
    LOG_INFO("CTQ8RecordFile::Close Rename %s iResult=%d", m_param.bDownload ? "DownLoad File" : "LocalRecordFile",
             ulResult);
}
