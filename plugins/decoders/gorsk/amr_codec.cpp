/*
 * Wraps the opencore-amrnb encoder and decoder and converts frames between three packings.
 * AMR_FRAME is the common form: the encoder's output is unpacked from the storage format into it,
 * and a frame to be decoded is packed back into that format for the library. Around the library
 * calls, the classes recognise homing frames and replace the library state after them. The homing
 * bits are derived once per mode by running an encoder, and are then shared by the decoders.
 */
#include "plugins/decoders/gorsk/amr_codec.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace {

using Bits = decltype(AMR_FRAME::bits);

constexpr size_t BIT_COUNTS[] = {95, 103, 118, 134, 148, 159, 204, 244, 39};  // by frame type
constexpr size_t HEADER_BITS[] = {8, 24, 4};                                  // by format

constexpr AmrSpeech HOMING_SPEECH = [] {
    AmrSpeech speech{};
    speech.fill(0x0008);
    return speech;
}();

size_t BitCount(int type) {
    return type <= AMR_FRAME::SID ? BIT_COUNTS[type] : 0;
}

// IF2 fills each byte from its lowest bit and the other formats from the highest: position 4 is
// 0x10 in IF2 but 0x08 elsewhere.
uint8_t BitInByte(AMR_FORMAT format, size_t position) {
    return format == AMR_FORMAT_IF2 ? 1 << position % 8 : 0x80 >> position % 8;
}

/// A mode's decoder homing frame is what a fresh encoder makes of the encoder's.
Bits HomingBits(int mode) {
    CAmrEncoder encoder(false);
    return encoder.Reset() ? encoder.Encode(HOMING_SPEECH, mode, false).bits : Bits();
}

/// By mode, the bits of the spectrum and of the first subframe: those whose change can be heard within the first
/// subframe. Sorted by importance they lie scattered, and the library keeps the order to itself, so they were found
/// by listening, flipping one bit at a time after random frames. Four bits a digit, the first bit highest.
constexpr std::string_view FIRST_PART_MASKS[] = {
    "FFFFFC0F0F0FFE001E001110",
    "FFFFF8E0088C4F18D881141110",
    "FFFFD5444415111FE8582222222220",
    "FFFFAAA11144171FE22206222222222220",
    "FFFFD5511101FC47888A08C0FC00008888888",
    "FFFFFF11111550111F411102222001FF80001110",
    "FFFFFE007006047FFC00380000000000000003FFFF0000001FF",
    "FFFFFFFD5555111110007F88888888FFFF800000000003FFF800000000000",
};

Bits FromDigits(std::string_view digits) {
    Bits bits;
    // Each digit covers four places, so '8' sets just the first of its four. Places beyond the
    // last digit stay clear and are not compared.
    for (size_t i = 0; i < digits.size(); ++i) {
        const int digit = digits[i] <= '9' ? digits[i] - '0' : digits[i] - 'A' + 10;
        for (int bit = 0; bit < 4; ++bit) bits[4 * i + bit] = digit >> (3 - bit) & 1;
    }
    return bits;
}

bool IsHomingFrame(const AMR_FRAME& frame, bool firstPartOnly) {
    if (frame.type >= AMR_FRAME::SID) return false;
    static struct {
        std::once_flag derived;
        Bits bits;
    } modes[AMR_FRAME::SID];
    auto& homing = modes[frame.type];
    // Decoders on different threads share this table, so call_once makes the others wait until the
    // bits are complete.
    std::call_once(homing.derived, [&] { homing.bits = HomingBits(frame.type); });
    // The XOR leaves the bits that differ, and the mask drops those outside the first part, so
    // differences there do not matter.
    return firstPartOnly ? ((frame.bits ^ homing.bits) & AMR_FRAME::FirstPartMask(frame.type)).none()
                         : frame.bits == homing.bits;
}

/// Leaves the old state in place when there is no new one.
bool Replace(std::shared_ptr<void>& state, void* fresh, void (*destroy)(void*)) {
    // The deleter goes in with the pointer, so each state is released by the library's own exit
    // function, and the old one as soon as it is replaced.
    if (fresh) state.reset(fresh, destroy);
    return fresh != nullptr;
}

}  // namespace

const std::bitset<244>& AMR_FRAME::FirstPartMask(int type) {
    static const auto masks = [] {
        std::array<Bits, AMR_FRAME::SID> masks;
        for (int mode = 0; mode < AMR_FRAME::SID; ++mode) masks[mode] = FromDigits(FIRST_PART_MASKS[mode]);
        return masks;
    }();
    return masks[type];
}

