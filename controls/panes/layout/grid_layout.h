#pragma once

#include "controls/panes/layout/layout_text.h"
#include "controls/panes/layout/pane_layout.h"

/// The grid window: N x N cells, of which several may be merged into the pane of one of them. Cell and pane
/// arguments must lie in 0 to 35.
class CGridLayout : public CPaneLayout {
public:
    /// The side of a grid of `count` cells, if there is one.
    static std::optional<int> SideOf(int count);

    /// Starts a layout, with no pane maximised. False if the window is too narrow for it: the cells then stay
    /// empty until the next resize. With `numbered` the panes get ordinals.
    bool SetLayout(int side, const CCellMap& map, bool numbered);
    std::string Text() const { return FormatLayoutText(m_side, m_LOchangedWid); }

    int PaneOfCell(int cell) const { return m_LOchangedWid[cell]; }
    /// The number of owner cells before this cell.
    int Rank(int cell) const;
    /// From 1, in the order in which the panes first appear; 0 for none.
    int Ordinal(int pane) const;
    void ClearOrdinals() { m_sequence.clear(); }

    int SelectedCell() const { return m_iCurSelScreen; }
    int SelectedPane() const override { return m_LOchangedWid[m_iCurSelScreen]; }
    int MaximisedPane() const override { return m_maximisedPane; }
    /// False for a cell outside the grid. A maximised pane stays shown while another is selected.
    bool SelectScreen(int cell);
    /// The next cell that shows another pane, wrapping round; NO_PANE if only one pane is shown.
    int NextCell() const;
    bool IsOnePane() const { return LayoutPanes().size() == 1; }
    /// False in a grid of one cell.
    bool ToggleMaximised();

    /// What the operator has marked for merging, or else the place last selected or merged.
    const CRect& MergeRect() const { return m_mergeRect; }
    bool IsMergePending() const { return m_mergeOwner != NO_PANE; }
    /// Marks the pane of this cell alone.
    void MarkOnly(int cell);
    /// Marks the cell's own square, also when it is merged into a pane.
    void MarkCell(int cell);
    /// Marks both panes and whatever their bounding box touches. The merge is pending from the first time that
    /// `other` is not the pane that was marked last, in this drag or an earlier one.
    void MarkMerge(int owner, int other);
    /// The owner cells in the merge rectangle.
    std::vector<int> MarkedPanes() const;

    struct CMerge {
        int owner;
        std::vector<int> cells;
    };
    /// Gives the marked cells to the pane where the marking began; nothing if no merge is pending.
    std::optional<CMerge> Combine();

private:
    std::vector<int> LayoutPanes() const override;
    CRect LayoutRect(int pane) const override { return m_LOchangedWid[pane] == pane ? m_rects[pane] : CRect{}; }
    void Arrange() override;
    bool Divide();
    CRect MergedRect(int pane, int cell) const;
    std::vector<int> MarkedCells() const;

    int m_side = 1;
    CCellMap m_LOchangedWid = PlainCellMap();  ///< the pane that each cell shows, by cell
    std::array<CRect, GRID_CELLS> m_rects;     ///< each cell's square; an owner's spans its merged cells
    std::vector<int> m_sequence;
    int m_iCurSelScreen = 0;  ///< the selected cell
    int m_maximisedPane = 0;
    CRect m_mergeRect;
    int m_mergeOwner = NO_PANE;
    int m_lastMergePane = NO_PANE;
};
