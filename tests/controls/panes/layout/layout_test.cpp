/*
 * Checks the geometry helpers, the two pane layouts and the text form of a grid without any
 * window. The classic layout arranges a fixed set of pane counts and lets panes swap places, while
 * the grid merges cells of a square into larger panes. Panes and cells count from 0 in the calls
 * but from 1 in the layout text. The helpers set a size before the count or the text, since a
 * layout may refuse what does not fit its area.
 */
#include <gmock/gmock.h>

#include <random>

#include "controls/panes/layout/classic_layout.h"
#include "controls/panes/layout/grid_layout.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of CRect
// and not move into the unnamed one below.
void PrintTo(const CRect& r, std::ostream* out) {
    *out << r.left << ',' << r.top << '-' << r.right << ',' << r.bottom;
}

namespace {

using testing::ElementsAre;
using testing::StartsWith;

CClassicLayout Classic(int count) {
    CClassicLayout layout;
    layout.Resize({0, 0, 800, 600});
    EXPECT_TRUE(layout.SetCount(count, false));
    return layout;
}

CGridLayout Grid(int side, std::string_view text) {
    CGridLayout layout;
    layout.Resize({0, 0, 640, 478});
    EXPECT_TRUE(layout.SetLayout(side, ParseLayoutText(side, text).value(), true));
    return layout;
}

// Comparing with a == b also makes each pane overlap itself, so an empty rectangle fails too.
void ExpectPanesApart(const CPaneLayout& layout) {
    for (const int a : layout.ShownPanes()) {
        EXPECT_EQ(layout.PaneAt(layout.PaneRect(a).Centre()), a);
        for (const int b : layout.ShownPanes()) EXPECT_EQ(layout.PaneRect(a).Overlaps(layout.PaneRect(b)), a == b);
    }
}

TEST(Geometry, VideoAndBackgroundKeepTheirProportions) {
    // The area is 526 x 374. At 4:3 that height gives a width of 498, and half of the 28 left over
    // moves the left edge from 4 to 18.
    EXPECT_EQ(FitVideo({4, 4, 530, 378}, EVideoScale::RATIO_4_3), (CRect{18, 4, 516, 378}));
    EXPECT_EQ(FitVideo({0, 0, 320, 300}, EVideoScale::RATIO_16_9), (CRect{0, 60, 320, 240}));
    // A small picture is centred at its own size and not enlarged; a larger one is shrunk, as 400
    // x 200 to 100 x 50 in the next line.
    EXPECT_EQ(FitBackground({0, 0, 100, 100}, 20, 10), (CRect{40, 45, 60, 55}));
    EXPECT_EQ(FitBackground({0, 0, 100, 100}, 400, 200), (CRect{0, 25, 100, 75}));
    EXPECT_EQ(FitBackground({0, 0, 100, 100}, 50, 200), (CRect{37, 0, 62, 100}));
    EXPECT_EQ(FitBackground({0, 0, 100, 100}, 1005, 1000), (CRect{0, 0, 100, 100}));
}

TEST(Geometry, PtzDirectionsRunClockwiseFromTheRight) {
    // Y grows downwards, so clockwise from the right goes through down. The pairs sit close to the
    // borders between directions, at 22.5 degrees and its odd multiples: 41/100 is still right,
    // 42/100 is already the diagonal.
    const CPoint points[] = {{100, 41}, {100, 42}, {0, 5}, {-100, 241}, {-100, 0}, {-5, -5}, {-100, -242}, {100, -241}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(PtzDirection({}, points[i]), i + 1);
    EXPECT_EQ(PtzDirection({7, 7}, {7, 7}), std::nullopt);
}

TEST(ClassicLayout, LaysOutEveryCountAndRefusesTheRestWithoutChange) {
    CClassicLayout layout = Classic(6);
    EXPECT_EQ(layout.PaneRect(0), (CRect{4, 4, 530, 396}));
    EXPECT_EQ(layout.PaneRect(1), (CRect{534, 4, 795, 198}));
    EXPECT_EQ(layout.PaneAt({532, 100}), NO_PANE);
    for (const int count : {1, 4, 8, 9, 10, 12, 16}) ExpectPanesApart(Classic(count));

    // The swap makes the order differ from the default, so the last check would notice a refused
    // count that had reset it.
    layout.Swap(0, 1);
    for (const int count : {-1, 0, 5, 25, 36}) EXPECT_FALSE(layout.SetCount(count, false));
    layout.Resize({0, 0, 23, 600});
    EXPECT_FALSE(layout.SetCount(16, false));
    EXPECT_TRUE(layout.SetLineWidth(INT32_MAX, false));
    EXPECT_THAT(layout.ShownPanes(), ElementsAre(1, 0, 2, 3, 4, 5));
}

TEST(ClassicLayout, TheSelectionStaysOnAShownPane) {
    CClassicLayout layout = Classic(4);
    // Pane 0 moves to the ninth place, which a layout of four does not show.
    layout.Swap(0, 8);
    EXPECT_TRUE(layout.PaneRect(0).IsEmpty());
    EXPECT_EQ(layout.NextPane(), 8);
    EXPECT_FALSE(layout.ToggleMaximised(0));

    ASSERT_TRUE(layout.ToggleMaximised(8));
    layout.Swap(8, 9);
    EXPECT_THAT(layout.ShownPanes(), ElementsAre(9));
    layout.ToggleMaximised(9);

    ASSERT_TRUE(layout.SetCount(6, false));
    EXPECT_EQ(layout.SelectedPane(), 0);

    // A pane whose place leaves the layout loses the selection, although it comes back into it.
    ASSERT_TRUE(layout.SetCount(16, false));
    // Pane 1 now stands in the sixth place, which a count of 4 drops.
    layout.Swap(1, 5);
    layout.ChooseOnly(1);
    ASSERT_TRUE(layout.SetCount(4, false));
    EXPECT_EQ(layout.SelectedPane(), 0);
}

TEST(ClassicLayout, RangesRunByPositionFromTheLastPlainClick) {
    CClassicLayout layout = Classic(9);
    // Pane 12 takes the place of pane 5, so a range over places 3 to 6 must pick up 12 and not 5.
    layout.Swap(5, 12);
    layout.ChooseOnly(3);
    layout.ChooseRange(6);
    EXPECT_THAT(layout.Chosen(), ElementsAre(3, 4, 12, 6));
    // The range starts again from 3, not from 6, and replaces the earlier one. The pane of the
    // plain click comes first, the others follow by position.
    layout.ChooseRange(1);
    EXPECT_THAT(layout.Chosen(), ElementsAre(3, 1, 2));
    layout.ToggleChosen(1);
    EXPECT_THAT(layout.Chosen(), ElementsAre(3, 2));
    layout.ChooseRange(3);
    layout.ToggleChosen(3);
    EXPECT_THAT(layout.Chosen(), ElementsAre(3));

    // The first entry stays first, also when the range holds it again.
    layout.ChooseOnly(2);
    layout.ToggleChosen(4);
    layout.ToggleChosen(2);
    layout.ChooseRange(4);
    EXPECT_THAT(layout.Chosen(), ElementsAre(4, 3, 4));
}

TEST(LayoutText, ReadsLenientlyButOnlyOwnersOfTheGrid) {
    // A number counts only with its bar, so the last 3 of the second text is not read and cell 4
    // keeps its own number. The written text goes on past the cells of the side, hence StartsWith.
    const std::tuple<int, const char*, const char*> accepted[] = {
        {2, "", "2+1|2|3|4|5|"},
        {2, "1|1|3|3", "2+1|1|3|4|5|"},
        {2, " +4x|4|4|4|", "2+4|4|4|4|5|"},
        {1, "1|99|junk|", "1+1|2|3|4|"},
    };
    for (const auto& [side, text, written] : accepted) {
        EXPECT_THAT(FormatLayoutText(side, ParseLayoutText(side, text).value()), StartsWith(written));
    }
    // An owner must lie within the grid and own itself: "2|3|" fails because cell 2 belongs to 3.
    // The last text is 2^32 + 1, which would pass as 1 if it wrapped to 32 bits.
    for (const char* text : {"0|99|", "|", "-1|", "5|", "2|3|", "2|1|", "4294967297|"}) {
        EXPECT_EQ(ParseLayoutText(2, text), std::nullopt) << text;
    }
    // The square of 65536 is 2^32, which is 0 in 32 bits, so the side must be checked before it is
    // multiplied.
    for (const int side : {0, -3, 7, 65536}) EXPECT_EQ(ParseLayoutText(side, ""), std::nullopt);
}

TEST(GridLayout, MergedCellsFormOnePaneAtAnySize) {
    CGridLayout layout = Grid(3, "1|1|3|1|1|6|7|8|9|");
    layout.Resize({0, 0, 640, 480});
    EXPECT_THAT(layout.ShownPanes(), ElementsAre(0, 2, 5, 6, 7, 8));
    EXPECT_EQ(layout.PaneRect(0), (CRect{4, 4, 424, 316}));
    EXPECT_EQ(layout.PaneRect(8), (CRect{428, 320, 636, 474}));
    // This point would lie on the border between single cells, but it belongs to the merged pane.
    EXPECT_EQ(layout.PaneAt({214, 160}), 0);
    EXPECT_EQ(layout.Rank(5), 2);
    EXPECT_EQ(Grid(2, "3|2|3|4|").Ordinal(2), 1);
}

TEST(GridLayout, TabSkipsMergedCellsAndWraps) {
    CGridLayout layout = Grid(2, "1|2|3|3|");
    for (const int expected : {1, 2, 0}) {
        ASSERT_EQ(layout.NextCell(), expected);
        layout.SelectScreen(expected);
    }
    layout = Grid(3, "");
    layout.SelectScreen(4);
    EXPECT_EQ(layout.NextCell(), 5);
    // One pane fills the grid, so there is no other to go to.
    EXPECT_EQ(Grid(2, "4|4|4|4|").NextCell(), NO_PANE);
}

TEST(GridLayout, WhateverTheOperatorMergesCanBeSavedAndLoaded) {
    std::mt19937 random(1);
    for (int round = 0; round < 300; ++round) {
        CGridLayout layout = Grid(6, "");
        for (int merge = 0; merge < 8; ++merge) {
            // Cells stop at 28 so that the one below, at most 34, exists. In the last column the
            // right-hand neighbour becomes the cell itself, which gives owner == other.
            const int cell = random() % 29;
            const int owner = layout.PaneOfCell(cell);
            const int other = layout.PaneOfCell(cell + (random() % 2 ? 6 : cell % 6 < 5));
            // As a drag does, beginning over its own pane.
            layout.MarkMerge(owner, owner);
            layout.MarkMerge(owner, other);
            ASSERT_TRUE(layout.Combine() || owner == other);
        }
        // The text begins with the side and a plus sign, "6+", which ParseLayoutText does not
        // take.
        const CGridLayout loaded = Grid(6, layout.Text().substr(2));
        for (int pane = 0; pane < GRID_CELLS; ++pane) ASSERT_EQ(loaded.PaneRect(pane), layout.PaneRect(pane));
    }
}

}  // namespace
