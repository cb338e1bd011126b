#include "middleware/media/g722/frame_coder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "middleware/media/g722/code_tables.h"

namespace {

constexpr int FIRST_LEVEL_BITS = 5, CHOICE_BITS = 4;
constexpr int MIN_FIRST_LEVEL = 1, MIN_LEVEL = -8, MAX_LEVEL = 31;
constexpr int MAX_DIMENSION = 5;
/// By then every bin is zero.
constexpr int MAX_THRIFT_PERCENT = 1600;
constexpr int64_t ONE = 1 << 15, ROOT_HALF = 23170;

/// Writes from the highest bit of each word. What does not fit is only counted.
class CBitWriter {
public:
    CBitWriter() = default;
    explicit CBitWriter(std::span<uint16_t> words) : m_words(words) { std::ranges::fill(words, 0xFFFF); }

    void Put(uint32_t value, int bits) {
        for (; bits-- > 0; ++m_count) {
            if (m_count / 16 < std::ssize(m_words) && !(value >> bits & 1))
                m_words[m_count / 16] ^= 0x8000 >> m_count % 16;
        }
    }
    void PutCode(uint32_t entry) { Put(entry, std::bit_width(entry) - 1); }
    int Count() const { return m_count; }

private:
    std::span<uint16_t> m_words;
    int m_count = 0;
};

/// The level whose power, 2^(level + 2), is nearest to the region's on a logarithmic scale.
int LevelOf(std::span<const int32_t> region) {
    uint64_t power = 0;
    for (const int64_t coefficient : region) power += coefficient * coefficient / REGION_SIZE;
    constexpr int ROOT_TWO_IN_128THS = 181;
    const int exponent = static_cast<int>(std::bit_width((power >> 7) * ROOT_TWO_IN_128THS)) - 1;
    return exponent - 2 * MLT_FRACTION_BITS - 2;
}

uint32_t StepCode(int region, int step) {
    return LEVEL_STEP_CODES[region - 1][step - MIN_LEVEL_STEP];
}

/// The regions' levels, moved where a step between two could not be coded: valleys are raised, peaks stay.
PerRegion Envelope(const Spectrum& spectrum) {
    PerRegion levels;
    for (int region = REGION_COUNT - 1; region >= 0; --region) {
        levels[region] = std::clamp(LevelOf(spectrum[region]), region ? MIN_LEVEL : MIN_FIRST_LEVEL, MAX_LEVEL);
        if (region + 1 < REGION_COUNT) levels[region] = std::max(levels[region], levels[region + 1] - MAX_LEVEL_STEP);
    }
    for (int region = 1; region < REGION_COUNT; ++region) {
        levels[region] = std::max(levels[region], levels[region - 1] + MIN_LEVEL_STEP);
    }
    return levels;
}

/// How one region is quantised.
struct CQuantiser {
    int level, category;
    int thriftPercent;  ///< of a step, by which the dead zone is widened

    int Bin(int32_t coefficient) const {
        // The step is 2^(halvings / 2) in the coefficient's own unit.
        const int halvings = level + 2 + category - 3 + 2 * MLT_FRACTION_BITS;
        const int64_t steps = std::abs(coefficient) * (halvings % 2 ? ROOT_HALF : ONE) >> halvings / 2;
        const int64_t rounding = ONE * (CATEGORIES[category].deadZonePercent - thriftPercent) / 100;
        return static_cast<int>(std::clamp<int64_t>((steps + rounding) / ONE, 0, CATEGORIES[category].maxBin));
    }

    void PutVector(CBitWriter& writer, std::span<const int32_t> vector) const {
        std::array<int, MAX_DIMENSION> bins{};
        std::ranges::transform(vector, bins.begin(), [&](int32_t value) { return Bin(value); });
        const auto code = [&] {
            int index = 0;
            for (size_t i = 0; i < vector.size(); ++i) index = index * (CATEGORIES[category].maxBin + 1) + bins[i];
            return VECTOR_CODES[category][index];
        };
        // A vector with more energy than a region of its level should hold has no code.
        while (code() == 0) --*std::ranges::max_element(bins);
        writer.PutCode(code());
        for (size_t i = 0; i < vector.size(); ++i) {
            if (bins[i] != 0) writer.Put(vector[i] > 0, 1);
        }
    }

    void PutRegion(CBitWriter& writer, std::span<const int32_t> region) const {
        if (category == NOISE_CATEGORY) return;
        const int dimension = CATEGORIES[category].dimension;
        for (int first = 0; first < REGION_SIZE; first += dimension)
            PutVector(writer, region.subspan(first, dimension));
    }
};

}  // namespace

int CodeFrame(const Spectrum& spectrum, std::span<uint16_t> words) {
    CBitWriter writer(words);
    const PerRegion levels = Envelope(spectrum);
    writer.Put(levels[0], FIRST_LEVEL_BITS);
    for (int region = 1; region < REGION_COUNT; ++region)
        writer.PutCode(StepCode(region, levels[region] - levels[region - 1]));

    const int available = static_cast<int>(words.size()) * 16 - writer.Count() - CHOICE_BITS;
    const auto choices = Categorise(levels, available);
    int choice = CATEGORISATION_COUNT / 2 - 1, thriftPercent = 0;
    const auto putRegions = [&](CBitWriter to) {
        for (int region = 0; region < REGION_COUNT; ++region) {
            CQuantiser{levels[region], choices[choice][region], thriftPercent}.PutRegion(to, spectrum[region]);
        }
        return to.Count();
    };
    while (choice > 0 && putRegions({}) < available) --choice;
    while (choice < CATEGORISATION_COUNT - 1 && putRegions({}) > available) ++choice;
    // Now and then even the coarsest choice is too long, and not every decoder takes a frame that is cut off.
    while (thriftPercent < MAX_THRIFT_PERCENT && putRegions({}) > available) thriftPercent += 4;

    writer.Put(choice, CHOICE_BITS);
    return putRegions(writer);
}
