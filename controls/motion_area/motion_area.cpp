/*
 * Converts the area to and from its text and applies strokes to the cells, which are stored row by
 * row. BeginStroke saves the cells as they were, ContinueStroke works from that state, and
 * EndStroke drops it.
 */
#include "controls/motion_area/motion_area.h"

#include <QRect>
#include <utility>

int32_t CMotionArea::Read(std::u32string_view text) {
    // 1584 cells with separators between them take 3167 characters. Cell (3, 2) has index 2 * 44 +
    // 3 = 91 and stands at character 182.
    if (text.size() < 2 * m_cells.size() - 1) return AREA_ERROR_TOO_SHORT;
    // An open rectangle would otherwise bring back the cells from before this reading.
    m_stroke.reset();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const char32_t cell = text[2 * i];
        if (cell != '0' && cell != '1') return AREA_ERROR_BAD_CELL;
        m_cells[i] = cell == '1';
    }
    return 0;
}

std::string CMotionArea::Text() const {
    std::string text(2 * m_cells.size() - 1, ',');
    for (size_t i = 0; i < m_cells.size(); ++i) text[2 * i] = m_cells[i] ? '1' : '0';
    return text;
}

void CMotionArea::BeginStroke(Tool tool, QPoint cell) {
    m_stroke = {tool, cell, m_cells};
    ContinueStroke(cell);
}

void CMotionArea::ContinueStroke(QPoint cell) {
    if (!m_stroke) return;
    if (m_stroke->tool != Tool::Rectangle) {
        m_cells[Index(cell)] = m_stroke->tool == Tool::Pencil;
        return;
    }
    // Starting again from the saved cells lets the rectangle follow the pointer both ways; span()
    // accepts the two corners in any order.
    m_cells = m_stroke->before;
    const QRect span = QRect::span(m_stroke->anchor, cell);
    for (int row = span.top(); row <= span.bottom(); ++row) {
        for (int column = span.left(); column <= span.right(); ++column) m_cells.set(Index({column, row}));
    }
}

bool CMotionArea::EndStroke() {
    return std::exchange(m_stroke, {}).has_value();
}
