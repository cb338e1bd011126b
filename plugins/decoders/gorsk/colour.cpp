#include "plugins/decoders/gorsk/colour.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

// In units of 1/8192.
constexpr int16_t LUMA = 9576, U_TO_BLUE = 16591, U_TO_GREEN = -3218, V_TO_GREEN = -6686, V_TO_RED = 13123;
constexpr uint8_t BLACK_LEVEL = 16, NO_COLOUR = 128;
/// The fixed-point form keeps three more bits of each sample before a product drops the low 16 bits.
constexpr int SAMPLE_SHIFT = 3;

/// The bytes B, G, R and 255 of a pixel, written as one word. It may lie anywhere.
using Pixel [[gnu::aligned(1), gnu::may_alias]] = uint32_t;
constexpr uint32_t OPAQUE = 0xFF000000;
static_assert(std::endian::native == std::endian::little);

int16_t Times(int16_t value, int16_t factor) {
    return static_cast<int16_t>(static_cast<int16_t>(value << SAMPLE_SHIFT) * factor >> 16);
}

uint32_t Saturated(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

/// The arithmetic that a pixel is defined by; it serves the pixels at the right edge that fill no vector.
void ConvertPixels(const uint8_t* luma, const uint8_t* u, const uint8_t* v, uint8_t* out, int from, int to) {
    auto* const words = reinterpret_cast<Pixel*>(out);
    for (int x = from; x < to; ++x) {
        const auto cb = static_cast<int16_t>(u[x / 2] - NO_COLOUR), cr = static_cast<int16_t>(v[x / 2] - NO_COLOUR);
        const int y = Times(static_cast<int16_t>(std::max(luma[x], BLACK_LEVEL) - BLACK_LEVEL), LUMA);
        const int green = static_cast<int16_t>(Times(cb, U_TO_GREEN) + Times(cr, V_TO_GREEN));
        words[x] = Saturated(y + Times(cb, U_TO_BLUE)) | Saturated(y + green) << 8 |
                   Saturated(y + Times(cr, V_TO_RED)) << 16 | OPAQUE;
    }
}

/// Sixteen pixels a step, in the packed 16-bit arithmetic whose products keep their high halves; x86-64 always has
/// SSE2.
constexpr int STEP = 16;

struct CChromaTerms {
    __m128i blue[2], green[2], red[2];  ///< for pixels 0 to 7 and 8 to 15, each pair of pixels sharing its term

    CChromaTerms(const uint8_t* u, const uint8_t* v) {
        const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi16(NO_COLOUR);
        const auto widen = [&](const uint8_t* samples) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
            return _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(bytes, zero), offset), SAMPLE_SHIFT);
        };
        const __m128i cb = widen(u), cr = widen(v);
        Spread(_mm_mulhi_epi16(cb, _mm_set1_epi16(U_TO_BLUE)), blue);
        Spread(_mm_add_epi16(_mm_mulhi_epi16(cb, _mm_set1_epi16(U_TO_GREEN)),
                             _mm_mulhi_epi16(cr, _mm_set1_epi16(V_TO_GREEN))),
               green);
        Spread(_mm_mulhi_epi16(cr, _mm_set1_epi16(V_TO_RED)), red);
    }

    void AddLuma(const uint8_t* luma, uint8_t* out) const {
        const __m128i zero = _mm_setzero_si128(), factor = _mm_set1_epi16(LUMA);
        const __m128i samples = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma)),
                                              _mm_set1_epi8(static_cast<char>(BLACK_LEVEL)));
        const __m128i y[2] = {_mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(samples, zero), SAMPLE_SHIFT), factor),
                              _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(samples, zero), SAMPLE_SHIFT), factor)};
        const auto channel = [&](const __m128i(&term)[2]) {
            return _mm_packus_epi16(_mm_adds_epi16(y[0], term[0]), _mm_adds_epi16(y[1], term[1]));
        };
        const __m128i b = channel(blue), g = channel(green), r = channel(red), a = _mm_set1_epi8(-1);
        const __m128i bg[2] = {_mm_unpacklo_epi8(b, g), _mm_unpackhi_epi8(b, g)};
        const __m128i ra[2] = {_mm_unpacklo_epi8(r, a), _mm_unpackhi_epi8(r, a)};
        auto* const pixels = reinterpret_cast<__m128i*>(out);
        for (int half = 0; half < 2; ++half) {
            _mm_storeu_si128(pixels + 2 * half, _mm_unpacklo_epi16(bg[half], ra[half]));
            _mm_storeu_si128(pixels + 2 * half + 1, _mm_unpackhi_epi16(bg[half], ra[half]));
        }
    }

private:
    static void Spread(__m128i terms, __m128i (&pixels)[2]) {
        pixels[0] = _mm_unpacklo_epi16(terms, terms);
        pixels[1] = _mm_unpackhi_epi16(terms, terms);
    }
};

}  // namespace

void ConvertGorskColours(const CYuvView& picture, uint8_t* pixels, int stride) {
    const auto row = [&](int plane, ptrdiff_t y) { return picture.planes[plane] + y * picture.strides[plane]; };
    // The last step may overlap the one before it: all it needs is to start where a chroma sample does. Only a
    // picture narrower than a step, and the last pixel of a row of odd width, are left for single pixels.
    const int lastStep = (picture.width - STEP) & ~1, vectorEnd = lastStep < 0 ? 0 : lastStep + STEP;
    for (int top = 0; top < picture.height; top += 2) {
        const int bottom = std::min(top + 2, picture.height);
        const uint8_t *u = row(1, top / 2), *v = row(2, top / 2);
        const auto step = [&](int x) {
            const CChromaTerms terms(u + x / 2, v + x / 2);
            for (int y = top; y < bottom; ++y) terms.AddLuma(row(0, y) + x, pixels + y * ptrdiff_t{stride} + 4 * x);
        };
        for (int x = 0; x < lastStep; x += STEP) step(x);
        if (lastStep >= 0) step(lastStep);
        for (int y = top; y < bottom; ++y) {
            ConvertPixels(row(0, y), u, v, pixels + y * ptrdiff_t{stride}, vectorEnd, picture.width);
        }
    }
}
