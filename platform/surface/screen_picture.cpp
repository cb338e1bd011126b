#include "platform/surface/screen_picture.h"

#include <immintrin.h>
#include <libyuv/convert_argb.h>
#include <libyuv/rotate.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr int ROW_ALIGNMENT = 32;

const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

/// Weights of two neighbours, in 1/64: vectors multiply pairs of bytes by pairs of signed bytes.
constexpr int WEIGHT_BITS = 6;
constexpr int WHOLE_WEIGHT = 1 << WEIGHT_BITS, HALF_WEIGHT = WHOLE_WEIGHT / 2;

int Blend(int first, int second, int weight) {
    return (first * (WHOLE_WEIGHT - weight) + second * weight + HALF_WEIGHT) >> WEIGHT_BITS;
}

/// Where a sample of a line stretched from `from` samples falls between two of the original ones, centre on centre.
struct CTap {
    int first = 0, second = 0;
    int16_t weight = 0;  ///< of the second
};

std::vector<CTap> Taps(int from, int to) {
    std::vector<CTap> taps(to);
    for (int i = 0; i < to; ++i) {
        const int64_t position = std::max<int64_t>(0, (2 * i + 1) * int64_t{from} * HALF_WEIGHT / to - HALF_WEIGHT);
        const int first = static_cast<int>(position >> WEIGHT_BITS);
        taps[i] = {first, std::min(first + 1, from - 1), static_cast<int16_t>(position & (WHOLE_WEIGHT - 1))};
    }
    return taps;
}

/// Sixteen samples of a row of a plane shrunk by less than half, made with one vector: each half of it gathers the
/// neighbours of eight from sixteen samples of the original row.
constexpr int SAMPLES = 16, HALF_SAMPLES = SAMPLES / 2;

struct CSampleGroup {
    int base[2] = {};  ///< the first original sample of each half
    int start = 0;     ///< the first sample made
    uint8_t pairs[SAMPLES * 2] = {};
    int8_t weights[SAMPLES * 2] = {};
};

std::vector<CSampleGroup> SampleGroups(std::span<const CTap> taps, int from) {
    const int count = static_cast<int>(taps.size());
    std::vector<CSampleGroup> groups;
    for (int start = 0; start < count; start += SAMPLES) {
        CSampleGroup& group = groups.emplace_back();
        // The last group overlaps the one before, to end with the row.
        group.start = std::min(start, count - SAMPLES);
        for (int i = 0; i < SAMPLES; ++i) {
            const int half = i / HALF_SAMPLES;
            const CTap& tap = taps[group.start + i];
            if (i % HALF_SAMPLES == 0) group.base[half] = std::min(tap.first, from - SAMPLES);
            group.pairs[2 * i] = static_cast<uint8_t>(tap.first - group.base[half]);
            group.pairs[2 * i + 1] = static_cast<uint8_t>(tap.second - group.base[half]);
            group.weights[2 * i] = static_cast<int8_t>(WHOLE_WEIGHT - tap.weight);
            group.weights[2 * i + 1] = static_cast<int8_t>(tap.weight);
        }
    }
    return groups;
}

/// Whether SampleGroups() serves shrinking a row of `from` samples to `to`: each half of a group then reaches no
/// further than sixteen samples.
bool HasSampleGroups(int from, int to) {
    return HAS_AVX2 && to >= SAMPLES && to <= from && from < 2 * to;
}

/// Blend() of sixteen pairs of bytes, each with its pair of weights, as 16-bit words.
[[gnu::target("avx2")]] __m256i BlendPairs(__m256i pairs, __m256i weights) {
    const __m256i sums = _mm256_maddubs_epi16(pairs, weights);
    return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(HALF_WEIGHT)), WEIGHT_BITS);
}

[[gnu::target("avx2")]] void ResampleRowAvx2(const uint8_t* in, uint8_t* out, std::span<const CSampleGroup> groups) {
    const auto half = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    for (const CSampleGroup& group : groups) {
        const __m256i samples =
            _mm256_inserti128_si256(_mm256_castsi128_si256(half(in + group.base[0])), half(in + group.base[1]), 1);
        const __m256i pairs =
            _mm256_shuffle_epi8(samples, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.pairs)));
        const __m256i rounded = BlendPairs(pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weights)));
        // Packing works within each half, so the two runs of eight bytes are brought together after it.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(rounded, rounded), 0b1000);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + group.start), _mm256_castsi256_si128(packed));
    }
}

