#include "plugins/decoders/gorsk/colour.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

// In units of 1/8192.
constexpr int16_t LUMA = 9576, U_TO_BLUE = 16591, U_TO_GREEN = -3218, V_TO_GREEN = -6686, V_TO_RED = 13123;

/// The bytes B, G, R and 255 of a pixel, written as one word so that the loop vectorises. It may lie anywhere.
using Pixel [[gnu::aligned(1), gnu::may_alias]] = uint32_t;
constexpr uint32_t OPAQUE = 0xFF000000;
static_assert(std::endian::native == std::endian::little);

/// Pixels converted at a time, so that their chroma terms stay in the cache.
constexpr int RUN = 512;

int16_t Times(int16_t value, int16_t factor) {
    return static_cast<int16_t>(static_cast<int16_t>(value * 8) * factor >> 16);
}

uint32_t Saturated(int16_t value) {
    return static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(value, 0), 255));
}

/// What the chroma adds to each pixel of a run; it serves two rows.
struct CChromaTerms {
    int16_t blue[RUN], green[RUN], red[RUN];

    void Compute(const uint8_t* __restrict u, const uint8_t* __restrict v, int pixels) {
        for (int i = 0; i < (pixels + 1) / 2; ++i) {
            const auto cb = static_cast<int16_t>(u[i] - 128), cr = static_cast<int16_t>(v[i] - 128);
            blue[2 * i] = blue[2 * i + 1] = Times(cb, U_TO_BLUE);
            green[2 * i] = green[2 * i + 1] = Times(cb, U_TO_GREEN) + Times(cr, V_TO_GREEN);
            red[2 * i] = red[2 * i + 1] = Times(cr, V_TO_RED);
        }
    }

    void AddLuma(const uint8_t* __restrict luma, uint8_t* __restrict out, int pixels) const {
        auto* const words = reinterpret_cast<Pixel*>(out);
        for (int i = 0; i < pixels; ++i) {
            const int16_t y = Times(std::max<uint8_t>(luma[i], 16) - 16, LUMA);
            words[i] = Saturated(y + blue[i]) | Saturated(y + green[i]) << 8 | Saturated(y + red[i]) << 16 | OPAQUE;
        }
    }
};

}  // namespace

void ConvertGorskColours(const CYuvView& picture, uint8_t* pixels, int stride) {
    const auto at = [&](int plane, ptrdiff_t x, ptrdiff_t y) {
        return picture.planes[plane] + y * picture.strides[plane] + x;
    };
    CChromaTerms terms;
    for (int top = 0; top < picture.height; top += 2) {
        for (int x = 0; x < picture.width; x += RUN) {
            const int count = std::min(RUN, picture.width - x);
            terms.Compute(at(1, x / 2, top / 2), at(2, x / 2, top / 2), count);
            for (ptrdiff_t y = top; y < std::min(top + 2, picture.height); ++y) {
                terms.AddLuma(at(0, x, y), pixels + y * stride + 4 * x, count);
            }
        }
    }
}
