#include "controls/config/stores/loaded_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "controls/config/stores/parsing.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* OPEN_ERROR = "FiledOpenError";
constexpr const char* DESTROYED = "FiledIsDestroy";
constexpr const char* MODIFIED = "FiledIsMondify";

constexpr uintmax_t MAX_FILE_BYTES = 5 * 1024 * 1024;
constexpr size_t STAMP_SIZE = 14;
constexpr std::time_t STAMP_TOLERANCE_SECONDS = 5;
constexpr std::string_view LENGTH_MARKER = "##WendrelCfgLength#";
constexpr std::string_view COUNT_MARKER = "##WendrelCfgCounts#";
/// What ends a record's key: its closing mark and the value's opening one.
constexpr char KEY_END_MARKS[] = {KEY_MARK, VALUE_MARK};
constexpr std::string_view KEY_END(KEY_END_MARKS, sizeof KEY_END_MARKS);
static_assert(LENGTH_MARKER.size() == 19 && COUNT_MARKER.size() == 19);

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

std::string Stamp(std::time_t time) {
    const std::tm t = LocalTime(time);
    return Format("%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::chrono::nanoseconds SinceEpoch(const statx_timestamp& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

/// Nothing if the file cannot be examined.
std::optional<std::pair<uintmax_t, CFileTimes>> SizeAndTimes(const fs::path& file) {
    struct statx status {};
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0) return {};
    CFileTimes times{.written = SinceEpoch(status.stx_mtime)};
    if (status.stx_mask & STATX_BTIME) times.created = SinceEpoch(status.stx_btime);
    return std::pair(uintmax_t{status.stx_size}, times);
}

/// Compares the two as clock readings, since a stamp from the hour that repeats in autumn names two moments.
bool WrittenAfterStamp(std::string_view text, std::time_t written) {
    if (text.size() < STAMP_SIZE) return true;
    const auto field = [&](size_t at, size_t size) { return static_cast<int>(LeadingNumber(text.substr(at, size))); };
    std::tm stamp{.tm_sec = field(12, 2),
                  .tm_min = field(10, 2),
                  .tm_hour = field(8, 2),
                  .tm_mday = field(6, 2),
                  .tm_mon = field(4, 2) - 1,
                  .tm_year = field(0, 4) - 1900};
    std::tm clock = LocalTime(written);
    return timegm(&clock) - timegm(&stamp) > STAMP_TOLERANCE_SECONDS;
}

std::string Trailer(std::string_view body) {
    return std::string(LENGTH_MARKER) + std::to_string(body.size()) + VALUE_MARK + std::string(COUNT_MARKER) +
           std::to_string(std::ranges::count(body, KEY_MARK));
}

/// The stamp and the records, if the trailer's two numbers agree with them. What follows the numbers is not looked at.
std::optional<std::string_view> CheckedBody(std::string_view text) {
    const size_t marker = text.find(LENGTH_MARKER);
    if (marker == text.npos) return {};
    const std::string_view body = text.substr(0, marker), trailer = text.substr(marker);
    const size_t separator = trailer.find(VALUE_MARK);
    if (separator == trailer.npos || !Contains(trailer, COUNT_MARKER)) return {};
    const auto marks = std::ranges::count(body, KEY_MARK);
    const bool paired = marks > 0 && marks % 2 == 0 && marks == std::ranges::count(body, VALUE_MARK);
    const int64_t length = LeadingNumber(trailer.substr(LENGTH_MARKER.size(), separator - LENGTH_MARKER.size()));
    const int64_t count = LeadingNumber(trailer.substr(std::min(separator + 1 + COUNT_MARKER.size(), trailer.size())));
    return paired && length == std::ssize(body) && count == marks ? std::optional(body) : std::nullopt;
}

/// None for a list that is empty or ends in a separator. From an empty name on, the rest is one name.
std::vector<std::string_view> SplitKeys(std::string_view list) {
    std::vector<std::string_view> keys;
    for (size_t bar; (bar = GbkFind(list, "|")) != list.npos && bar > 0; list.remove_prefix(bar + 1)) {
        keys.push_back(list.substr(0, bar));
    }
    if (list.empty()) return {};
    keys.push_back(list);
    return keys;
}

}  // namespace

