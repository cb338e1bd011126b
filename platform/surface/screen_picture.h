#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/surface/picture.h"

struct CPixelSize {
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const CPixelSize&) const = default;
};

/// A picture as a window shows it: 0xFFRRGGBB pixels, top row first, without padding.
struct [[gnu::visibility("default")]] CScreenPicture {
    CPixelSize size;
    std::vector<uint32_t> pixels;

    /// What Render() makes for a pane of `pane`: a picture that is larger than the pane in either direction is
    /// scaled down to the pane's size, and any other is kept at its own, to be stretched on its way to the screen.
    static CPixelSize SizeFor(const CYuvView& picture, CPixelSize pane);

    /// Converts the picture, scaled smoothly to SizeFor(). Neither may be empty.
    void Render(const CPicture& picture, CPixelSize pane);

    /// Writes this picture, stretched bilinearly to `pane` (which is at least its size), as rows `stride` pixels
    /// apart. Any thread may call it; each keeps a few rows for its next call.
    void Stretch(uint32_t * out, ptrdiff_t stride, CPixelSize pane) const;
};