/// Scales planes through buffers that it keeps from picture to picture.
class CPlaneScaler {
public:
    struct CPlane {
        const uint8_t* data;
        int stride;
        CPixelSize size;
    };

    /// The result is valid until the next call.
    CPlane Scale(CPlane plane, CPixelSize target) {
        // Bilinear filtering skips pixels, and so shimmers, beyond a factor of two. Averaging 2 x 2 blocks first
        // is as smooth as a general box filter and several times faster, being wholly vectorised.
        while (plane.size.width >= 2 * target.width && plane.size.height >= 2 * target.height) {
            plane.size = {plane.size.width & ~1, plane.size.height & ~1};
            plane = Step(plane, {plane.size.width / 2, plane.size.height / 2}, libyuv::kFilterBox);
        }
        plane = ScaleHeight(plane, target.height);
        if (plane.size == target) return plane;
        if (HasSampleGroups(plane.size.width, target.width)) return ScaleWidth(plane, target.width);
        // Otherwise blending rows is vectorised and blending columns hardly, so it pays to turn the plane on its
        // side.
        return Transpose(ScaleHeight(Transpose(plane), target.width));
    }

private:
    CPlane ScaleHeight(const CPlane& plane, int height) {
        return plane.size.height == height ? plane : Step(plane, {plane.size.width, height}, libyuv::kFilterBilinear);
    }

    CPlane ScaleWidth(const CPlane& plane, int width) {
        if (plane.size.width != m_groupsFrom || width != m_groupsTo) {
            m_groups = SampleGroups(Taps(plane.size.width, width), plane.size.width);
            m_groupsFrom = plane.size.width;
            m_groupsTo = width;
        }
        const CPixelSize target{width, plane.size.height};
        const auto [out, stride] = NextBuffer(target);
        for (int y = 0; y < target.height; ++y) {
            ResampleRowAvx2(plane.data + ptrdiff_t{y} * plane.stride, out + ptrdiff_t{y} * stride, m_groups);
        }
        return {out, stride, target};
    }

    CPlane Step(const CPlane& plane, CPixelSize target, libyuv::FilterMode filter) {
        const auto [out, stride] = NextBuffer(target);
        libyuv::ScalePlane(plane.data, plane.stride, plane.size.width, plane.size.height, out, stride, target.width,
                           target.height, filter);
        return {out, stride, target};
    }

    CPlane Transpose(const CPlane& plane) {
        const CPixelSize target{plane.size.height, plane.size.width};
        const auto [out, stride] = NextBuffer(target);
        libyuv::TransposePlane(plane.data, plane.stride, out, stride, plane.size.width, plane.size.height);
        return {out, stride, target};
    }

    /// Room for a plane, and its stride; the plane before it stays intact.
    std::pair<uint8_t*, int> NextBuffer(CPixelSize size) {
        m_buffers[0].swap(m_buffers[1]);
        // A spare row and column: the filters read their last pixel's neighbour, with a weight of zero.
        const int stride = (size.width + ROW_ALIGNMENT) / ROW_ALIGNMENT * ROW_ALIGNMENT;
        const size_t bytes = static_cast<size_t>(stride) * (size.height + 1);
        if (m_buffers[0].size() < bytes) m_buffers[0].resize(bytes);
        return {m_buffers[0].data(), stride};
    }

    std::array<std::vector<uint8_t>, 2> m_buffers;
    std::vector<CSampleGroup> m_groups;  ///< for rows of m_groupsFrom samples made m_groupsTo
    int m_groupsFrom = 0, m_groupsTo = 0;
};

CPixelSize PlaneSize(CPixelSize picture, size_t plane) {
    return plane == 0 ? picture : CPixelSize{(picture.width + 1) / 2, (picture.height + 1) / 2};
}

/// Eight pixels of a row, blended from eight neighbouring pixels of the original row with one vector each.
constexpr int LANES = 8;

struct CLaneGroup {
    int base = 0;   ///< the first of the original pixels
    int start = 0;  ///< the first pixel made; the lanes from `count` on are made again by the next group
    int count = 0;
    int32_t first[LANES]{}, second[LANES]{};  ///< counted from base
    int8_t weights[2][8 * LANES / 2]{};       ///< for each channel, as BlendBytes() pairs them
};

