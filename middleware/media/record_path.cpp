#include "middleware/media/record_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "middleware/api/record.h"
#include "middleware/media/fail.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t RECORD_FILE_MODE = 0644;

/// No request could name a longer path, so the file could never be played.
bool IsTooLong(const fs::path& path) {
    return path.native().size() > RAVO_PATH_LEN;
}

/// Tries `wanted`, then the same with _2, _3, ..., until `take` gives another errno than EEXIST, or 0.
template <class Take>
uint32_t TakeFreeName(const fs::path& wanted, fs::path& taken, Take take) {
    fs::path candidate = wanted;
    for (uint32_t ulNumber = 2;; ++ulNumber) {
        const int error = IsTooLong(candidate) ? ENAMETOOLONG : take(candidate);
        if (error == 0) {
            taken = candidate;
            return RAVO_OK;
        }
        if (error != EEXIST) {
            const uint32_t ulResult = ConvertErrorCode(error);
            if (ulResult == RAVO_ERROR_IEGRESS_PATH_NOT_FOUND) {
                LOG_ERROR("CTQ8RecordFile::Open m_szFilePathName[%.256s] Not Found", candidate.c_str());
            } else {
                LOG_ERROR("CTQ8RecordFile::Open File:%s Error,ErrorCode=%d", candidate.c_str(), error);
            }
            return ulResult;
        }
        candidate.replace_filename(Format("%s_%u%s", wanted.stem().c_str(), ulNumber, wanted.extension().c_str()));
    }
}

int RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Network file systems lack the flag, but a link never replaces either.
    if ((errno != EINVAL && errno != ENOSYS) || link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

}  // namespace

std::string NamePart(std::string_view gbk) {
    return SafeFileName(GbkToUtf8(gbk));
}

uint32_t ConvertErrorCode(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return RAVO_ERROR_IEGRESS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return RAVO_ERROR_IEGRESS_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return RAVO_ERROR_IEGRESS_DISK_FULL;
    default: return RAVO_ERROR_IEGRESS_CANNOT_OPEN;
    }
}

uint32_t OpenRecordFile(const fs::path& path, int flags, CFileDescriptor& file) {
    struct stat status {};
    if (IsTooLong(path)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_CANNOT_OPEN,
                          "CTQ8RecordFile::Open m_szFilePathName[%.256s] is too long,can not be opened", path.c_str());
    }
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            LOG_ERROR("CTQ8RecordFile::Open m_szFilePathName[%.256s] is a directory,can not be opened", path.c_str());
        } else {
            LOG_ERROR("CTQ8RecordFile::Open m_szFilePathName[%.256s] is no file,can not be opened", path.c_str());
        }
        return RAVO_ERROR_IEGRESS_CANNOT_OPEN;
    }
    // The name can have been given to something else meanwhile.
    CFileDescriptor opened(open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, RECORD_FILE_MODE));
    if (!opened) {
        const int error = errno;
        const uint32_t ulResult = ConvertErrorCode(error);
        const bool bRead = (flags & O_ACCMODE) == O_RDONLY;
        if (ulResult == RAVO_ERROR_IEGRESS_PATH_NOT_FOUND) {
            // A missing recording is the reader's answer, not a failure; a writer's missing folder is.
            if (!bRead) LOG_ERROR("CTQ8RecordFile::Open m_szFilePathName[%.256s] Not Found", path.c_str());
        } else if (bRead) {
            LOG_ERROR("CTQ8RecordFile::Open file:%s error,errorcode=%d", path.c_str(), error);
        } else {
            LOG_ERROR("CTQ8RecordFile::Open File:%s Error,ErrorCode=%d", path.c_str(), error);
        }
        return ulResult;
    }
    if (fstat(opened.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return RAVO_ERROR_IEGRESS_CANNOT_OPEN;
    file = std::move(opened);
    return RAVO_OK;
}

uint32_t CreateUnderFreeName(fs::path& path, CFileDescriptor& file) {
    return TakeFreeName(fs::path(path), path, [&](const fs::path& candidate) {
        file = CFileDescriptor(open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, RECORD_FILE_MODE));
        return file ? 0 : errno;
    });
}

uint32_t RenameToFreeName(fs::path& path, const fs::path& wanted) {
    return TakeFreeName(wanted, path,
                        [&](const fs::path& candidate) { return RenameWithoutReplacing(path, candidate); });
}
