#pragma once

#include <array>

#include "controls/panes/layout/pane_layout.h"

/// The classic window: 16 panes, of which the first 1, 4, 6, 8, 9, 10, 12 or 16 positions are shown. A swap moves
/// a pane to another position. Pane arguments must be valid indices.
class CClassicLayout : public CPaneLayout {
public:
    static constexpr int PANES = 16;

    CClassicLayout();

    /// Puts every pane back in its own position unless `keepOrder`, which also leaves the multi-choice list alone.
    /// False, with nothing changed, for an unknown count or a window too narrow; while a pane is maximised the answer
    /// is `keepOrder`, and only the chosen panes change: unless `keepOrder`, the maximised pane alone is chosen.
    bool SetCount(int count, bool keepOrder);

    /// Rounds up to an even width. False for a negative one and while a pane is maximised.
    bool SetLineWidth(int width, bool keepOrder);
    int LineWidth() const { return m_lineWidth; }

    int PaneAtPosition(int position) const { return m_order[position]; }
    int PositionOf(int pane) const;
    /// Takes any number.
    bool IsInLayout(int pane) const { return PositionOf(pane) < m_count; }
    void Swap(int first, int second);

    int SelectedPane() const override { return m_selected; }
    /// Leaves the multi-choice list alone. Ignored while a pane is maximised.
    void SetSelected(int pane);
    /// Selects the pane and makes it the only chosen one. False if it was selected or one is maximised.
    bool SelectScreen(int pane);
    /// The pane after the selected one, wrapping round; NO_PANE if there is no other.
    int NextPane() const;

    /// Selects the pane and maximises it, or restores the layout. False with one pane or a pane outside the layout.
    bool ToggleMaximised(int pane);

    /// The multi-choice list, in the order of choosing.
    const std::vector<int>& Chosen() const { return m_chosen; }
    /// Whether the list, and not just the selected pane, is outlined.
    bool IsMultiChoice() const { return m_bMultiChoice; }
    /// A plain click, a Ctrl-click and a Shift-click. Each selects the pane.
    void ChooseOnly(int pane);
    void ToggleChosen(int pane);
    void ChooseRange(int pane);
    void ClearChosen() { m_chosen.clear(); }
    void LeaveMultiChoice() { m_bMultiChoice = false; }

private:
    std::vector<int> LayoutPanes() const override { return {m_order.begin(), m_order.begin() + m_count}; }
    CRect LayoutRect(int pane) const override { return IsInLayout(pane) ? m_rects[PositionOf(pane)] : CRect{}; }
    void Arrange() override { Divide(m_count); }
    bool Divide(int count);
    void ResetChosen(int pane);

    int m_lineWidth = DEFAULT_LINE_WIDTH;
    std::array<int, PANES> m_order;
    std::array<CRect, PANES> m_rects;  ///< by position
    int m_selected = 0;
    std::vector<int> m_chosen{0};
    bool m_bMultiChoice = false;
    int m_anchor = 0;
    int m_rangeAnchor = NO_PANE;  ///< the anchor at the first range since the last plain click
};
