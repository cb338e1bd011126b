#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <string_view>

/// A private folder that disappears, with everything in it, when the object does.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

/// While it lives, writes of this process beyond a file size fail, much as on a full disk.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(size_t bytes);
    ~CFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

/// The whole file; empty if it cannot be read.
std::string FileContent(const std::filesystem::path& path);

/// Writes the file, and the folders above it.
void PutFile(const std::filesystem::path& path, std::string_view content);
