#include "controls/panes/layout/classic_layout.h"

#include <limits>
#include <numeric>
#include <utility>

namespace {

/// The side of the grid of cells that the layout is built from; 0 for no layout.
int GridSide(int count) {
    switch (count) {
    case 1: return 1;
    case 4: return 2;
    case 6:
    case 9: return 3;
    case 8:
    case 16: return 4;
    case 10: return 5;
    case 12: return 6;
    default: return 0;
    }
}

/// One large pane, then the last column downwards, then the last row.
std::vector<CRect> AroundLargePane(const std::vector<CRect>& cells, int side) {
    std::vector<CRect> panes{cells[0].United(cells[(side - 2) * (side + 1)])};
    for (int row = 1; row < side; ++row) panes.push_back(cells[row * side - 1]);
    panes.insert(panes.end(), cells.end() - side, cells.end());
    return panes;
}

}  // namespace

CClassicLayout::CClassicLayout() {
    std::iota(m_order.begin(), m_order.end(), 0);
}

bool CClassicLayout::Divide(int count) {
    const int side = GridSide(count);
    const auto cells = side == 0 ? std::nullopt : DivideRect(m_client, m_lineWidth, side);
    if (!cells) return false;
    std::ranges::copy(count == side * side ? *cells : AroundLargePane(*cells, side), m_rects.begin());
    m_count = count;
    m_gap = m_lineWidth;
    return true;
}

bool CClassicLayout::SetCount(int count, bool keepOrder) {
    const bool placeKept = PositionOf(m_selected) < count;
    if (m_bMaximised) {
        // Refused, but the maximised pane is left the only one chosen.
        if (!keepOrder) ResetChosen(m_selected);
        return keepOrder;
    }
    if (!Divide(count)) return false;
    if (keepOrder) {
        if (!IsInLayout(m_selected)) m_selected = NO_PANE;
    } else {
        std::iota(m_order.begin(), m_order.end(), 0);
        // The selection stays where its place stays, unless the pane that it names is no longer shown.
        if (!placeKept || !IsInLayout(m_selected)) m_selected = 0;
        ResetChosen(m_selected);
    }
    return true;
}

bool CClassicLayout::SetLineWidth(int width, bool keepOrder) {
    if (m_bMaximised || width < 0) return false;
    m_lineWidth = (std::min(width, std::numeric_limits<int>::max() - 1) + 1) / 2 * 2;
    SetCount(m_count, keepOrder);
    return true;
}

int CClassicLayout::PositionOf(int pane) const {
    return static_cast<int>(std::ranges::find(m_order, pane) - m_order.begin());
}

void CClassicLayout::Swap(int first, int second) {
    std::swap(m_order[PositionOf(first)], m_order[PositionOf(second)]);
    // The maximised place stays filled: it passes to the pane that was swapped in.
    if (m_bMaximised && !IsInLayout(m_selected)) m_selected = m_selected == first ? second : first;
}

void CClassicLayout::SetSelected(int pane) {
    if (!m_bMaximised) m_selected = pane;
}

bool CClassicLayout::SelectScreen(int pane) {
    if (m_bMaximised) return false;
    ResetChosen(pane);
    return std::exchange(m_selected, pane) != pane;
}

int CClassicLayout::NextPane() const {
    if (m_count == 1 || m_selected == NO_PANE) return NO_PANE;
    const int next = PositionOf(m_selected) + 1;
    return m_order[next < m_count ? next : 0];
}

bool CClassicLayout::ToggleMaximised(int pane) {
    if (m_count == 1 || !IsInLayout(pane)) return false;
    m_selected = pane;
    m_bMaximised = !m_bMaximised;
    return true;
}

void CClassicLayout::ResetChosen(int pane) {
    m_chosen.clear();
    if (pane != NO_PANE) m_chosen.push_back(pane);
    m_anchor = pane;
}

void CClassicLayout::ChooseOnly(int pane) {
    SetSelected(pane);
    ResetChosen(pane);
    m_rangeAnchor = NO_PANE;
    m_bMultiChoice = false;
}

void CClassicLayout::ToggleChosen(int pane) {
    SetSelected(pane);
    m_bMultiChoice = true;
    const auto found = std::ranges::find(m_chosen, pane);
    if (found == m_chosen.end()) {
        m_chosen.push_back(pane);
    } else if (m_chosen.size() > 1) {
        m_chosen.erase(found);
    }
}

void CClassicLayout::ChooseRange(int pane) {
    SetSelected(pane);
    m_bMultiChoice = true;
    if (!IsInLayout(m_rangeAnchor)) m_rangeAnchor = IsInLayout(m_anchor) ? m_anchor : pane;

    const int from = PositionOf(m_rangeAnchor);
    const int to = PositionOf(pane);
    const int kept = m_chosen.empty() || from == to ? m_rangeAnchor : m_chosen.front();
    m_chosen = {kept};
    for (int position = std::min(from, to); position <= std::max(from, to); ++position) {
        if (position != from) m_chosen.push_back(m_order[position]);
    }
}
