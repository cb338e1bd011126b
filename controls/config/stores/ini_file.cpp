#include "controls/config/stores/ini_file.h"

#include "controls/config/stores/parsing.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

constexpr size_t SHORTEST_LINE = 3;

/// Both keep the blanks beside the sign: "k = 1" names "k " and gives " 1".
std::pair<std::string, std::string> SplitAtSign(std::string_view text) {
    const size_t sign = text.find('=');
    return {std::string(text.substr(0, sign)), sign == text.npos ? "" : std::string(text.substr(sign + 1))};
}

template <class Sections>
auto* Find(Sections& sections, std::string_view name, std::string_view headerValue) {
    const auto found = std::ranges::find_if(sections, [&](const IniSection& section) {
        return section.name == name && (headerValue.empty() || section.headerValue == headerValue);
    });
    return found == sections.end() ? nullptr : &*found;
}

}  // namespace

bool CIniFile::Load() {
    const auto text = ReadWholeFile(m_path);
    if (text) Parse(*text);
    return text.has_value();
}

void CIniFile::Parse(std::string_view text) {
    if (Contains(text, "\n") && !Contains(text, "\r\n")) m_lineEnd = "\n";
    while (!text.empty()) {
        const auto ended = TakeThrough(text, "\n");
        const std::string line(ended ? *ended : std::exchange(text, {}));
        std::string_view content = TrimBlanks(line);
        if (content.size() < SHORTEST_LINE || content.front() == '#') content = {};

        if (content.starts_with('[')) {
            content.remove_prefix(std::min(content.find_first_not_of('['), content.size()));
            const auto [name, value] = SplitAtSign(content.substr(0, GbkFind(content, "]")));
            m_sections.push_back({name, value, line});
        } else if (m_sections.empty()) {
            m_preamble += line;
        } else {
            const auto [name, value] = SplitAtSign(content);
            m_sections.back().keys.push_back({name, value, line});
        }
    }
}

const IniSection* CIniFile::FindSection(std::string_view name, std::string_view headerValue) const {
    return Find(m_sections, name, headerValue);
}

const IniKey* CIniFile::GetKey(std::string_view section, std::string_view headerValue, std::string_view key) const {
    const IniSection* holder = FindSection(section, headerValue);
    if (!holder || key.empty()) return nullptr;
    const auto found = std::ranges::find(holder->keys, key, &IniKey::name);
    return found == holder->keys.end() ? nullptr : &*found;
}

IniSection& CIniFile::AddSection(std::string_view name, std::string_view headerValue) {
    if (IniSection* section = Find(m_sections, name, headerValue)) return *section;
    IniSection section{std::string(name), std::string(headerValue)};
    section.line = "[" + section.name + (headerValue.empty() ? "" : "=") + section.headerValue + "]";
    section.line += m_lineEnd;
    return m_sections.emplace_back(std::move(section));
}

void CIniFile::SetValue(std::string_view section, std::string_view headerValue, std::string_view key,
                        std::string_view value) {
    auto& keys = AddSection(section, headerValue).keys;
    auto place = std::ranges::find(keys, key, &IniKey::name);
    if (place == keys.end()) {
        // Ahead of closing blank lines and comments, which lead up to the next section.
        while (place != keys.begin() && std::prev(place)->name.empty()) --place;
        place = keys.insert(place, {std::string(key)});
    }
    place->value = value;
    place->line = place->name + "=" + place->value + std::string(m_lineEnd);
}

std::string CIniFile::Text() const {
    std::string text = m_preamble;
    const auto add = [&](const std::string& line) {
        if (!text.empty() && !text.ends_with('\n')) text += m_lineEnd;
        text += line;
    };
    for (const auto& section : m_sections) {
        add(section.line);
        for (const auto& key : section.keys) add(key.line);
    }
    return text;
}

bool CIniFile::Save(std::optional<mode_t> mode) const {
    return ReplaceFile(m_path, Text(), mode);
}