std::vector<CLaneGroup> LaneGroups(std::span<const CTap> taps, int from) {
    std::vector<CLaneGroup> groups;
    for (int start = 0; start < std::ssize(taps);) {
        CLaneGroup& group = groups.emplace_back();
        group.base = std::min(taps[start].first, from - LANES);
        group.start = start;
        while (group.count < LANES && start + group.count < std::ssize(taps) &&
               taps[start + group.count].second - group.base < LANES) {
            ++group.count;
        }
        for (int lane = 0; lane < LANES; ++lane) {
            const CTap& tap = taps[start + std::min(lane, group.count - 1)];
            group.first[lane] = tap.first - group.base;
            group.second[lane] = tap.second - group.base;
            // Interleaving two vectors of pixels takes pixels 0, 1, 4, 5 into one result and 2, 3, 6, 7 into the other.
            const int half = lane / 2 % 2, slot = lane / 4 * 2 + lane % 2;
            for (int channel = 0; channel < 4; ++channel) {
                group.weights[half][8 * slot + 2 * channel] = static_cast<int8_t>(WHOLE_WEIGHT - tap.weight);
                group.weights[half][8 * slot + 2 * channel + 1] = static_cast<int8_t>(tap.weight);
            }
        }
        start += group.count;
    }
    return groups;
}

/// Blend() of 32 bytes with their neighbours, weighted as LaneGroups() lays the weights out.
[[gnu::target("avx2")]] __m256i BlendBytes(__m256i first, __m256i second, __m256i weightsLow, __m256i weightsHigh) {
    return _mm256_packus_epi16(BlendPairs(_mm256_unpacklo_epi8(first, second), weightsLow),
                               BlendPairs(_mm256_unpackhi_epi8(first, second), weightsHigh));
}

[[gnu::target("avx2")]] __m256i Load(const void* from) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}

[[gnu::target("avx2")]] void StretchRowAvx2(const uint32_t* in, uint32_t* out, std::span<const CLaneGroup> groups) {
    for (const CLaneGroup& group : groups) {
        const __m256i pixels = Load(in + group.base);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + group.start),
                            BlendBytes(_mm256_permutevar8x32_epi32(pixels, Load(group.first)),
                                       _mm256_permutevar8x32_epi32(pixels, Load(group.second)), Load(group.weights[0]),
                                       Load(group.weights[1])));
    }
}

/// `bytes` is at least a vector.
[[gnu::target("avx2")]] void BlendRowsAvx2(const uint8_t* first, const uint8_t* second, uint8_t* out, int bytes,
                                           int16_t weight) {
    constexpr int VECTOR = sizeof(__m256i);
    // Each pair of bytes is one from each row.
    const __m256i weights = _mm256_set1_epi16(static_cast<int16_t>(weight << 8 | (WHOLE_WEIGHT - weight)));
    for (int i = 0; i < bytes; i += VECTOR) {
        i = std::min(i, bytes - VECTOR);  // the last vector overlaps the one before
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            BlendBytes(Load(first + i), Load(second + i), weights, weights));
    }
}

/// Stretches pictures bilinearly: each row of the picture is stretched across once, and each row made blends two of
/// those. Only rows are kept from call to call.
class CStretcher {
public:
    void Stretch(const CScreenPicture& picture, uint32_t* out, ptrdiff_t stride, CPixelSize to) {
        Prepare(picture.size, to);
        for (int y = 0; y < to.height; ++y) {
            const CTap& tap = m_rows[y];
            const uint32_t* first = Row(picture, tap.first, -1);
            const uint32_t* second = tap.weight == 0 ? first : Row(picture, tap.second, tap.first);
            BlendRows(first, second, out + y * stride, to.width, tap.weight);
        }
    }

private:
    struct CRow {
        int number = -1;  ///< of the picture's row that it holds stretched
        std::vector<uint32_t> pixels;
    };

