#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface/picture.h"

struct CFrameSize {
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const CFrameSize&) const = default;
};

/// A picture as a window shows it: 0xFFRRGGBB pixels, top row first, without padding.
struct CFrame {
    CFrameSize size;
    std::vector<uint32_t> pixels;

    /// Stretches the picture smoothly to `target`. Neither may be empty.
    void Render(const CPicture& picture, CFrameSize target);
};
