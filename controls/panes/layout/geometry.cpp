#include "controls/panes/layout/geometry.h"

#include <algorithm>
#include <cstdint>

namespace {

CRect Centred(const CRect& area, int width, int height) {
    const int left = area.left + (area.Width() - width) / 2;
    const int top = area.top + (area.Height() - height) / 2;
    return {left, top, left + width, top + height};
}

CRect StripPart(const CRect& pane, int left, int right) {
    return {left, pane.bottom - STRIP_HEIGHT, right, pane.bottom};
}

CRect StripSquare(const CRect& pane, int right) {
    return StripPart(pane, right - STRIP_HEIGHT, right);
}

}  // namespace

bool CRect::Overlaps(const CRect& other) const {
    return std::max(left, other.left) < std::min(right, other.right) &&
           std::max(top, other.top) < std::min(bottom, other.bottom);
}

CRect CRect::United(const CRect& other) const {
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

std::optional<std::vector<CRect>> DivideRect(const CRect& area, int gap, int side) {
    if (gap < 0 || gap > area.Width()) return {};
    const int width = (area.Width() - gap * (side + 1)) / side;
    const int height = (area.Height() - gap * (side + 1)) / side;
    if (width < 1) return {};

    std::vector<CRect> cells;
    for (int cell = 0; cell < side * side; ++cell) {
        const int left = area.left + gap + (gap + width) * (cell % side);
        const int top = area.top + gap + (gap + height) * (cell / side);
        cells.push_back({left, top, left + width, top + height});
    }
    return cells;
}

CRect FitVideo(CRect area, EVideoScale scale) {
    if (scale == EVideoScale::FILL || area.IsEmpty()) return area;
    const auto [across, down] = scale == EVideoScale::RATIO_16_9 ? std::pair(16, 9) : std::pair(4, 3);
    const int fullWidthHeight = area.Width() * down / across;
    return fullWidthHeight <= area.Height() ? Centred(area, area.Width(), fullWidthHeight)
                                            : Centred(area, area.Height() * across / down, area.Height());
}

CRect FitBackground(const CRect& area, int width, int height) {
    if (area.IsEmpty() || width <= 0 || height <= 0) return {};
    if (width < area.Width() && height < area.Height()) return Centred(area, width, height);
    const int64_t areaWidth = area.Width();
    const int64_t areaHeight = area.Height();
    // Proportions compared in hundredths, so that a picture a little wider than the pane still takes its height.
    if (int64_t{width} * 100 / height > areaWidth * 100 / areaHeight) {
        return Centred(area, area.Width(), areaWidth * height / width);
    }
    return Centred(area, areaHeight * width / height, area.Height());
}

int StripFontWidth(const CRect& pane) {
    const int squares = pane.Width() / STRIP_HEIGHT;
    return squares >= 26 ? 5 : std::clamp(squares / 3, 2, 4);
}

CStripGeometry ClassicStrip(const CRect& pane, int fieldWidth) {
    CStripGeometry strip{.whole = StripPart(pane, pane.left, pane.right)};
    strip.pictures[0] = StripSquare(pane, pane.right - 4);
    strip.pictures[1] = StripSquare(pane, strip.pictures[0].left - 4);
    strip.hotSpot = StripSquare(pane, strip.pictures[1].left - 2);
    strip.fields[0] = StripPart(pane, pane.left, pane.left + fieldWidth);
    const auto [left, right] = std::minmax({strip.fields[0].right + 2, strip.hotSpot.left - 2});
    strip.fields[1] = StripPart(pane, left, right);
    return strip;
}

CStripGeometry GridStrip(const CRect& pane, int fieldWidth) {
    CStripGeometry strip{.whole = StripPart(pane, pane.left, pane.right)};
    strip.label = StripSquare(pane, pane.left + STRIP_HEIGHT);
    for (int i = 0; i < 3; ++i) strip.pictures[i] = StripSquare(pane, pane.right - i * STRIP_HEIGHT);
    strip.fields[0] = StripPart(pane, strip.label.right + 1, strip.label.right + 1 + fieldWidth);
    strip.fields[1] = StripPart(pane, strip.fields[0].right + 1, strip.pictures[2].left);
    return strip;
}

std::optional<int> PtzDirection(CPoint centre, CPoint point) {
    enum { RIGHT = 1, DOWN_RIGHT, DOWN, DOWN_LEFT, LEFT, UP_LEFT, UP, UP_RIGHT };
    constexpr double SHALLOW = 0.414;  // tan 22.5 degrees
    constexpr double STEEP = 2.414;    // tan 67.5 degrees

    const int dx = point.x - centre.x;
    const int dy = point.y - centre.y;
    if (dx == 0 && dy == 0) return {};
    const double slope = dx == 0 ? STEEP : static_cast<double>(dy) / dx;
    if (slope <= -STEEP || slope >= STEEP) return dy < 0 ? UP : DOWN;
    if (slope < -SHALLOW) return dx > 0 ? UP_RIGHT : DOWN_LEFT;
    if (slope < SHALLOW) return dx > 0 ? RIGHT : LEFT;
    return dx > 0 ? DOWN_RIGHT : UP_LEFT;
}
