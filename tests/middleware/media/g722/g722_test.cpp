#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

#include "middleware/media/g722/code_tables.h"
#include "middleware/media/g722/frame_coder.h"
#include "middleware/media/g722/g722_encoder.h"
#include "tests/middleware/media/g722/black_box.h"

namespace {

constexpr int FRAMES = 30;
constexpr double RADIANS_PER_HERTZ = 2 * M_PI / 16000;

struct CEncoder {
    explicit CEncoder(uint32_t bitRate, uint32_t stateSize = G722_STATE_SIZE) {
        G722_ENCODER_PARAM param{.ulBitRate = bitRate, .pState = state};
        G722_EncoderQuery(&param);
        param.ulStateSize = std::min(param.ulStateSize, stateSize);
        handle = G722_EncoderInit(&param);
    }

    /// Each frame, the high byte of its words first.
    std::vector<std::vector<uint8_t>> Encode(const std::vector<double>& signal) {
        const std::vector<int16_t> pcm(signal.begin(), signal.end());
        std::vector<uint16_t> words(FRAMES * 40);
        uint32_t size = 0;
        EXPECT_EQ(G722_Encode(handle, pcm.data(), pcm.size() * 2, words.data(), &size), 1);
        std::vector<std::vector<uint8_t>> frames(FRAMES);
        for (size_t i = 0; i < size; ++i) frames[i * FRAMES / size].push_back(words[i / 2] >> (i % 2 ? 0 : 8));
        return frames;
    }

    uint16_t state[G722_STATE_SIZE / 2];
    void* handle;
};

std::vector<double> Signal(auto sample) {
    std::vector<double> signal;
    for (int n = 0; n < FRAMES * MLT_SIZE; ++n) signal.push_back(std::trunc(sample(n)));
    return signal;
}

/// A vowel with gliding pitch and formants, swelling like a syllable.
double Voice(int n) {
    const double pitch = 110 + n * 0.004, phase = RADIANS_PER_HERTZ * (110 + n * 0.002) * n;
    double sum = 0;
    for (int harmonic = 1; harmonic < 45; ++harmonic) {
        for (const double formant : {700 - n * 0.04, 1200 + n * 0.1, 2600.0}) {
            sum += std::sin(harmonic * phase) / (1 + std::pow((harmonic * pitch - formant) / 90, 2)) * 500 / formant;
        }
    }
    return 4000 * sum * std::sin(n * 0.0007);
}

struct CASE {
    const char* name;
    std::vector<double> signal;
    double correlation;
};

std::vector<CASE> Cases() {
    std::minstd_rand random;
    return {
        {"tones", Signal([](int n) {
             return 6000 * std::sin(440 * RADIANS_PER_HERTZ * n) + 3000 * std::sin(2130 * RADIANS_PER_HERTZ * n);
         }),
         0.99},
        {"voice", Signal(Voice), 0.95},
        // Its syllables, with a fricative some 16 dB quieter between them: noise without its low tones.
        {"speech", Signal([&, last = 0.0](int n) mutable {
             const double white = int16_t(random() >> 8) / 64.0, hiss = white - std::exchange(last, white);
             const double syllable = std::sin(n * 0.0007);
             return syllable > 0 ? Voice(n) : -syllable * hiss;
         }),
         0.95},
        {"full scale", Signal([](int n) { return n / 13 % 2 ? 32767 : -32768; }), 0.9},
        {"noise", Signal([&](int) { return int16_t(random() >> 8); }), 0.6},
    };
}

/// Of the coefficients of the input and of what the decoder made of it: how alike they are, and the gain.
std::pair<double, double> Compare(const std::vector<double>& input, const std::vector<double>& output) {
    double inIn = 0, inOut = 0, outOut = 0;
    for (int first = 0; first < (FRAMES - 2) * MLT_SIZE; first += MLT_SIZE) {
        for (int m = 0; m < REGION_COUNT * REGION_SIZE; ++m) {
            const double in = Coefficient(&input[first], m, false);
            const double out = Coefficient(&output[first + MLT_SIZE], m, true);
            inIn += in * in;
            inOut += in * out;
            outOut += out * out;
        }
    }
    return {inOut / std::sqrt(inIn * outOut), inOut / inIn};
}

}  // namespace

