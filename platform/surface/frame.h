#pragma once

#include <cstddef>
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
struct [[gnu::visibility("default")]] CFrame {
    CFrameSize size;
    std::vector<uint32_t> pixels;

    /// What Render() makes for a pane of `pane`: a picture that is larger than the pane in either direction is
    /// scaled down to the pane's size, and any other is kept at its own, to be stretched on its way to the screen.
    static CFrameSize SizeFor(const CYuvView& picture, CFrameSize pane);

    /// Converts the picture, scaled smoothly to SizeFor(). Neither may be empty.
    void Render(const CPicture& picture, CFrameSize pane);

    /// Writes this frame, stretched bilinearly to `pane` (which is at least its size), as rows `stride` pixels
    /// apart. Any thread may call it; each keeps a few rows for its next call.
    void Stretch(uint32_t * out, ptrdiff_t stride, CFrameSize pane) const;
};
