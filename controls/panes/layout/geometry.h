#pragma once

#include <optional>
#include <vector>

/// Stands for no pane or cell; pane numbers as the page sees them are indices plus one.
constexpr int NO_PANE = -1;
constexpr int STRIP_HEIGHT = 18;
constexpr int DEFAULT_LINE_WIDTH = 4;

struct CPoint {
    int x = 0;
    int y = 0;
};

/// The right and bottom edges lie outside.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    CPoint Centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool Contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    CRect Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    /// Rectangles that only touch do not overlap.
    bool Overlaps(const CRect& other) const;
    /// The bounding box of both.
    CRect United(const CRect& other) const;
    bool operator==(const CRect&) const = default;
};

/// The side x side cells of `area`, row by row, with `gap` between and around them; spare pixels stay at the right
/// and bottom. Nothing if the gap is negative or the cells would have no width.
std::optional<std::vector<CRect>> DivideRect(const CRect& area, int gap, int side);

enum class EVideoScale { RATIO_4_3 = 1, RATIO_16_9 = 2, FILL = 3 };

/// The largest rectangle of that proportion, centred in `area`.
CRect FitVideo(CRect area, EVideoScale scale);

/// Where a background picture of this size goes: centred, and shrunk in proportion unless it is smaller.
CRect FitBackground(const CRect& area, int width, int height);

/// The nominal character width, 2 to 5, of a pane's strip font.
int StripFontWidth(const CRect& pane);

/// The places in a pane's information strip. What a window does not have is empty.
struct CStripGeometry {
    CRect whole;
    CRect label;
    CRect fields[2];
    CRect pictures[3];  ///< from the right
    CRect hotSpot;
};

/// `fieldWidth` is that of the first text field.
CStripGeometry ClassicStrip(const CRect& pane, int fieldWidth);
CStripGeometry GridStrip(const CRect& pane, int fieldWidth);

/// 1 is right, 2 down-right, and so on clockwise to 8, up-right. Nothing at the centre itself.
std::optional<int> PtzDirection(CPoint centre, CPoint point);
