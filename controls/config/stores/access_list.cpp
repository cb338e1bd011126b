#include "controls/config/stores/access_list.h"

#include "controls/config/stores/parsing.h"
#include "platform/text/text.h"

namespace {

bool HasEveryTag(std::string_view text) {
    constexpr const char* tags[] = {"loginResult", "accessInfoList", "accessInfo", "accessName",
                                    "zoneInfo",    "accessIP",       "accessDesc"};
    return std::ranges::all_of(tags, [&](const std::string& tag) {
        return Contains(text, "<" + tag + ">") && Contains(text, "</" + tag + ">");
    });
}

AccessInfo ReadEntry(std::string_view element) {
    AccessInfo entry;
    ReadFields(element, {{"accessName", entry.name},
                         {"zoneInfo", entry.zone},
                         {"accessIP", entry.address},
                         {"accessDesc", entry.description}});
    for (std::string* text : {&entry.name, &entry.zone, &entry.address, &entry.description}) {
        // A server chose these: a line break would add keys to the file, and 0x03 or 0x04 fields to GetConfig.
        *text = XmlUnescape(*text);
        std::ranges::replace_if(*text, IsControlCharacter, ' ');
    }
    return entry;
}

}  // namespace

std::optional<std::vector<AccessInfo>> CAccessInfoList::ParseLoginResult(std::string_view text) {
    if (!HasEveryTag(text)) return {};
    SkipPast(text, "<accessInfoList>");
    std::vector<AccessInfo> entries;
    while (Contains(text, "<accessInfo>")) {
        const auto element = TakeThrough(text, "</accessInfo>");
        if (!element) return {};
        entries.push_back(ReadEntry(*element));
    }
    if (!text.starts_with("</accessInfoList>")) return {};
    return entries;
}
