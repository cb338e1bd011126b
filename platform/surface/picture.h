#pragma once

#include <array>
#include <cstdint>
#include <memory>

/// A view of a planar YUV 4:2:0 picture. The chroma planes measure (width + 1) / 2 by (height + 1) / 2.
struct CYuvView {
    int width = 0;
    int height = 0;
    std::array<const uint8_t*, 3> planes{};  ///< Y, U, V
    std::array<int, 3> strides{};            ///< in bytes
};

/// Writes every pixel of `picture`, whose sides may be odd, as the bytes B, G, R, 255; rows are `stride` bytes apart.
/// Called on any thread.
using YuvConverter = void (*)(const CYuvView& picture, uint8_t* pixels, int stride);

/// The usual converter: ITU-R BT.601, studio range.
[[gnu::visibility("default")]] void ConvertBt601(const CYuvView& picture, uint8_t* pixels, int stride);

/// A decoded picture. Copies share the planes, which nobody may change while `owner` is held.
struct CPicture {
    CYuvView view;
    std::shared_ptr<const void> owner;  ///< keeps the planes alive; released on any thread
    YuvConverter convert = ConvertBt601;
};
