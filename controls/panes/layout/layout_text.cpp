#include "controls/panes/layout/layout_text.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace {

/// The number at the start, after blanks and a sign; 0 if there is none or it is too large.
int LeadingNumber(std::string_view entry) {
    entry.remove_prefix(std::min(entry.find_first_not_of(" \t\r\n"), entry.size()));
    if (entry.starts_with('+')) entry.remove_prefix(1);
    int number = 0;
    std::from_chars(entry.data(), entry.data() + entry.size(), number);
    return number;
}

}  // namespace

CCellMap PlainCellMap() {
    CCellMap map;
    std::iota(map.begin(), map.end(), 0);
    return map;
}

std::optional<CCellMap> ParseLayoutText(int side, std::string_view text) {
    if (side < 1 || side > MAX_GRID_SIDE) return {};
    CCellMap map = PlainCellMap();
    for (int cell = 0; cell < side * side; ++cell) {
        const size_t end = text.find('|');
        if (end == std::string_view::npos) break;
        const int number = LeadingNumber(text.substr(0, end));
        if (number < 1 || number > side * side) return {};
        map[cell] = number - 1;
        text.remove_prefix(end + 1);
    }
    if (std::ranges::any_of(map, [&](int pane) { return map[pane] != pane; })) return {};
    return map;
}

std::string FormatLayoutText(int side, const CCellMap& map) {
    std::string text = std::to_string(side) + '+';
    for (const int pane : map) text += std::to_string(pane + 1) + '|';
    return text;
}
