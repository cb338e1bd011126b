#include "controls/config/stores/settings_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "controls/config/stores/access_list.h"
#include "controls/config/stores/ini_file.h"
#include "controls/config/stores/parsing.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view SERVER_SECTION = "CAG";
constexpr char FIELD_END = '\x03';
constexpr char GROUP_END = '\x04';

/// Takes off the read-only attribute. Gives the permissions that put it back, or nothing if the file cannot be written.
std::optional<mode_t> MakeWritable(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    if (!(status.st_mode & S_IWUSR)) chmod(path.c_str(), status.st_mode | S_IWUSR);
    if (access(path.c_str(), W_OK) != 0) return {};
    return status.st_mode & 0444;
}

/// The n of the [CAG<n>] sections up to `count`, which in a damaged file may be far too large to count to.
std::set<int64_t> ServerNumbers(const CIniFile& file, int64_t count) {
    std::set<int64_t> numbers;
    for (const IniSection& section : file.Sections()) {
        if (!section.name.starts_with(SERVER_SECTION)) continue;
        const int64_t number = LeadingNumber(section.name.substr(SERVER_SECTION.size()));
        if (number >= 1 && number <= count) numbers.insert(number);
    }
    return numbers;
}

bool IsQualityType(std::string_view section, std::string_view key) {
    return section == "QualityOfService" && key == "QualityType";
}

/// Nothing for a setting or a value that the page may not write.
std::optional<std::string_view> MiddlewareValue(std::string_view section, std::string_view key,
                                                std::string_view value) {
    if (section == "FUNTIONTYPE_CFG" && key == "FunctionType") {
        if (LeadingNumber(value) == 0) return "0x00";
        if (LeadingNumber(value) == 1) return "0x01";
    }
    // A line break would add settings, and some of those name libraries to load.
    if (IsQualityType(section, key) && std::ranges::none_of(value, IsControlCharacter)) return value;
    return {};
}

}  // namespace

CSettingsFiles::CSettingsFiles(const fs::path& controlFolder) {
    if (!controlFolder.empty()) m_accessList = controlFolder / "CAGConfig.ini";
    if (!controlFolder.parent_path().has_relative_path()) return;
    m_root = controlFolder.parent_path();
    m_middleware = m_root / "middle/conf/RAVO.ini";
}

CPwdScrambler CSettingsFiles::Scrambler() const {
    CIniFile file(m_accessList);
    file.Load();
    const IniKey* seed = file.GetKey("SCRAMBLER", "", "Seed");
    return seed ? CPwdScrambler(TrimBlanks(seed->value)) : CPwdScrambler();
}

std::optional<std::string> CSettingsFiles::LanguageText(std::string_view name, std::string_view flag) const {
    if (m_root.empty() || !IsPlainName(name)) return {};
    const std::string bytes = ReadWholeFile(m_root / "Lsrc" / (std::string(name) + ".properties")).value_or("").c_str();
    if (bytes.empty()) return {};
    const std::string text =
        bytes.starts_with(BYTE_ORDER_MARK) ? bytes.substr(BYTE_ORDER_MARK.size()) : GbkToUtf8(bytes);
    if (flag.empty()) return text;
    std::string_view rest = text;
    return SkipPast(rest, flag) ? NullIfEmpty(rest) : std::nullopt;
}

int32_t CSettingsFiles::UpdateConfigFile(std::string_view loginResult) const {
    const auto entries = CAccessInfoList::ParseLoginResult(loginResult);
    if (!entries || entries->empty()) return CONFIG_ERROR_ACCESS_LIST;
    const auto readOnly = MakeWritable(m_accessList);
    CIniFile file(m_accessList);
    if (!readOnly || !file.Load() || file.GetSectionCount() == 0) return CONFIG_ERROR_ACCESS_LIST;

    size_t count = 0;
    for (const AccessInfo& entry : *entries) {
        const std::string n = std::to_string(++count);
        const std::string section = std::string(SERVER_SECTION) + n;
        file.SetValue(section, "", "name" + n, entry.name);
        file.SetValue(section, "", "id" + n, entry.zone);
        file.SetValue(section, "", "addr" + n, entry.address);
        file.SetValue(section, "", "desc" + n, entry.description);
    }
    file.SetValue("CAGNUM", "", "cagnumber", std::to_string(count));
    return file.Save(readOnly) ? 0 : CONFIG_ERROR_ACCESS_LIST;
}

std::optional<std::string> CSettingsFiles::GetConfig() const {
    if (m_accessList.empty()) return {};
    CIniFile file(m_accessList);
    if (!file.Load()) return "CAGConfigNotExist";

    std::string text;
    const auto append = [&](const std::string& section, const std::string& name, char end) {
        const IniKey* key = file.GetKey(section, "", name);
        if (key) text += name + "=" + key->value + end;
        return key;
    };
    append("CMSADD", "CMSaddr", GROUP_END);
    const IniKey* count = append("CAGNUM", "cagnumber", GROUP_END);
    for (const int64_t number : ServerNumbers(file, count ? LeadingNumber(count->value) : 0)) {
        const std::string n = std::to_string(number);
        const std::string section = std::string(SERVER_SECTION) + n;
        for (const char* field : {"name", "id", "addr"}) append(section, field + n, FIELD_END);
        append(section, "desc" + n, GROUP_END);
    }
    return text;
}

int32_t CSettingsFiles::UpdateMiddleConfig(std::string_view section, std::string_view key,
                                           std::string_view value) const {
    if (section.empty() || key.empty() || value.empty() || !MakeWritable(m_middleware)) return CONFIG_ERROR_MIDDLEWARE;
    const auto stored = MiddlewareValue(section, key, value);
    CIniFile file(m_middleware);
    if (!stored || !file.Load()) return CONFIG_ERROR_MIDDLEWARE;
    file.SetValue(section, "", key, *stored);
    return file.Save() ? 0 : CONFIG_ERROR_MIDDLEWARE;
}

std::string CSettingsFiles::GetMiddleConfig(std::string_view section, std::string_view key) const {
    CIniFile file(m_middleware);
    if (section.empty() || key.empty() || !MakeWritable(m_middleware) || !IsQualityType(section, key) || !file.Load()) {
        return "GetFileError";
    }
    const IniKey* found = file.GetKey(section, "", key);
    return found ? found->value : "FileNotExist";
}
