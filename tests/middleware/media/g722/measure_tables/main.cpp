// Prints middleware/media/g722/code_tables.cpp. It walks each Huffman tree by feeding the decoder frames that begin
// with chosen bits and reading the coefficients back: a word is complete when the next bit changes nothing.

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "middleware/media/g722/code_tables.h"
#include "tests/middleware/media/g722/black_box.h"

namespace {

using Bits = std::string;
using Codes = std::map<int, Bits>;

constexpr int BASE_LEVEL = 16;
const Bits BASE_LEVEL_BITS = "10000";

/// The Recommendation's reconstruction values for bins 1 and up. Being irregular, they give a region's category and
/// level away.
const std::vector<double> CENTROIDS[NOISE_CATEGORY] = {
    {0.392, 0.761, 1.12, 1.477, 1.832, 2.183, 2.541, 2.893, 3.245, 3.598, 3.942, 4.288, 4.724},
    {0.544, 1.060, 1.563, 2.068, 2.571, 3.072, 3.562, 4.070, 4.620},
    {0.746, 1.464, 2.180, 2.882, 3.584, 4.316},
    {1.006, 2.000, 2.993, 3.985},
    {1.321, 2.703, 3.983},
    {1.657, 3.491},
    {1.964}};

std::minstd_rand g_random;

struct CReading {
    int category, level;
    std::array<int, REGION_SIZE> bins;
};

std::optional<CReading> Match(const std::vector<double>& magnitudes, int category, int level) {
    CReading reading{category, level, {}};
    const auto& centroids = CENTROIDS[category];
    for (int i = 0; i < REGION_SIZE; ++i) {
        const double value = magnitudes[i] / DECODER_GAIN / std::exp2((level + 2) / 2.0);
        const auto centroid = std::ranges::find_if(centroids, [&](double c) { return std::abs(value / c - 1) < 2e-4; });
        if (centroid != centroids.end()) reading.bins[i] = 1 + (centroid - centroids.begin());
        if (centroid == centroids.end() && value > 0.3) return {};  // more than noise filling
    }
    return std::ranges::max(reading.bins) > 0 ? std::optional(reading) : std::nullopt;
}

/// One region of a frame that goes on at random after `bits`; nothing if it is refused or can be read in two ways.
std::optional<CReading> Read(Bits bits, size_t frameSize, int region) {
    for (int noise = g_random() % (8 * frameSize); noise > 0; --noise) bits += g_random() & 0x100 ? '1' : '0';
    bits.resize(8 * frameSize, '1');
    std::vector<uint8_t> frame;
    for (size_t i = 0; i < bits.size(); i += 8) frame.push_back(std::stoi(bits.substr(i, 8), nullptr, 2));
    const auto samples = DecodeFrames({frame, frame});
    if (samples.empty()) return {};

    std::vector<double> magnitudes;
    for (int i = 0; i < REGION_SIZE; ++i) {
        magnitudes.push_back(std::abs(Coefficient(samples.data(), region * REGION_SIZE + i, true)));
    }
    std::vector<CReading> readings;
    for (int category = 0; category < NOISE_CATEGORY; ++category) {
        for (int level = -8; level < 32; ++level) {
            if (const auto reading = Match(magnitudes, category, level)) readings.push_back(*reading);
        }
    }
    return readings.size() == 1 ? std::optional(readings[0]) : std::nullopt;
}

/// `probe` tells the value of the word that the bits begin with, when it is lucky.
void Walk(const Bits& word, const std::function<std::optional<int>(const Bits&)>& probe, Codes& codes) {
    const auto value = [&](const Bits& bits) -> std::optional<int> {
        std::map<int, int> votes;
        for (int attempt = 0; attempt < 10000; ++attempt) {
            if (const auto found = probe(bits); found && ++votes[*found] == 2) return *found;
        }
        return {};
    };
    const auto first = value(word + '0'), second = value(word + '1');
    // The bit after a whole word belongs to what follows it. That may leave a region unreadable, as when the
    // categorisation behind the last step of the envelope turns it into noise, but never gives it another value.
    if (first && second && first != second) {
        for (const char bit : {'0', '1'}) Walk(word + bit, probe, codes);
    } else if ((first || second) && !codes.emplace(first ? *first : *second, word).second) {
        throw std::runtime_error("two words for one value: " + word);
    }
}

/// The decoder takes every sequence of bits, so the words of a tree leave no gap, and overlap nowhere.
void CheckComplete(const Codes& codes) {
    double sum = 0;
    for (const auto& [value, word] : codes) sum += std::ldexp(1.0, -static_cast<int>(word.size()));
    if (sum != 1) throw std::runtime_error("a tree of " + std::to_string(codes.size()) + " words is not whole");
}

void Print(const Codes& codes, int count) {
    printf("{");
    for (int i = 0; i < count; ++i)
        printf("%s%#x", i ? ", " : "", codes.contains(i) ? std::stoi('1' + codes.at(i), nullptr, 2) : 0);
    printf("}");
}

/// Answers a flat envelope.
Bits MeasureLevelSteps() {
    printf("const uint32_t LEVEL_STEP_CODES[][MAX_LEVEL_STEP - MIN_LEVEL_STEP + 1] = {\n");
    Bits envelope = BASE_LEVEL_BITS;
    for (int region = 1; region < REGION_COUNT; ++region) {
        Codes codes;
        Walk(
            "",
            [&](const Bits& word) -> std::optional<int> {
                const auto reading = Read(envelope + word, 60 + g_random() % 120, region);
                return reading ? std::optional(reading->level - BASE_LEVEL - MIN_LEVEL_STEP) : std::nullopt;
            },
            codes);
        CheckComplete(codes);
        Print(codes, MAX_LEVEL_STEP - MIN_LEVEL_STEP + 1);
        printf(",\n");
        envelope += codes.at(-MIN_LEVEL_STEP);
    }
    printf("};\n\n");
    return envelope;
}

void MeasureVectors(const Bits& envelope, int category) {
    // Behind a given envelope, the frame's size and its choice of categorisation decide the first region's category.
    std::vector<std::pair<Bits, size_t>> frames;
    while (frames.size() < 20) {
        const Bits start = envelope + std::bitset<4>(g_random() >> 8).to_string();
        const size_t size = 14 + g_random() % 140;
        const auto reading = Read(start, size, 0);
        if (reading && reading->category == category) frames.emplace_back(start, size);
    }
    const int base = CATEGORIES[category].maxBin + 1, dimension = CATEGORIES[category].dimension;
    Codes codes;
    Walk(
        "",
        [&](const Bits& word) -> std::optional<int> {
            const auto& [start, size] = frames[g_random() % frames.size()];
            const auto reading = Read(start + word, size, 0);
            if (!reading || reading->category != category || reading->level != BASE_LEVEL) return {};
            int index = 0;
            for (int i = 0; i < dimension; ++i) index = index * base + reading->bins[i];
            return index;
        },
        codes);
    CheckComplete(codes);
    printf("constexpr uint32_t CATEGORY_%d[] = ", category);
    Print(codes, std::lround(std::pow(base, dimension)));
    printf(";\n\n");
}

}  // namespace

int main() {
    av_log_set_level(AV_LOG_QUIET);
    printf(
        "// Measured, not written: the program measure_g722_tables fed chosen bits to libavcodec's decoder \"siren\"\n"
        "// as a black box and read the coefficients back. Its output, formatted, is this file.\n\n"
        "#include \"middleware/media/g722/code_tables.h\"\n\n");
    const Bits envelope = MeasureLevelSteps();
    for (int category = 0; category < NOISE_CATEGORY; ++category) MeasureVectors(envelope, category);
    printf("const std::span<const uint32_t> VECTOR_CODES[] = {");
    for (int category = 0; category < NOISE_CATEGORY; ++category)
        printf("%sCATEGORY_%d", category ? ", " : "", category);
    printf("};\n");
}
