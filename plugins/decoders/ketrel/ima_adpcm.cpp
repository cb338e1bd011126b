#include "plugins/decoders/ketrel/ima_adpcm.h"

namespace {

constexpr int STEPS[] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                         25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                         88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                         307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                         1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                         3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                         12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int LAST_STEP = std::size(STEPS) - 1;
constexpr int INDEX_CHANGES[] = {-1, -1, -1, -1, 2, 4, 6, 8};
static_assert(LAST_STEP == 88);

}  // namespace

std::vector<int16_t> DecodeImaAdpcm(ByteView codes, int16_t firstPredictor, uint8_t stepIndex) {
    std::vector<int16_t> samples;
    samples.reserve(2 * codes.size());
    int predictor = firstPredictor;
    int index = std::min<int>(stepIndex, LAST_STEP);
    for (const uint8_t pair : codes) {
        for (const int code : {pair >> 4, pair & 0xF}) {
            const int step = STEPS[index];
            const int change =
                (step >> 3) + (code & 4 ? step : 0) + (code & 2 ? step >> 1 : 0) + (code & 1 ? step >> 2 : 0);
            predictor = std::clamp<int>(code & 8 ? predictor - change : predictor + change, INT16_MIN, INT16_MAX);
            index = std::clamp(index + INDEX_CHANGES[code & 7], 0, LAST_STEP);
            samples.push_back(static_cast<int16_t>(predictor));
        }
    }
    return samples;
}