    void Prepare(CPixelSize from, CPixelSize to) {
        if (from.width != m_from.width || to.width != m_to.width) {
            m_columns = Taps(from.width, to.width);
            m_groups = from.width >= LANES && HAS_AVX2 ? LaneGroups(m_columns, from.width) : std::vector<CLaneGroup>{};
            // Room for the lanes that the last group makes beyond the row.
            for (CRow& row : m_stretched) row.pixels.resize(to.width + LANES);
        }
        if (from.height != m_from.height || to.height != m_to.height) m_rows = Taps(from.height, to.height);
        m_from = from;
        m_to = to;
        for (CRow& row : m_stretched) row.number = -1;
    }

    /// The picture's row `number`, stretched; the row `keep` stays where it is.
    const uint32_t* Row(const CScreenPicture& picture, int number, int keep) {
        for (const CRow& row : m_stretched) {
            if (row.number == number) return row.pixels.data();
        }
        CRow& row = m_stretched[0].number == keep ? m_stretched[1] : m_stretched[0];
        const uint32_t* in = &picture.pixels[static_cast<size_t>(number) * picture.size.width];
        if (m_groups.empty()) {
            for (size_t x = 0; x < m_columns.size(); ++x) {
                row.pixels[x] = BlendPixels(in[m_columns[x].first], in[m_columns[x].second], m_columns[x].weight);
            }
        } else {
            StretchRowAvx2(in, row.pixels.data(), m_groups);
        }
        row.number = number;
        return row.pixels.data();
    }

    static void BlendRows(const uint32_t* first, const uint32_t* second, uint32_t* out, int width, int16_t weight) {
        if (weight == 0) {
            std::memcpy(out, first, width * sizeof(uint32_t));
        } else if (HAS_AVX2 && width >= LANES) {
            BlendRowsAvx2(reinterpret_cast<const uint8_t*>(first), reinterpret_cast<const uint8_t*>(second),
                          reinterpret_cast<uint8_t*>(out), width * sizeof(uint32_t), weight);
        } else {
            for (int x = 0; x < width; ++x) out[x] = BlendPixels(first[x], second[x], weight);
        }
    }

    static uint32_t BlendPixels(uint32_t first, uint32_t second, int weight) {
        uint32_t blended = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            blended |= static_cast<uint32_t>(Blend(first >> shift & 0xFF, second >> shift & 0xFF, weight)) << shift;
        }
        return blended;
    }

    CPixelSize m_from, m_to;
    std::vector<CTap> m_columns, m_rows;
    std::vector<CLaneGroup> m_groups;
    std::array<CRow, 2> m_stretched;
};

}  // namespace

void ConvertBt601(const CYuvView& picture, uint8_t* pixels, int stride) {
    libyuv::I420ToARGB(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1], picture.planes[2],
                       picture.strides[2], pixels, stride, picture.width, picture.height);
}

CPixelSize CScreenPicture::SizeFor(const CYuvView& picture, CPixelSize pane) {
    const bool isSmaller = picture.width <= pane.width && picture.height <= pane.height;
    return isSmaller ? CPixelSize{picture.width, picture.height} : pane;
}

void CScreenPicture::Render(const CPicture& picture, CPixelSize pane) {
    const CYuvView& source = picture.view;
    const CPixelSize target = SizeFor(source, pane);
    if (size != target) pixels = std::vector<uint32_t>(static_cast<size_t>(target.width) * target.height);
    size = target;
    if (target == CPixelSize{source.width, source.height}) {
        picture.convert(source, reinterpret_cast<uint8_t*>(pixels.data()), target.width * sizeof(uint32_t));
        return;
    }

    // Scaling down comes first, as YUV has 1.5 bytes a pixel, not 4.
    thread_local std::array<CPlaneScaler, 3> scalers;
    CYuvView scaled{target.width, target.height};
    for (size_t i = 0; i < scalers.size(); ++i) {
        const auto plane = scalers[i].Scale(
            {source.planes[i], source.strides[i], PlaneSize({source.width, source.height}, i)}, PlaneSize(target, i));
        scaled.planes[i] = plane.data;
        scaled.strides[i] = plane.stride;
    }
    picture.convert(scaled, reinterpret_cast<uint8_t*>(pixels.data()), target.width * sizeof(uint32_t));
}

void CScreenPicture::Stretch(uint32_t* out, ptrdiff_t stride, CPixelSize pane) const {
    thread_local CStretcher stretcher;
    stretcher.Stretch(*this, out, stride, pane);
}
