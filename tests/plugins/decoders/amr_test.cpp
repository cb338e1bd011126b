/*
 * Speech goes through the AMR codec frame by frame, encoded and decoded by C functions on opaque
 * states, and the results are compared across modes, packings and histories. Homing frames, which
 * put a state back to its start, make exact comparison possible. The last test works on
 * CAmrDecoder directly: it finds by experiment which bits reach the first subframe and compares
 * them with the built-in masks.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "plugins/decoders/gorsk/amr_codec.h"

namespace {

using Packed = std::vector<uint8_t>;

AmrSpeech Speech(auto sample) {
    AmrSpeech speech;
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = static_cast<int16_t>(sample(i));
    return speech;
}

const AmrSpeech TONE = Speech([](int i) { return 8000 * std::sin(i * M_PI / 8); });
const AmrSpeech HOMING = Speech([](int) { return 8; });

// Owns one encoder and one decoder state, both without history, so a temporary CCodec() gives a
// fresh reference to compare with.
struct CCodec {
    explicit CCodec(bool dtx = false) {
        AMR_Encode_Init(&encoder, dtx);
        AMR_Decode_Init(&decoder);
    }
    ~CCodec() {
        AMR_Encode_Exit(&encoder);
        AMR_Decode_Exit(&decoder);
    }

    // Takes the speech by value because the encoder masks low bits in the buffer it is given,
    // which would otherwise reach the caller's samples.
    Packed Encode(AmrSpeech speech, int mode, int format = 0) {
        Packed packed(AMR_MAX_FRAME_BYTES);
        packed.resize(AMR_Encode_Frame(encoder, speech.data(), packed.data(), mode, format));
        packed.shrink_to_fit();
        return packed;
    }

    AmrSpeech Decode(const Packed& packed, int format = 0) {
        AmrSpeech speech{};
        EXPECT_EQ(AMR_Decode_Frame(decoder, packed.data(), speech.data(), format), 0u);
        return speech;
    }

    void *encoder = nullptr, *decoder = nullptr;
};

}  // namespace

TEST(Amr, EveryPackingHasItsSizeAndCarriesTheSameSound) {
    // One row for each packing, one column for each mode; column 8 is the silence descriptor,
    // which is encoded with DTX on.
    constexpr size_t SIZES[3][9] = {
        {13, 14, 16, 18, 20, 21, 27, 32, 6}, {15, 16, 18, 20, 22, 23, 29, 34, 8}, {13, 14, 16, 18, 19, 21, 26, 31, 6}};
    for (int mode = 0; mode <= 8; ++mode) {
        AmrSpeech heard[3];
        for (int format = 0; format < 3; ++format) {
            CCodec codec(mode == 8);
            for (int i = 0; i < (mode == 8 ? 1 : 4); ++i) {
                const Packed packed = codec.Encode(TONE, mode, format);
                ASSERT_EQ(packed.size(), SIZES[format][mode]);
                EXPECT_EQ(AMR_Get_Length(format, packed[0]), packed.size() - 1);
                heard[format] = codec.Decode(packed, format);
            }
        }
        EXPECT_THAT(heard, testing::Each(heard[0]));
        EXPECT_TRUE(mode == 8 || std::ranges::max(heard[0]) > 4000) << mode;
    }
}

TEST(Amr, SilenceBecomesNoDataUnderDtx) {
    // Type 15 in each packing: in bits 3 to 6, above the quality bit 0x04, in the first, in the
    // upper nibble in the second and in the lower nibble in the third.
    const Packed noData[] = {{0x7C}, {0xF0}, {0x0F}};
    for (int format = 0; format < 3; ++format) {
        CCodec codec(true);
        std::vector<Packed> frames;
        for (int i = 0; i < 15; ++i) codec.Decode(frames.emplace_back(codec.Encode({}, 7, format)), format);
        EXPECT_THAT(frames, testing::Contains(noData[format]));
    }
}

TEST(Amr, ChecksItsArgumentsInOrderAndMasksTheCallersSamples) {
    CCodec codec;
    // The encoder clears the low three bits, so 0x1237 comes back as 0x1230.
    AmrSpeech speech{0x1237};
    uint8_t packed[AMR_MAX_FRAME_BYTES] = {0x48};
    EXPECT_EQ(AMR_Decode_Frame(codec.decoder, packed, speech.data(), 0), AMR_ERR_FORMAT);
    // Several arguments are wrong at once, so the code returned shows which check comes first:
    // state, then mode, then format.
    EXPECT_EQ(AMR_Encode_Frame(nullptr, nullptr, nullptr, 9, 3), AMR_ERR_NULL_STATE);
    EXPECT_EQ(AMR_Encode_Frame(codec.encoder, speech.data(), packed, 9, 3), AMR_ERR_MODE);
    EXPECT_EQ(AMR_Encode_Frame(codec.encoder, speech.data(), packed, 7, 3), AMR_ERR_FORMAT);
    EXPECT_EQ(AMR_Encode_Frame(codec.encoder, speech.data(), packed, 7, 1), 34u);
    EXPECT_THAT(std::vector(packed, packed + 3), testing::ElementsAre(0x7F, 0xE0, 0));
    EXPECT_EQ(speech[0], 0x1230);

    const struct {
        int32_t format;
        uint8_t first;
        uint32_t length;
    } lengths[] = {{0, 0x3C, 31},
                   {1, 0x70, 33},
                   {2, 0x07, 30},
                   {0, 0x7C, 0},
                   {0, 0x48, AMR_ERR_FORMAT},
                   {3, 0x3C, AMR_ERR_FORMAT}};
    for (const auto [format, first, length] : lengths) EXPECT_EQ(AMR_Get_Length(format, first), length) << +first;
}

TEST(Amr, HomingResetsOnlyItsOwnState) {
    const Packed homing = CCodec().Encode(HOMING, 7), tone = CCodec().Encode(TONE, 7);
    CCodec used, fresh;
    used.Encode(TONE, 7);
    used.Encode(HOMING, 7);
    EXPECT_EQ(used.Encode(TONE, 7), tone);

    used.Decode(tone);
    EXPECT_EQ(fresh.Decode(homing), HOMING);
    // The first homing frame after a tone is still decoded with the old history and then resets
    // the state; the second comes out as homing samples.
    EXPECT_NE(used.Decode(homing), HOMING);
    EXPECT_EQ(used.Decode(homing), HOMING);
    EXPECT_EQ(used.Decode(tone), fresh.Decode(tone));

    Packed damaged = homing;
    damaged[0] &= ~0x04;  // the quality bit
    EXPECT_EQ(CCodec().Decode(damaged), HOMING) << "a homing frame whatever its quality";
}

TEST(Amr, AfterHomingOnlyTheSpectrumAndFirstSubframeAreCompared) {
    constexpr int BITS[] = {95, 103, 118, 134, 148, 159, 204, 244}, FIRST_PART[] = {48, 46, 51, 55, 58, 61, 72, 91};
    for (int mode = 0; mode < 8; ++mode) {
        int significant = 0;
        for (int bit = 0; bit < BITS[mode]; ++bit) {
            // A new codec for each bit starts the decoder from reset. Bits run from the top of the
            // byte after the header, so bit 10, for example, is mask 0x20 in packed[2].
            CCodec codec;
            Packed packed = codec.Encode(HOMING, mode);
            packed[1 + bit / 8] ^= 0x80 >> bit % 8;
            significant += codec.Decode(packed) != HOMING;
        }
        EXPECT_EQ(significant, FIRST_PART[mode]) << mode;
    }
}

namespace {

/// The bits whose change can be heard within the first subframe that follows random frames.
std::bitset<244> HeardInFirstSubframe(int mode, int trials) {
    constexpr size_t COUNTS[] = {95, 103, 118, 134, 148, 159, 204, 244};
    std::minstd_rand random;
    std::bitset<244> mask;
    for (int trial = 0; trial < trials; ++trial) {
        std::array<AMR_FRAME, 2> frames{{{mode}, {mode}}};
        for (AMR_FRAME& frame : frames) {
            // One bit of the generator's output decides; its default seed makes every run use the
            // same frames.
            for (size_t i = 0; i < COUNTS[mode]; ++i) frame.bits[i] = random() & 0x100;
        }
        const auto hear = [&](const std::bitset<244>& flipped) {
            CAmrDecoder decoder;
            if (!decoder.Reset()) return AmrSpeech{};
            decoder.Synthesise(frames[0]);
            return decoder.Synthesise({mode, true, frames[1].bits ^ flipped});
        };
        const AmrSpeech plain = hear({});
        for (size_t i = 0; i < COUNTS[mode]; ++i) {
            // Forty samples make the first subframe. A flip may go unheard in one trial and be
            // heard in another, so the mask only gains bits.
            mask[i] = mask[i] || !std::equal(&plain[0], &plain[40], hear(std::bitset<244>().set(i)).begin());
        }
    }
    return mask;
}
}  // namespace

TEST(Amr, FirstPartMasksAreTheBitsHeardInTheFirstSubframe) {
    for (int mode = 0; mode < AMR_FRAME::SID; ++mode)
        EXPECT_EQ(AMR_FRAME::FirstPartMask(mode), HeardInFirstSubframe(mode, 6)) << mode;
}
