#pragma once

#include <algorithm>
#include <vector>

#include "controls/panes/layout/geometry.h"

/// Which panes a split window shows, where, and which of them is selected. Panes are named by index.
class CPaneLayout {
public:
    virtual ~CPaneLayout() = default;

    /// The number of places in the layout, also while one pane is maximised.
    int Count() const { return m_count; }
    bool IsMaximised() const { return m_bMaximised; }
    /// The space between panes as they are laid out now.
    int Gap() const { return m_gap; }

    /// NO_PANE if there is none.
    virtual int SelectedPane() const = 0;
    /// The pane that fills the window while one is maximised: the one selected when it was maximised.
    virtual int MaximisedPane() const { return SelectedPane(); }

    /// The panes that can be seen, each once, the first on top. While one is maximised, a pane selected since lies
    /// beneath it, at its own place.
    std::vector<int> ShownPanes() const {
        if (!m_bMaximised) return LayoutPanes();
        if (SelectedPane() == MaximisedPane() || SelectedPane() == NO_PANE) return {MaximisedPane()};
        return {MaximisedPane(), SelectedPane()};
    }

    /// Empty for a pane that is not shown.
    CRect PaneRect(int pane) const {
        if (!m_bMaximised || (pane == SelectedPane() && pane != MaximisedPane())) return LayoutRect(pane);
        return pane == MaximisedPane() ? m_client.Grown(-m_gap) : CRect{};
    }

    /// NO_PANE on a border and outside. While a pane is maximised only the selected pane is found.
    int PaneAt(CPoint point) const {
        const std::vector<int> panes = m_bMaximised ? std::vector{SelectedPane()} : LayoutPanes();
        const auto found = std::ranges::find_if(panes, [&](int pane) { return PaneRect(pane).Contains(point); });
        return found == panes.end() ? NO_PANE : *found;
    }

    /// A window too narrow for the layout keeps the rectangles that it has.
    void Resize(const CRect& client) {
        m_client = client;
        Arrange();
    }

protected:
    /// As ShownPanes and PaneRect while no pane is maximised.
    virtual std::vector<int> LayoutPanes() const = 0;
    virtual CRect LayoutRect(int pane) const = 0;
    virtual void Arrange() = 0;

    CRect m_client;
    int m_gap = DEFAULT_LINE_WIDTH;
    int m_count = 1;
    bool m_bMaximised = false;  ///< the selected pane, of which there is then one, fills the window
};
