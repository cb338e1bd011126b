/*
 * Keeps sections of keys and values in nested sorted maps and carries them between memory and a
 * text file. Load notes the file name and hands the text to Parse, which merges it into the maps,
 * while Save writes the maps back. One mutex guards both the maps and the name.
 */
#include "middleware/runtime/ini_config.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

std::string_view WithoutCommentAndBlanks(std::string_view line) {
    line = line.substr(0, line.find('#'));
    // For a line of blanks alone the search gives npos, and npos + 1 wraps to 0, which leaves an
    // empty line.
    line = line.substr(0, line.find_last_not_of("\t\r\n ") + 1);
    return line.substr(std::min(line.find_first_not_of("\t "), line.size()));
}

}  // namespace

int32_t CINIConfig::Load(const std::string& fileName) {
    {
        // The lock ends with this block because Parse takes the same mutex, which is not
        // recursive. The name stays noted even when the file cannot be read.
        const std::lock_guard lock(m_mutex);
        m_strFileName = fileName;
    }
    const auto text = ReadWholeFile(fileName);
    if (!text) return INI_ERR_OPEN;
    Parse(*text);
    return 0;
}

void CINIConfig::Parse(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    std::string section;
    for (const std::string_view rawLine : GbkSplit(text, '\n')) {
        const std::string_view line = WithoutCommentAndBlanks(rawLine);
        if (line.starts_with('[') && line.ends_with(']')) {
            section = line.substr(1, line.size() - 2);
            m_mapConfig.try_emplace(section);
        } else if (const size_t equals = line.find('='); equals != line.npos) {
            // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c". A later
            // duplicate replaces the earlier value.
            m_mapConfig[section][std::string(line.substr(0, equals))] = line.substr(equals + 1);
        }
    }
}

int32_t CINIConfig::GetValue(const std::string& section, const std::string& key, std::string& value) const {
    const std::lock_guard lock(m_mutex);
    const auto keys = m_mapConfig.find(section);
    if (keys == m_mapConfig.end()) return INI_ERR_NO_SECTION;
    const auto entry = keys->second.find(key);
    if (entry == keys->second.end()) return INI_ERR_NO_KEY;
    value = entry->second;
    return 0;
}

void CINIConfig::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::lock_guard lock(m_mutex);
    m_mapConfig[section][key] = value;
}

int32_t CINIConfig::Save(const std::string& fileName) {
    const std::lock_guard lock(m_mutex);
    if (!fileName.empty()) m_strFileName = fileName;
    std::string text;
    for (const auto& [section, keys] : m_mapConfig) {
        // Section "" sorts first, so its keys stand ahead of any header and Parse puts them back
        // there.
        if (!section.empty()) text += '[' + section + "]\n";
        for (const auto& [key, value] : keys) text += key + '=' + value + '\n';
        text += '\n';
    }
    if (ReplaceFile(m_strFileName, text)) return 0;
    const bool whileWriting = errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO;
    return whileWriting ? INI_ERR_WRITE : INI_ERR_OPEN;
}
