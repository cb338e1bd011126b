#pragma once

#include "simulator/probes.h"

namespace sim {

/// Planar YUV 4:2:0 without padding.
struct Picture {
    Picture(int pictureWidth, int pictureHeight)
        : width(pictureWidth), height(pictureHeight), bytes(static_cast<size_t>(width) * height * 3 / 2) {}

    uint8_t* Plane(int index) { return bytes.data() + (index ? width * height * (3 + index) / 4 : 0); }
    int Stride(int index) const { return index ? width / 2 : width; }

    int width, height;
    Bytes bytes;
};

/// Draws a camera's street at one moment, below its number and above its mark.
void DrawScene(Picture& picture, int camera, int moment, const Pose& pose);

// The mark: a white and a black guard cell, then bits from the lowest, the last of them a check.
inline constexpr int MARK_CELLS = 26;
inline constexpr int MARK_HEIGHT_DIVISOR = 18;

/// One bit per cell; a set one is white.
uint32_t MarkCells(const Mark& mark);
/// Nothing unless guards and check are right.
std::optional<Mark> MarkFromCells(uint32_t cells);

}  // namespace sim
