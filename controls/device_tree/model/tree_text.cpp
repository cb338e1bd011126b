/*
 * Reads and writes the tagged lists of devices and operator groups, and holds the rules for time
 * stamps, group names, search conditions and labels. Reading moves one string_view forward:
 * ReadList finds the list, ReadElement takes an element's attributes in the order of KEYS, and a
 * callback fills in status and platform. Both kinds of list share this path, and WriteMyGroupText
 * uses the same KEYS, so a change there affects reading and writing together.
 */
#include "controls/device_tree/model/tree_text.h"

#include <array>
#include <ctime>

#include "platform/text/text.h"

namespace {

constexpr size_t NOT_FOUND = std::string_view::npos;
constexpr std::string_view LIST_START = "<devicelist>";
constexpr std::string_view LIST_END = "</devicelist>";
constexpr std::string_view ELEMENT_START = "<device";
constexpr std::string_view ELEMENT_END = "/>";

// The order is that of the attributes in the text and of KEYS. PLAT_ID comes last because
// ReadDeviceList passes it as a count: the 6 attributes before it, against 7 for a group text.
enum Attribute { ID, PARENT_ID, NAME, NODE_TYPE, DEVICE_TYPE, STATUS, PLAT_ID, ATTRIBUTE_COUNT };
constexpr std::array<std::string_view, ATTRIBUTE_COUNT> KEYS{
    "id=", "parentid=", "name=", "nodetype=", "devicetype=", "status=", "platid="};
using Values = std::array<std::string, ATTRIBUTE_COUNT>;

/// Each key is sought after the previous value and before the element's end, so neither a name that looks like
/// an attribute nor the next element can supply it.
bool ReadElement(std::string_view& rest, std::span<std::string> values) {
    for (size_t i = 0; i < values.size(); ++i) {
        // "id=" also occurs inside "parentid=" and "platid=", so the search finds the right one
        // only because the attributes are read in their fixed order.
        const size_t key = rest.find(KEYS[i]);
        const auto value = key == NOT_FOUND ? std::nullopt : ExtractBetween(rest.substr(key), '"', '"');
        if (!value) return false;
        const size_t valueStart = value->data() - rest.data();
        if (rest.substr(0, valueStart).find(ELEMENT_END) != NOT_FOUND) return false;
        values[i] = XmlUnescape(*value);
        // Drops the value and its closing quote. In ' id="7" parentid=""' the value starts at 5
        // and is 1 long, so 7 characters go and ' parentid=""' is left.
        rest.remove_prefix(valueStart + value->size() + 1);
    }
    return SkipPast(rest, ELEMENT_END);
}

/// Reads elements of `attributes` attributes; `readNumbers` fills in what the two kinds of list write differently.
NodeList ReadList(std::string_view rest, size_t attributes, auto readNumbers) {
    NodeList list;
    // The start tag must be skipped before the loop, because it begins with ELEMENT_START itself
    // and would be taken for a device.
    if (rest.find(LIST_END) == NOT_FOUND || !SkipPast(rest, LIST_START)) return list;
    for (Values values; SkipPast(rest, ELEMENT_START);) {
        if (!ReadElement(rest, std::span(values).first(attributes))) return list;
        TreeNodeRecord& record = list.records.emplace_back();
        SetField(record.id, values[ID]);
        SetField(record.parentid, values[PARENT_ID]);
        SetField(record.name, values[NAME]);
        SetField(record.nodetype, values[NODE_TYPE]);
        SetField(record.devicetype, values[DEVICE_TYPE]);
        readNumbers(values, record);
    }
    // Nothing but the end tag may remain after the last element; even a blank there refuses the
    // list. A list without elements is accepted.
    list.accepted = FoldCase(rest) == LIST_END;
    return list;
}

// Text without leading digits gives 0. Reading 64 bits and keeping the low 32 lets a status
// written unsigned come through: "4294967295" becomes -1.
int32_t ReadDecimal(const std::string& text) {
    return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

std::string MakeTimeStamp(std::chrono::system_clock::time_point time, int fractionDigits) {
    const time_t seconds = std::chrono::system_clock::to_time_t(time);
    const int milliseconds = time.time_since_epoch() / std::chrono::milliseconds(1) % 1000;
    tm local{};
    localtime_r(&seconds, &local);
    // Date and time take 14 digits and the milliseconds are padded to the rest: 7 ms ends in "007"
    // with 3 digits and in "000007" with 6.
    return Format("%04d%02d%02d%02d%02d%02d%0*d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, fractionDigits, milliseconds);
}

// Changes ASCII letters only, whatever the locale, so bytes of double-byte characters from 0x80 up
// stay as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The result is a view into `source`, which ReadElement needs to work out its offset. Two marks
// side by side give an empty view, not nullopt.
std::optional<std::string_view> ExtractBetween(std::string_view source, char open, char close) {
    const size_t start = GbkFind(source, {&open, 1});
    const size_t end = start == NOT_FOUND ? NOT_FOUND : GbkFind(source, {&close, 1}, start + 1);
    if (end == NOT_FOUND) return std::nullopt;
    return source.substr(start + 1, end - start - 1);
}

std::optional<uint32_t> ParseHexNumber(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || Lower(text[1]) != 'x') return std::nullopt;
    uint32_t value = 0;
    for (const char c : text.substr(2)) {
        const size_t digit = std::string_view("0123456789abcdef").find(Lower(c));
        if (digit == NOT_FOUND) return std::nullopt;
        // Each digit shifts the value by 4 bits: "0x1F" goes from 0 to 1 and then to 31.
        value = value << 4 | digit;
    }
    return value;
}

std::string MakeTimeStamp17(std::chrono::system_clock::time_point time) {
    return MakeTimeStamp(time, 3);
}

std::string MakeTimeStamp20(std::chrono::system_clock::time_point time) {
    return MakeTimeStamp(time, 6);
}

bool IsValidGroupName(std::string_view name) {
    // The marks are UTF-8 in this source while the name is GBK, so each is converted before the
    // search.
    for (const char* mark :
         {"《", "》", "“", "【", "】", "”", "’", "‘", "。", "，", "（", "）", "、", "？", "：", "；", "——"}) {
        if (GbkFind(name, Utf8ToGbk(mark)) != NOT_FOUND) return false;
    }
    // Steps by whole characters, because the second byte of a double-byte one can look like an
    // ASCII sign. An empty name passes.
    for (size_t at = 0; at < name.size(); at += GbkCharSize(name, at)) {
        const char c = Lower(name[at]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
        if (!plain && GbkCharSize(name, at) == 1) return false;
    }
    return true;
}

bool MatchesCondition(std::string_view name, std::string_view condition) {
    const bool openStart = condition.starts_with('*');
    condition.remove_prefix(openStart);
    const bool openEnd = condition.ends_with('*');
    condition.remove_suffix(openEnd);

    // Stars at both ends or at neither mean "contains"; an empty condition matches every name.
    if (openStart == openEnd) return condition.empty() || GbkFind(name, condition) != NOT_FOUND;
    if (openEnd) return name.starts_with(condition);
    // Wraps around when the condition is longer than the name, but then ends_with fails first and
    // the value is not used.
    const size_t start = name.size() - condition.size();
    // The bytes may match from the middle of a double-byte character. The prefix before the match
    // must therefore keep its full length when cut to whole characters.
    return name.ends_with(condition) && GbkPrefix(name, start).size() == start;
}

TreeNodeRecord MakeRecord(std::string_view id, std::string_view parentId, std::string_view name, int nodeType) {
    TreeNodeRecord record;
    SetField(record.id, id);
    SetField(record.parentid, parentId);
    SetField(record.name, name);
    SetField(record.nodetype, std::to_string(nodeType));
    SetField(record.devicetype, "0");
    return record;
}

// The text names no platform, so each record gets `platID`. A status that is not in "0x" form
// counts as 0.
NodeList ReadDeviceList(std::string_view text, int platID) {
    return ReadList(text, PLAT_ID, [&](const Values& values, TreeNodeRecord& record) {
        record.status = ParseHexNumber(values[STATUS]).value_or(0);
        record.page = platID;
        // Nothing lies below a camera, so it is known whole; a top-level one is marked only when its children are.
        if (record.IsCamera() && !record.ParentId().empty()) record.secondMark = MARK_DELIVERED;
    });
}

// Unlike a device list, each record brings its own platform, and the status is decimal, as
// WriteMyGroupText writes it.
NodeList ReadMyGroupText(std::string_view text) {
    return ReadList(text, ATTRIBUTE_COUNT, [](const Values& values, TreeNodeRecord& record) {
        record.status = ReadDecimal(values[STATUS]);
        record.page = ReadDecimal(values[PLAT_ID]);
    });
}

std::string WriteMyGroupText(const std::vector<TreeNodeRecord>& records) {
    if (records.empty()) return {};
    std::string text(LIST_START);
    for (const TreeNodeRecord& record : records) {
        const Values values{record.id,
                            record.parentid,
                            record.name,
                            record.nodetype,
                            record.devicetype,
                            std::to_string(static_cast<int32_t>(record.status)),
                            std::to_string(record.page)};
        text += ELEMENT_START;
        // No blank is put between attributes, so an element starts like <deviceid="7"parentid=.
        // ReadElement can read this back because it searches for each key.
        for (size_t i = 0; i < values.size(); ++i) text.append(KEYS[i]).append('"' + XmlEscape(values[i]) + '"');
        text += ELEMENT_END;
    }
    return text.append(LIST_END);
}

bool ReadLabels(std::string_view text, std::initializer_list<LabelKey> keys) {
    for (const auto& [key, label] : keys) {
        // Each key is sought from the start of the text, so the order of the entries is free. In
        // "search:Find|mygroup:Mine", "mygroup:" gives "Mine", which runs to the end for lack of
        // another '|'.
        std::string_view rest = text;
        if (!SkipPast(rest, key)) return false;
        label = rest.substr(0, rest.find('|'));
    }
    return true;
}