std::string CLoadedSettings::Load(const fs::path& file, const Parser& parse) {
    m_table.clear();
    const auto status = SizeAndTimes(file);
    if (!status || access(file.c_str(), R_OK | W_OK) != 0) return OPEN_ERROR;
    m_loadedSize = status->first;
    if (m_loadedSize > MAX_FILE_BYTES) return DESTROYED;
    const auto content = ReadWritableFile(file);
    return content ? parse(content->c_str(), status->second) : OPEN_ERROR;
}

std::string CLoadedSettings::LoadStore(const fs::path& file) {
    return Load(file, [this](std::string_view content, const CFileTimes&) { return ParseRecords(content); });
}

std::string CLoadedSettings::LoadExport(const fs::path& file) {
    return Load(file, std::bind_front(&CLoadedSettings::ParseExport, this));
}

std::string CLoadedSettings::ParseExport(std::string_view hex, const CFileTimes& times) {
    m_table.clear();
    const std::string text = m_scrambler.Unscramble(hex);
    // A copy that kept the last-write time of its original is newer than that time. Where the file system keeps
    // no birth time, only the stamp is checked.
    if (times.created && times.written < *times.created) return MODIFIED;
    const auto written = std::chrono::duration_cast<std::chrono::seconds>(times.written);
    if (WrittenAfterStamp(text, static_cast<std::time_t>(written.count()))) return MODIFIED;
    const auto body = CheckedBody(text);
    return body ? ParseRecords(*body) : DESTROYED;
}

std::string CLoadedSettings::ParseRecords(std::string_view text) {
    decltype(m_table) table;
    while (SkipPast(text, {&KEY_MARK, 1})) {
        const auto key = TakeThrough(text, {&VALUE_MARK, 1});
        const auto value = TakeThrough(text, {&VALUE_MARK, 1});
        // Neither the key nor the value may hold a mark of its own, or the record could not be written again.
        if (!value || !key->ends_with(KEY_END)) return DESTROYED;
        const std::string_view name = key->substr(0, key->size() - KEY_END.size());
        const std::string_view content = value->substr(0, value->size() - 1);
        if (!IsStorable(name) || !IsStorable(content)) return DESTROYED;
        table.emplace(name, content);
    }
    if (table.empty()) return DESTROYED;
    m_table = std::move(table);
    std::string keys;
    for (const auto& [key, value] : m_table) keys += (keys.empty() ? "" : "|") + key;
    return keys;
}

int32_t CLoadedSettings::Export(std::string_view keys, const std::function<fs::path()>& choosePath) {
    std::string records;
    for (const std::string_view key : SplitKeys(keys)) {
        const auto found = m_table.find(key);
        if (found == m_table.end()) return CONFIG_ERROR_EXPORT;
        records += MarkedRecord(key, found->second);
    }
    if (records.empty()) return CONFIG_ERROR_EXPORT;

    const fs::path path = choosePath();
    if (path.empty()) {
        m_table.clear();
        return CONFIG_EXPORT_CANCELLED;
    }
    std::error_code unknown;  // The space then reads as unlimited, and the write itself decides.
    if (fs::space(path.parent_path(), unknown).available < 2 * m_loadedSize) return CONFIG_ERROR_DISK_SPACE;
    const std::string body = Stamp(std::time(nullptr)) + records;
    return ReplaceFile(path, m_scrambler.Scramble(body + Trailer(body))) ? 0 : CONFIG_ERROR_EXPORT;
}

int32_t CLoadedSettings::Import(std::string_view keys, CUserFiles& user) const {
    const auto names = SplitKeys(keys);
    for (const std::string_view key : names) {
        const auto found = m_table.find(key);
        if (found == m_table.end() || !user.SaveContent(key, found->second, true)) return CONFIG_ERROR_IMPORT;
    }
    return names.empty() ? CONFIG_ERROR_IMPORT : 0;
}
