/*
 * Opens, checks and maps a named shared-memory object. The descriptor stays open beside the
 * mapping because Lock and IsRemoved work on it.
 */
#include "controls/device_tree/model/file_mapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::unique_ptr<CFileMapping> CFileMapping::Open(const std::string& name, size_t size) {
    CFileDescriptor fd(shm_open(name.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR));
    struct stat info;
    if (!fd || fstat(fd.Get(), &info) != 0) return nullptr;
    // The mode given to shm_open counts only for a new object, so one that already existed is
    // checked here.
    if (info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO))) return nullptr;

    void* view = nullptr;
    if (size != 0) {
        // With the pages reserved now, a full /dev/shm is a refusal here and not a SIGBUS at some later write.
        int error;
        while ((error = posix_fallocate(fd.Get(), 0, static_cast<off_t>(size))) == EINTR) continue;
        // The error is returned, not put in errno. A shorter object has grown to the size by now;
        // a longer one keeps its length.
        if (error != 0) return nullptr;
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
        if (view == MAP_FAILED) return nullptr;
    }
    return std::unique_ptr<CFileMapping>(new CFileMapping(std::move(fd), {static_cast<std::byte*>(view), size}));
}

void CFileMapping::Remove(const std::string& name) {
    shm_unlink(name.c_str());
}

CFileMapping::~CFileMapping() {
    if (!m_view.empty()) munmap(m_view.data(), m_view.size());
}

bool CFileMapping::IsRemoved() const {
    struct stat info;
    // No links means that the name is gone, and a later Open of it gets a different object.
    return fstat(m_fd.Get(), &info) == 0 && info.st_nlink == 0;
}

bool CFileMapping::Lock(int operation) const {
    while (flock(m_fd.Get(), operation) != 0) {
        // Only an interrupted wait is repeated; with LOCK_NB, a lock held elsewhere also ends in
        // false.
        if (errno != EINTR) return false;
    }
    return true;
}
