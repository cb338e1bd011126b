#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "controls/config/stores/saved_users.h"
#include "controls/config/stores/scrambler.h"

constexpr int16_t CONFIG_ERROR_CANNOT_OPEN = 2001;
constexpr int16_t CONFIG_ERROR_NO_USER = 2002;
constexpr int16_t CONFIG_ERROR_ALREADY_OPEN = 2003;
constexpr int16_t CONFIG_ERROR_NO_SUCH_KEY = 2006;

/// Everything under UserInfo/: the last login, and the current user's settings and equipment stores. The methods
/// are those of docs/scripting/brisal.md; keys and values are GBK. Every change replaces its file in one step.
class CUserFiles {
public:
    /// With an empty `root` every method fails.
    CUserFiles(const std::filesystem::path& root, CPwdScrambler scrambler);

    /// `name` is UTF-8.
    void CheckDir(std::string_view name);
    int16_t GetError() const { return m_lastError; }

    std::optional<std::string> GetString(std::string_view key);
    bool SaveString(std::string_view key, std::string_view value);
    bool DelString(std::string_view key);
    bool ModString(std::string_view key, std::string_view value);

    std::optional<std::string> GetLastInfo(std::string_view key);
    bool SaveLastInfo(std::string_view key, std::string_view value);
    std::string SelectUser(std::string_view prefix, std::string_view loginType) const;

    std::optional<std::string> GetContent(std::string_view key);
    bool SaveContent(std::string_view key, std::string_view value, bool overwrite);
    bool DelContent(std::string_view key);

    /// Empty until a user is chosen.
    std::filesystem::path EquipmentFile() const { return StoreFile("equipInfo"); }

private:
    std::filesystem::path SettingsFile() const { return StoreFile("userCfg"); }
    std::filesystem::path StoreFile(const char* name) const;
    bool HasStoreFolder() const;
    std::optional<std::string> ReadStore(const std::filesystem::path& file);
    std::optional<std::string> ReadSettings();
    /// Removes the key's record and, with a value, appends a new one. False if there is no such record.
    bool ReplaceSetting(std::string_view key, std::optional<std::string_view> value);
    /// Cuts the key's record out of the equipment store's text.
    std::optional<std::string> TakeEquipment(std::string& store, std::string_view key);
    bool WriteEquipment(std::string_view store);

    const CPwdScrambler m_scrambler;
    std::filesystem::path m_userInfo;
    std::filesystem::path m_storeFolder;
    int16_t m_lastError = 0;
    CSavedUsers m_savedUsers;
};

/// The content of a regular file that the user may both read and write; otherwise nothing, with errno set.
std::optional<std::string> ReadWritableFile(const std::filesystem::path& path);
