#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "controls/config/stores/user_files.h"

constexpr int32_t CONFIG_EXPORT_CANCELLED = -1;
constexpr int32_t CONFIG_ERROR_EXPORT = 705;
constexpr int32_t CONFIG_ERROR_IMPORT = 709;
constexpr int32_t CONFIG_ERROR_DISK_SPACE = 713;

/// When a file was last written and, where its file system keeps that, when it was made; both from the epoch.
struct CFileTimes {
    std::chrono::nanoseconds written{};
    std::optional<std::chrono::nanoseconds> created;
};

/// Equipment settings on their way between a user's store and an export file. Texts are GBK; a list of keys has
/// '|' between them. The loading methods answer with such a list, or with an error word and an empty table.
class CLoadedSettings {
public:
    explicit CLoadedSettings(CPwdScrambler scrambler) : m_scrambler(scrambler) {}

    std::string LoadStore(const std::filesystem::path& file);
    std::string LoadExport(const std::filesystem::path& file);
    /// LoadExport for a file's content and times.
    std::string ParseExport(std::string_view hex, const CFileTimes& times);

    /// `choosePath` is asked only once the keys have been found; an empty path cancels, and empties the table.
    int32_t Export(std::string_view keys, const std::function<std::filesystem::path()>& choosePath);
    /// Stops at the first key that fails; those before it stay stored.
    int32_t Import(std::string_view keys, CUserFiles& user) const;

private:
    using Parser = std::function<std::string(std::string_view content, const CFileTimes& times)>;
    std::string Load(const std::filesystem::path& file, const Parser& parse);
    std::string ParseRecords(std::string_view text);

    const CPwdScrambler m_scrambler;
    std::map<std::string, std::string, std::less<>> m_table;
    uintmax_t m_loadedSize = 0;
};