int AMR_FRAME::TypeOf(AMR_FORMAT format, uint8_t firstByte) {
    constexpr int SHIFTS[] = {3, 4, 0};
    // The type is four bits wide in each format. In storage, type 7 with the quality bit is 0x3C,
    // and 0x3C >> 3 & 0xF gives 7 again.
    return firstByte >> SHIFTS[format] & 0xF;
}

size_t AMR_FRAME::PackedSize(AMR_FORMAT format, int type) {
    if (type == NO_DATA) return 1;
    // Rounds up to whole bytes. Type 7 has 244 bits and takes 32 bytes in storage, 34 in IF1 and
    // 31 in IF2, where the header is just half a byte.
    return type > SID ? 0 : (HEADER_BITS[format] + BitCount(type) + 7) / 8;
}

AMR_FRAME AMR_FRAME::Unpack(AMR_FORMAT format, const uint8_t* packed) {
    AMR_FRAME frame{TypeOf(format, packed[0])};
    // IF2 has no quality bit, so its frames count as good.
    frame.isGood = format == AMR_FORMAT_IF2 || (packed[0] & (format == AMR_FORMAT_IF1 ? 0x08 : 0x04));
    for (size_t i = 0, at = HEADER_BITS[format]; i < BitCount(frame.type); ++i, ++at) {
        frame.bits[i] = packed[at / 8] & BitInByte(format, at);
    }
    return frame;
}

size_t AMR_FRAME::Pack(AMR_FORMAT format, int mode, uint8_t* packed) const {
    const size_t size = PackedSize(format, type);
    // The loop below only sets bits, so the bytes must start out as zero.
    std::fill_n(packed, size, 0);
    if (format == AMR_FORMAT_STORAGE) {
        packed[0] = type << 3 | 0x04;
    } else if (format == AMR_FORMAT_IF2) {
        packed[0] = type;
    } else if (type == NO_DATA) {
        // The size is a single byte here, so the second header byte must not be written.
        packed[0] = type << 4;
    } else {
        packed[0] = type << 4 | 0x08 | (type == SID ? 0 : type);
        // The mode lands in the top three bits; mode 8 is shifted out of the byte and leaves 0.
        packed[1] = static_cast<uint8_t>(mode << 5);
    }
    for (size_t i = 0, at = HEADER_BITS[format]; i < BitCount(type); ++i, ++at) {
        if (bits[i]) packed[at / 8] |= BitInByte(format, at);
    }
    return size;
}

bool CAmrEncoder::Reset() {
    return Replace(m_state, Encoder_Interface_init(m_dtx), Encoder_Interface_exit);
}

AMR_FRAME CAmrEncoder::Encode(AmrSpeech speech, int mode, bool resetAfterwards) {
    uint8_t packed[2 * AMR_MAX_FRAME_BYTES] = {};
    Encoder_Interface_Encode(m_state.get(), static_cast<Mode>(mode), speech.data(), packed, 0);
    // The reset follows the encoding, so the homing frame itself is still coded with the old
    // state.
    if (resetAfterwards) Reset();
    return AMR_FRAME::Unpack(AMR_FORMAT_STORAGE, packed);
}

bool CAmrEncoder::IsHoming(const AmrSpeech& speech) {
    return speech == HOMING_SPEECH;
}

bool CAmrDecoder::Reset() {
    return Replace(m_state, Decoder_Interface_init(), Decoder_Interface_exit);
}

AmrSpeech CAmrDecoder::Decode(const AMR_FRAME& frame) {
    // After a homing frame, or at the very start, a match of the first part is enough; otherwise
    // the whole frame must match. The first homing frame in a running stream is therefore
    // synthesised and resets the state, and the next one answers the homing speech without using
    // the library.
    const bool isHoming = IsHomingFrame(frame, m_lastWasHoming);
    const AmrSpeech speech = isHoming && m_lastWasHoming ? HOMING_SPEECH : Synthesise(frame);
    if (isHoming) Reset();
    m_lastWasHoming = isHoming;
    return speech;
}

AmrSpeech CAmrDecoder::Synthesise(const AMR_FRAME& frame) {
    uint8_t packed[2 * AMR_MAX_FRAME_BYTES] = {};
    // The mode is written in IF1 alone, so 0 does no harm here.
    frame.Pack(AMR_FORMAT_STORAGE, 0, packed);
    AmrSpeech speech{};
    Decoder_Interface_Decode(m_state.get(), packed, speech.data(), !frame.isGood);
    // Leaves multiples of 8: 13 becomes 8, and -1 becomes -8.
    for (int16_t& sample : speech) sample &= ~7;
    return speech;
}
