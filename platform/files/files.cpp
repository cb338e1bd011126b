/*
 * Reads and replaces whole files and finds the folder of the running module. Failures of reading
 * and writing reach the caller through errno, so clean-up on the way out must not disturb it.
 * ReplaceFile builds the new content in a temporary file beside the target and renames it into
 * place at the end.
 */
#include "platform/files/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = TEMP_FAILURE_RETRY(write(fd, bytes.data(), bytes.size()));
        if (written < 0) return false;
        // A write may take only part: after 3 of 10 bytes, the next round offers the other 7.
        bytes.remove_prefix(written);
    }
    return true;
}

CFileDescriptor::~CFileDescriptor() {
    // close may change errno, and this runs while a failing function returns, before its caller
    // has read the cause.
    const int error = errno;
    if (m_fd >= 0) close(m_fd);
    errno = error;
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here, before the type check
    // below could refuse it.
    const CFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0) return {};
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    std::string content;
    char block[16384];
    while (const ssize_t size = TEMP_FAILURE_RETRY(read(file.Get(), block, sizeof block))) {
        if (size < 0) return {};
        content.append(block, size);
    }
    return content;
}

bool ReplaceFile(const fs::path& path, std::string_view content, std::optional<mode_t> mode) {
    std::error_code error;
    const fs::path target = fs::is_symlink(path, error) ? fs::weakly_canonical(path, error) : path;
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    // Renaming would get round a file's write protection, and would replace a device as gladly as a file.
    if (exists && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0)) {
        errno = EACCES;
        return false;
    }

    // The same folder means the same file system, which rename needs. mkostemp overwrites the X's
    // in place, so the string then holds the real name.
    std::string temporary = target.parent_path() / ".new-XXXXXX";
    const CFileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) return false;
    // Memory sticks and network shares may refuse; the file then keeps the private mode that it was made with.
    fchmod(file.Get(), mode.value_or(exists ? old.st_mode & 0777 : 0644));
    // The order matters: the content must be on the disk before the name points to it, or a power
    // cut could leave an empty or partial file.
    if (WriteAll(file.Get(), content) && fsync(file.Get()) == 0 && rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    const int cause = errno;
    unlink(temporary.c_str());
    errno = cause;
    return false;
}

fs::path ModuleFolder() {
    Dl_info info{};
    link_map* module = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&ModuleFolder), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP)) {
        return {};
    }
    // The loader gives the main program an empty name, so its path comes from /proc instead.
    const bool isProgram = module->l_name[0] == '\0';
    std::error_code error;
    return fs::canonical(isProgram ? "/proc/self/exe" : module->l_name, error).parent_path();
}
