#include "controls/config/stores/parsing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/text/text.h"

using namespace std::string_view_literals;

bool IsStorable(std::string_view text) {
    return !text.empty() && text.find_first_of("\x07\x08\0"sv) == text.npos;
}

std::string KeyMarker(std::string_view key) {
    return KEY_MARK + std::string(key) + KEY_MARK;
}

std::string MarkedRecord(std::string_view key, std::string_view value) {
    return KeyMarker(key) + VALUE_MARK + std::string(value) + VALUE_MARK;
}

std::string_view FirstMarkedValue(std::string_view text) {
    if (!SkipPast(text, {&VALUE_MARK, 1})) return {};
    const size_t end = text.find(VALUE_MARK);
    return end == text.npos ? std::string_view() : text.substr(0, end);
}

std::optional<std::string> NullIfEmpty(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

int64_t LeadingNumber(std::string_view text) {
    // Unsigned, so that a sign, like a blank, is no part of it.
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // More digits than a number holds make one larger than any that is looked for.
    if (error == std::errc::result_out_of_range) return INT64_MAX;
    return static_cast<int64_t>(std::min<uint64_t>(number, INT64_MAX));
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != text.npos;
}

std::optional<std::string_view> TakeThrough(std::string_view& text, std::string_view mark) {
    const size_t found = text.find(mark);
    if (found == text.npos) return {};
    const std::string_view taken = text.substr(0, found + mark.size());
    text.remove_prefix(taken.size());
    return taken;
}

void ReadFields(std::string_view element, std::initializer_list<CTagField> fields) {
    for (const auto& [tag, text] : fields) {
        if (!SkipPast(element, "<" + std::string(tag) + ">")) continue;
        if (const size_t end = element.find("</" + std::string(tag) + ">"); end != element.npos) {
            text = element.substr(0, end);
        }
    }
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:\0"sv) == name.npos;
}
