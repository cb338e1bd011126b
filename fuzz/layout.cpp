// The split windows' layout text, and the geometry that follows from it: a grid window is given the text and
// then resized, clicked, merged and maximised as the input says; a classic window gets the same treatment.

#include "controls/panes/layout/classic_layout.h"
#include "controls/panes/layout/grid_layout.h"
#include "fuzz/fuzz.h"

namespace {

// Drives a grid layout and then a classic one from the same input. Each takes up to sixteen steps,
// and after each step Browse puts every shown pane through the geometry functions. Sizes and
// points may be negative, and points may lie beyond the client area, so empty rectangles and
// misses occur too. Text that does not parse skips the grid alone; the classic layout still runs.
CRect AnyClient(FuzzedDataProvider& input) {
    const int width = input.ConsumeIntegralInRange(-10, 4000);
    const int height = input.ConsumeIntegralInRange(-10, 3000);
    return {0, 0, width, height};
}

CPoint AnyPoint(FuzzedDataProvider& input) {
    return {input.ConsumeIntegralInRange(-5, 4005), input.ConsumeIntegralInRange(-5, 3005)};
}

void Browse(CPaneLayout& layout, FuzzedDataProvider& input) {
    for (const int pane : layout.ShownPanes()) {
        // The results are dropped: these calls are made only to see that no rectangle, however
        // small, breaks them.
        const CRect rect = layout.PaneRect(pane);
        FitVideo(rect, EVideoScale(input.ConsumeIntegralInRange(1, 3)));
        FitBackground(rect, input.ConsumeIntegralInRange(-1, 5000), input.ConsumeIntegralInRange(-1, 5000));
        ClassicStrip(rect, input.ConsumeIntegralInRange(0, 400));
        GridStrip(rect, input.ConsumeIntegralInRange(0, 400));
        StripFontWidth(rect);
        PtzDirection(rect.Centre(), AnyPoint(input));
    }
    layout.PaneAt(AnyPoint(input));
}

void Grid(FuzzedDataProvider& input, std::string_view text) {
    // Reaches from 0 to one past MAX_GRID_SIDE, so the parser also meets sides at and beyond its
    // limits.
    const int side = input.ConsumeIntegralInRange(0, MAX_GRID_SIDE + 1);
    const auto map = ParseLayoutText(side, text);
    if (!map) return;
    // What is read is written as it was read.
    const std::string written = FormatLayoutText(side, *map);
    // The parser takes only what follows the '+'. If there were none, npos + 1 would wrap to 0 and
    // the whole text would be parsed.
    const auto reread = ParseLayoutText(side, written.substr(written.find('+') + 1));
    if (!reread || *reread != *map) __builtin_trap();

    CGridLayout grid;
    grid.Resize(AnyClient(input));
    grid.SetLayout(side, *map, input.ConsumeBool());
    // An exhausted provider keeps returning the lowest value of each range, so further steps would
    // only repeat operation 0.
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        const int cell = input.ConsumeIntegralInRange(0, GRID_CELLS - 1);
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0: grid.SelectScreen(cell); break;
        case 1: grid.MarkOnly(cell); break;
        case 2:
            grid.MarkMerge(grid.PaneOfCell(cell), grid.PaneOfCell(input.ConsumeIntegralInRange(0, GRID_CELLS - 1)));
            break;
        case 3: grid.Combine(); break;
        case 4: grid.ToggleMaximised(); break;
        case 5: grid.Resize(AnyClient(input)); break;
        }
        grid.MarkedPanes();
        grid.NextCell();
        grid.Ordinal(grid.SelectedPane());
        Browse(grid, input);
    }
    // The merges may have changed the text since it was set, so it is parsed once more; the result
    // is not compared.
    ParseLayoutText(side, grid.Text().substr(grid.Text().find('+') + 1));
}

void Classic(FuzzedDataProvider& input) {
    CClassicLayout classic;
    classic.Resize(AnyClient(input));
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        // Drawn in every step, even for operations that take no pane, and kept within 0 to PANES -
        // 1 because it is used as a pane number.
        const int pane = input.ConsumeIntegralInRange(0, CClassicLayout::PANES - 1);
        switch (input.ConsumeIntegralInRange(0, 8)) {
        case 0: classic.SetCount(input.ConsumeIntegralInRange(0, 17), input.ConsumeBool()); break;
        case 1: classic.SetLineWidth(input.ConsumeIntegralInRange(-2, 200), input.ConsumeBool()); break;
        case 2: classic.Swap(pane, input.ConsumeIntegralInRange(0, CClassicLayout::PANES - 1)); break;
        case 3: classic.SelectScreen(pane); break;
        case 4: classic.ToggleMaximised(pane); break;
        case 5: classic.ToggleChosen(pane); break;
        case 6: classic.ChooseRange(pane); break;
        case 7: classic.ChooseOnly(pane); break;
        case 8: classic.Resize(AnyClient(input)); break;
        }
        classic.NextPane();
        Browse(classic, input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeeds({fuzz::ToBytes("1|1|3|1|1|6|7|8|9|"), fuzz::ToBytes("0|0|2|3|0|0|6|7|8|9|10|11|12|13|14|15|")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text comes first; the choices are taken from the end.
    FuzzedDataProvider input(data, size);
    // Taken from the front, up to 256 characters; a backslash followed by anything but another
    // backslash ends it sooner.
    const std::string text = input.ConsumeRandomLengthString(256);
    Grid(input, text);
    Classic(input);
    return 0;
}
