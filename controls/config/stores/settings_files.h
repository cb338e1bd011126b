#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "controls/config/stores/scrambler.h"

constexpr int32_t CONFIG_ERROR_ACCESS_LIST = 710;
constexpr int32_t CONFIG_ERROR_MIDDLEWARE = 711;

/// The files that belong to the installation: languages, the access-server list and the middleware's settings.
/// Nothing is kept between calls. The methods are those of docs/scripting/brisal.md.
class CSettingsFiles {
public:
    /// `controlFolder` holds the control's library; its parent is the root of the installed tree.
    explicit CSettingsFiles(const std::filesystem::path& controlFolder);

    /// Empty if there is none.
    const std::filesystem::path& Root() const { return m_root; }
    /// With the seed that CAGConfig.ini names.
    CPwdScrambler Scrambler() const;

    /// UTF-8 in and out. With a `flag`, only what follows its first occurrence.
    std::optional<std::string> LanguageText(std::string_view name, std::string_view flag = {}) const;

    // GBK in and out.
    int32_t UpdateConfigFile(std::string_view loginResult) const;
    std::optional<std::string> GetConfig() const;
    int32_t UpdateMiddleConfig(std::string_view section, std::string_view key, std::string_view value) const;
    std::string GetMiddleConfig(std::string_view section, std::string_view key) const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_accessList;
    std::filesystem::path m_middleware;
};
