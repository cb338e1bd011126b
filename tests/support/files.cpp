/*
 * Helpers for tests that touch the disk: a temporary folder, a lowered file size limit, and
 * reading and writing whole files.
 */
#include "tests/support/files.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

CTempDir::CTempDir() {
    std::string pattern = fs::temp_directory_path() / "wendrel-test-XXXXXX";
    // mkdtemp replaces the X's in place, so the string must be writable.
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
    m_path = pattern;
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

CFileSizeLimit::CFileSizeLimit(size_t bytes) {
    // By default this signal ends the process; ignored, the write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_before);
    const rlimit lowered{bytes, m_before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
}

std::string FileContent(const fs::path& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

void PutFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}
