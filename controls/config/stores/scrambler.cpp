#include "controls/config/stores/scrambler.h"

#include <charconv>
#include <cstdint>

namespace {

char KeyOf(std::string_view seed) {
    return seed.size() == 4 ? static_cast<char>(seed[0] & seed[1] & seed[2] & seed[3]) : '\0';
}

}  // namespace

CPwdScrambler::CPwdScrambler(std::string_view seed) : m_key(KeyOf(KeyOf(seed) ? seed : DEFAULT_SEED)) {}

std::string CPwdScrambler::Toggle(std::string bytes) const {
    for (size_t i = 1; i < bytes.size(); ++i) bytes[i] ^= m_key;
    return bytes;
}

std::string CPwdScrambler::Scramble(std::string_view text) const {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string hex;
    for (const uint8_t byte : Toggle(std::string(text))) hex += {digits[byte >> 4], digits[byte & 15]};
    return hex;
}

std::string CPwdScrambler::FromHex(std::string_view hex) {
    std::string bytes;
    for (; hex.size() >= 2; hex.remove_prefix(2)) {
        uint8_t byte = 0;
        std::from_chars(hex.data(), hex.data() + 2, byte, 16);
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

std::string CPwdScrambler::Unscramble(std::string_view hex) const {
    return Toggle(FromHex(hex)).c_str();
}
