#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

/// Owns one descriptor; -1 stands for none.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd = -1) : m_fd(fd) {}
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CFileDescriptor& operator=(CFileDescriptor other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    /// Leaves errno as it was.
    ~CFileDescriptor();

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

/// Finishes short and interrupted writes. Sets errno on failure.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

/// The content of a regular file. Otherwise nothing, with errno set; a pipe or a device never blocks the caller.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

/// Gives the file this content in one step: after a failure, a kill or a power cut it holds the old content
/// or the new. A symbolic link is followed. Without `mode`, an existing file keeps its permissions and a new
/// one gets 0644. Sets errno on failure.
[[nodiscard]] bool ReplaceFile(const std::filesystem::path& path, std::string_view content,
                               std::optional<mode_t> mode = {});

/// The absolute folder of the shared library, or program, that this function is linked into; empty if unknown.
std::filesystem::path ModuleFolder();
