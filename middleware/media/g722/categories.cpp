#include "middleware/media/g722/categories.h"

#include <algorithm>
#include <climits>

namespace {

/// The search for the offset covers -32 to 31, counted from this level.
constexpr int LEVEL_ORIGIN = 7;

int ExpectedBits(const PerRegion& categories) {
    int bits = 0;
    for (const int category : categories) bits += CATEGORIES[category].expectedBits;
    return bits;
}

PerRegion CategoriesAt(const PerRegion& levels, int offset) {
    PerRegion categories;
    std::ranges::transform(levels, categories.begin(),
                           [&](int level) { return std::clamp((offset - level) >> 1, 0, NOISE_CATEGORY); });
    return categories;
}

}  // namespace

std::array<PerRegion, CATEGORISATION_COUNT> Categorise(const PerRegion& levels, int availableBits) {
    // At higher rates the categories take more bits than expected. The decoder that the tests can run was made for
    // 16 kbit/s, where this never applies, and does not do it: frames at 24 and 32 kbit/s are not checked against it.
    if (availableBits > MLT_SIZE) availableBits = MLT_SIZE + (availableBits - MLT_SIZE) * 5 / 8;

    int offset = LEVEL_ORIGIN - 32;
    for (int step = 32; step > 0; step /= 2) {
        if (ExpectedBits(CategoriesAt(levels, offset + step)) >= availableBits - 32) offset += step;
    }

    // From that first guess the list grows at both ends, one region by one category at a time, so that the
    // available bits stay in its middle.
    std::array<PerRegion, CATEGORISATION_COUNT> choices{CategoriesAt(levels, offset)};
    for (int count = 1; count < CATEGORISATION_COUNT; ++count) {
        const bool finer = ExpectedBits(choices[0]) + ExpectedBits(choices[count - 1]) <= 2 * availableBits;
        PerRegion next = choices[finer ? 0 : count - 1];
        int chosen = -1, best = finer ? INT_MAX : INT_MIN;
        for (int region = 0; region < REGION_COUNT; ++region) {
            const int excess = offset - levels[region] - 2 * next[region];
            if (finer ? next[region] > 0 && excess < best : next[region] < NOISE_CATEGORY && excess >= best) {
                chosen = region;
                best = excess;
            }
        }
        if (chosen >= 0) next[chosen] += finer ? -1 : 1;
        if (finer) std::shift_right(choices.begin(), choices.end(), 1);
        choices[finer ? 0 : count] = next;
    }
    return choices;
}
