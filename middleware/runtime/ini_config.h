#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

constexpr int32_t INI_ERR_OPEN = -1;
constexpr int32_t INI_ERR_WRITE = -2;
constexpr int32_t INI_ERR_NO_SECTION = -3;
constexpr int32_t INI_ERR_NO_KEY = -4;

/// A settings file in memory, for any number of threads. Names are case-sensitive, blanks around '=' belong
/// to the key and the value, '#' starts a comment anywhere, and keys before the first section lie in section "".
class CINIConfig {
public:
    /// Adds the file's entries to those already held. 0 or INI_ERR_OPEN.
    int32_t Load(const std::string& fileName);
    /// Load, from text.
    void Parse(std::string_view text);

    /// 0, INI_ERR_NO_SECTION or INI_ERR_NO_KEY; `value` changes only on success.
    int32_t GetValue(const std::string& section, const std::string& key, std::string& value) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    /// Writes everything, sorted and without comments; an empty name means the last one given.
    /// After INI_ERR_OPEN or INI_ERR_WRITE the file is as it was.
    int32_t Save(const std::string& fileName = {});

private:
    mutable std::mutex m_mutex;
    std::string m_strFileName;
    std::map<std::string, std::map<std::string, std::string>> m_mapConfig;
};
