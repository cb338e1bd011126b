#include "middleware/media/g722/transform.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int TABLE_BITS = 20;
/// Every angle of the window and of the transform is a whole multiple of one turn divided by this.
constexpr int TURN = 8 * MLT_SIZE;

struct CTables {
    std::array<int32_t, TURN> cosine;
    std::array<int32_t, MLT_SIZE> risingWindow;  ///< with the transform's normalisation

    CTables() {
        const auto angle = [](int steps) { return 2 * std::numbers::pi * steps / TURN; };
        for (int i = 0; i < TURN; ++i) cosine[i] = std::lround(std::cos(angle(i)) * (1 << TABLE_BITS));
        for (int n = 0; n < MLT_SIZE; ++n) {
            risingWindow[n] = std::lround(std::sqrt(2.0 / MLT_SIZE) * std::sin(angle(2 * n + 1)) * (1 << TABLE_BITS));
        }
    }
};

}  // namespace

Spectrum Transform(std::span<const int16_t, MLT_SIZE> previous, std::span<const int16_t, MLT_SIZE> current) {
    static const CTables tables;
    constexpr int HALF = MLT_SIZE / 2, LAST = MLT_SIZE - 1;

    // Windowing and folding the two frames into one leaves a discrete cosine transform of type IV.
    const auto window = [&](int n) -> int64_t { return tables.risingWindow[n]; };
    std::array<int64_t, MLT_SIZE> folded;
    for (int n = 0; n < HALF; ++n) {
        folded[n] = window(HALF - 1 - n) * previous[HALF - 1 - n] + window(HALF + n) * previous[HALF + n];
        folded[HALF + n] = window(LAST - n) * current[n] - window(n) * current[LAST - n];
    }

    Spectrum spectrum;
    for (int m = 0; m < REGION_COUNT * REGION_SIZE; ++m) {
        int64_t sum = 0;
        for (int n = 0; n < MLT_SIZE; ++n) sum += folded[n] * tables.cosine[(2 * n + 1) * (2 * m + 1) % TURN];
        spectrum[m / REGION_SIZE][m % REGION_SIZE] = sum / (int64_t{1} << (2 * TABLE_BITS - MLT_FRACTION_BITS));
    }
    return spectrum;
}
