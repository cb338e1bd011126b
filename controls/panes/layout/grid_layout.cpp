#include "controls/panes/layout/grid_layout.h"

#include <utility>

std::optional<int> CGridLayout::SideOf(int count) {
    for (int side = 1; side <= MAX_GRID_SIDE; ++side) {
        if (side * side == count) return side;
    }
    return {};
}

bool CGridLayout::SetLayout(int side, const CCellMap& map, bool numbered) {
    m_side = side;
    m_count = side * side;
    m_LOchangedWid = map;
    m_sequence = numbered ? LayoutPanes() : std::vector<int>();
    m_bMaximised = false;
    if (m_iCurSelScreen >= m_count) m_iCurSelScreen = 0;
    m_rects = {};
    m_mergeRect = {};
    m_mergeOwner = NO_PANE;
    return Divide();
}

void CGridLayout::Arrange() {
    Divide();
    MarkOnly(m_iCurSelScreen);
}

bool CGridLayout::Divide() {
    const auto cells = DivideRect(m_client, m_gap, m_side);
    if (!cells) return false;
    std::ranges::copy(*cells, m_rects.begin());
    for (int cell = 0; cell < m_count; ++cell) {
        const int pane = m_LOchangedWid[cell];
        if (pane != cell) m_rects[pane] = m_mergeRect = MergedRect(pane, cell);
    }
    return true;
}

CRect CGridLayout::MergedRect(int pane, int cell) const {
    // Stored layouts depend on there being exactly two passes.
    CRect merged = m_rects[pane].United(m_rects[cell]);
    for (int pass = 0; pass < 2; ++pass) {
        for (const int other : m_LOchangedWid) {
            if (merged.Overlaps(m_rects[other])) merged = merged.United(m_rects[other]);
        }
    }
    return merged;
}

std::vector<int> CGridLayout::LayoutPanes() const {
    std::vector<int> panes;
    for (int cell = 0; cell < m_count; ++cell) {
        if (std::ranges::find(panes, m_LOchangedWid[cell]) == panes.end()) panes.push_back(m_LOchangedWid[cell]);
    }
    return panes;
}

int CGridLayout::Rank(int cell) const {
    int owners = 0;
    for (int before = 0; before < cell; ++before) owners += m_LOchangedWid[before] == before;
    return owners;
}

int CGridLayout::Ordinal(int pane) const {
    const auto found = std::ranges::find(m_sequence, pane);
    return found == m_sequence.end() ? 0 : static_cast<int>(found - m_sequence.begin()) + 1;
}

bool CGridLayout::SelectScreen(int cell) {
    if (cell < 0 || cell >= m_count) return false;
    m_iCurSelScreen = cell;
    return true;
}

int CGridLayout::NextCell() const {
    if (m_bMaximised || IsOnePane()) return NO_PANE;
    if (SelectedPane() == m_count - 1) return 0;
    for (int cell = m_iCurSelScreen + 1; cell < m_count; ++cell) {
        if (m_LOchangedWid[cell] != SelectedPane()) return cell;
    }
    return 0;
}

bool CGridLayout::ToggleMaximised() {
    if (m_count == 1) return false;
    m_bMaximised = !m_bMaximised;
    if (m_bMaximised) m_maximisedPane = SelectedPane();
    return true;
}

void CGridLayout::MarkOnly(int cell) {
    m_mergeRect = m_rects[m_LOchangedWid[cell]];
    m_mergeOwner = NO_PANE;
}

void CGridLayout::MarkCell(int cell) {
    m_mergeRect = m_rects[cell];
    m_mergeOwner = NO_PANE;
}

void CGridLayout::MarkMerge(int owner, int other) {
    m_mergeRect = MergedRect(m_LOchangedWid[owner], other);
    if (std::exchange(m_lastMergePane, other) != other) m_mergeOwner = m_LOchangedWid[owner];
}

std::vector<int> CGridLayout::MarkedCells() const {
    std::vector<int> cells;
    for (int cell = 0; cell < m_count; ++cell) {
        if (m_mergeRect.Contains(m_rects[cell].Centre())) cells.push_back(cell);
    }
    return cells;
}

std::vector<int> CGridLayout::MarkedPanes() const {
    std::vector<int> panes = MarkedCells();
    std::erase_if(panes, [this](int cell) { return m_LOchangedWid[cell] != cell; });
    return panes;
}

std::optional<CGridLayout::CMerge> CGridLayout::Combine() {
    if (!IsMergePending()) return {};
    const CMerge merge{std::exchange(m_mergeOwner, NO_PANE), MarkedCells()};
    for (const int cell : merge.cells) m_LOchangedWid[cell] = merge.owner;
    // Two passes can leave a merged pane cut in two; cells that have lost their owner stand alone again.
    for (int cell = 0; cell < m_count; ++cell) {
        if (m_LOchangedWid[m_LOchangedWid[cell]] != m_LOchangedWid[cell]) m_LOchangedWid[cell] = cell;
    }
    Divide();
    m_mergeRect = m_rects[merge.owner];
    return merge;
}
