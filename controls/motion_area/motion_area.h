#pragma once

#include <QPoint>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int32_t AREA_ERROR_TOO_SHORT = 402;
constexpr int32_t AREA_ERROR_BAD_CELL = 403;

/// The cells of a camera's picture in which motion is detected, and the strokes that change them.
/// A point is a cell: its column and row.
class CMotionArea {
public:
    static constexpr int COLUMNS = 44;
    static constexpr int ROWS = 36;

    enum class Tool { Pencil, Eraser, Rectangle };

    /// Takes the cells of an area text: '0' or '1' at every second character. A text that is too short changes
    /// nothing; a bad cell stops the reading, with the cells before it taken.
    int32_t Read(std::u32string_view text);
    std::string Text() const;
    int Count() const { return static_cast<int>(m_cells.count()); }
    bool Has(QPoint cell) const { return m_cells[Index(cell)]; }

    void Fill() { m_cells.set(); }
    void Clear() { m_cells.reset(); }
    void Invert() { m_cells.flip(); }

    void BeginStroke(Tool tool, QPoint cell);
    /// Does nothing outside a stroke.
    void ContinueStroke(QPoint cell);
    /// Answers whether there was one.
    bool EndStroke();

private:
    using Cells = std::bitset<COLUMNS * ROWS>;
    struct CStroke {
        Tool tool;
        QPoint anchor;
        Cells before;  ///< A rectangle that shrinks again uncovers these.
    };

    static size_t Index(QPoint cell) { return cell.y() * COLUMNS + cell.x(); }

    Cells m_cells;
    std::optional<CStroke> m_stroke;
};
