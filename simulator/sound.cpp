/*
 * Makes one picture's time of a camera's tone and packs it the way each encoder frames its sound.
 * SoundBlock samples a sine wave and hands the samples to AdpcmBlock as a whole, or one by one to
 * ALaw or MuLaw. Each block starts at phase zero and no state is kept between calls, so successive
 * blocks join smoothly only for a tone with whole cycles in a block.
 */
#include "simulator/sound.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "simulator/probes.h"

namespace sim {
namespace {

// At 25 pictures a second this gives 320 samples a block. AdpcmBlock packs them in pairs, so the
// count must stay even.
constexpr int SAMPLE_RATE = 8000;
using Samples = std::array<int, SAMPLE_RATE / FRAME_RATE>;

uint8_t ALaw(int sample) {
    // Mirroring with -sample - 1 keeps -32768 within twelve bits. A sample of 1000 becomes 125,
    // segment 2, low bits 15: 0x2F, sent as 0xFA.
    const unsigned size = (sample < 0 ? -sample - 1 : sample) >> 3;
    const int segment = std::max(static_cast<int>(std::bit_width(size)) - 5, 0);
    return (segment << 4 | (size >> std::max(segment, 1) & 0x0F)) ^ (sample < 0 ? 0x55 : 0xD5);
}

/// Never 0 at the tone's amplitude, so the bytes cannot form a start code.
uint8_t MuLaw(int sample) {
    // The bias makes the width at least 8, so the segment is never negative; it stays within 7 for
    // magnitudes up to 32635.
    const unsigned size = std::abs(sample) + 0x84;
    const int segment = static_cast<int>(std::bit_width(size)) - 8;
    return (segment << 4 | (size >> (segment + 3) & 0x0F)) ^ (sample < 0 ? 0x7F : 0xFF);
}

struct ImaEncoder {
    uint8_t Code(int sample) {
        static constexpr int STEPS[] = {
            7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
            31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
            130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
            544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
            2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
            9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
        const int step = STEPS[index];
        const bool down = sample < predictor;
        const int size = std::min(std::abs(sample - predictor) * 4 / step, 7);
        const int change = step / 8 + (size & 4 ? step : 0) + (size & 2 ? step / 2 : 0) + (size & 1 ? step / 4 : 0);
        // Moves by the change that a decoder rebuilds from the code, not to the sample itself, so
        // that both stay in step. In a new coder, sample 100 gives code 7, predictor 11 and index
        // 8.
        predictor = std::clamp(predictor + (down ? -change : change), INT16_MIN, INT16_MAX);
        index = std::clamp(index + (size < 4 ? -1 : 2 * (size - 3)), 0, static_cast<int>(std::size(STEPS)) - 1);
        return size | down << 3;
    }

    int predictor = 0;
    int index = 0;
};

Bytes AdpcmBlock(const Samples& samples) {
    // A first pass brings the coder to the state in which the block before this one leaves it.
    ImaEncoder encoder;
    for (const int sample : samples) encoder.Code(sample);

    CWriter block;
    // The header must be written before the loop, which changes the predictor and index that a
    // decoder starts from.
    block.Zeros(4).Le32(samples.size() / 2).Zeros(2).Le16(encoder.predictor).U8(encoder.index).Zeros(3);
    for (size_t i = 0; i < samples.size(); i += 2) {
        // Coded in a statement of its own, because the operands of | have no fixed order and each
        // call changes the coder.
        const uint8_t first = encoder.Code(samples[i]);
        block.U8(first << 4 | encoder.Code(samples[i + 1]));
    }
    return block.Take();
}

}  // namespace

Bytes SoundBlock(int camera, Encoder encoder) {
    Samples samples;
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = std::lround(TONE_AMPLITUDE * std::sin(2 * std::numbers::pi * ToneHertz(camera) * i / SAMPLE_RATE));
    }
    if (encoder == Encoder::Ketrel) return AdpcmBlock(samples);

    constexpr uint8_t SOUND_NAL_TYPE = 24;
    const bool gorsk = encoder == Encoder::Gorsk;
    CWriter block;
    gorsk ? block.Le32(1).Le32(samples.size()) : block.Be32(1).U8(SOUND_NAL_TYPE);
    for (const int sample : samples) block.U8(gorsk ? ALaw(sample) : MuLaw(sample));
    return block.Take();
}

}  // namespace sim