TEST(G722, AStandardDecoderHearsWhatWasCoded) {
    // The decoder knows only this rate.
    for (const auto& [name, input, wanted] : Cases()) {
        SCOPED_TRACE(name);
        const std::vector<double> output = DecodeFrames(CEncoder(16000).Encode(input));
        ASSERT_EQ(output.size(), input.size());
        const auto [correlation, gain] = Compare(input, output);
        EXPECT_GT(correlation, wanted);
        EXPECT_NEAR(gain, 0.54, wanted > 0.9 ? 0.03 : 0.2);
    }
}

TEST(G722, EveryRegionCarriesALoneTone) {
    // Alone, a tone makes the steps of the envelope as large as they can be.
    for (int region = 0; region < REGION_COUNT; ++region) {
        const double hertz = (region + 0.5) * REGION_SIZE * 25;
        SCOPED_TRACE(testing::Message() << hertz << " Hz");
        const auto input = Signal([&](int n) { return 6000 * std::sin(hertz * RADIANS_PER_HERTZ * n); });
        const std::vector<double> output = DecodeFrames(CEncoder(16000).Encode(input));
        ASSERT_EQ(output.size(), input.size());
        EXPECT_GT(Compare(input, output).first, 0.99);
    }
}

TEST(G722, TheWordsOfEveryCodeLeaveNoGap) {
    const auto sum = [](std::span<const uint32_t> entries) {
        double sum = 0;
        for (const uint32_t entry : entries) sum += entry ? std::ldexp(1.0, 1 - std::bit_width(entry)) : 0;
        return sum;
    };
    for (const auto& steps : LEVEL_STEP_CODES) EXPECT_EQ(sum(steps), 1);
    for (const auto& vectors : VECTOR_CODES) EXPECT_EQ(sum(vectors), 1);
}

TEST(G722, EveryFrameFitsItsWordsAtEveryRate) {
    std::vector<CASE> cases = Cases();
    cases.push_back({"silence", Signal([](int) { return 0; })});
    for (const auto& [name, input, unused] : cases) {
        const std::vector<int16_t> pcm(input.begin(), input.end());
        for (const int words : {20, 30, 40}) {
            SCOPED_TRACE(testing::Message() << name << " at " << words * 800 << " bit/s");
            std::vector<uint16_t> frame(words);
            for (size_t first = MLT_SIZE; first < pcm.size(); first += MLT_SIZE) {
                const auto spectrum = Transform(std::span(pcm).subspan(first - MLT_SIZE).first<MLT_SIZE>(),
                                                std::span(pcm).subspan(first).first<MLT_SIZE>());
                ASSERT_LE(CodeFrame(spectrum, frame), words * 16) << "frame " << first / MLT_SIZE;
            }
        }
    }
}

TEST(G722, SilenceStaysSilentAndEachRateHasItsFrameSize) {
    const std::vector<double> quiet = DecodeFrames(CEncoder(16000).Encode(Signal([](int) { return 0; })));
    ASSERT_FALSE(quiet.empty());
    EXPECT_LT(std::ranges::max(quiet), 1);
    for (const uint32_t rate : {16000, 24000, 32000})
        EXPECT_EQ(CEncoder(rate).Encode(Signal(Voice))[0].size(), rate / 400);
}

TEST(G722, RefusesABadStateRateOrLength) {
    EXPECT_EQ(CEncoder(16000, 927).handle, nullptr);
    EXPECT_EQ(CEncoder(20000).handle, nullptr);
    const G722_ENCODER_PARAM noState{.ulBitRate = 16000, .ulStateSize = G722_STATE_SIZE};
    EXPECT_EQ(G722_EncoderInit(&noState), nullptr);
    const int16_t pcm[500] = {};
    uint16_t words[40];
    uint32_t size = 1;
    EXPECT_EQ(G722_Encode(CEncoder(16000).handle, pcm, sizeof pcm, words, &size), 0);
    EXPECT_EQ(size, 0u);
}
