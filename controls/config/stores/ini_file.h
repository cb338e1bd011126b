#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A line below a section's header. Comments and lines of under three characters have no name.
struct IniKey {
    std::string name;   ///< Keeps the blanks that stand before the '='.
    std::string value;  ///< Keeps the blanks that follow it.
    std::string line;   ///< As in the file, with its line end.
};

struct IniSection {
    std::string name;
    std::string headerValue;  ///< The 7 of [B=7].
    std::string line;
    std::vector<IniKey> keys;
};

/// A settings file (GBK) that is edited in memory. Other programs read these files by other rules, so every line
/// that SetValue does not touch is written back byte for byte, however long. Names are matched whole and as
/// written, case and blanks included; an empty header value matches any.
class CIniFile {
public:
    explicit CIniFile(std::filesystem::path path) : m_path(std::move(path)) {}

    /// False, with nothing read, if the file cannot be.
    bool Load();
    void Parse(std::string_view text);

    size_t GetSectionCount() const { return m_sections.size(); }
    const std::vector<IniSection>& Sections() const { return m_sections; }
    /// The pointers are null for "none", and last until the next change.
    const IniSection* FindSection(std::string_view name, std::string_view headerValue) const;
    const IniKey* GetKey(std::string_view section, std::string_view headerValue, std::string_view key) const;

    IniSection& AddSection(std::string_view name, std::string_view headerValue);
    /// None of the texts may hold a line break.
    void SetValue(std::string_view section, std::string_view headerValue, std::string_view key, std::string_view value);

    std::string Text() const;
    /// Replaces the file in one step.
    [[nodiscard]] bool Save(std::optional<mode_t> mode = {}) const;

private:
    std::filesystem::path m_path;
    std::string m_preamble;
    std::vector<IniSection> m_sections;
    std::string_view m_lineEnd = "\r\n";  ///< For new lines: the file's own.
};
