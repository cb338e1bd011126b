#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Hex("00 01 8D") is those three bytes; anything but hex digits is passed over.
inline std::vector<uint8_t> Hex(std::string_view text) {
    std::vector<uint8_t> bytes;
    std::string pair;
    for (const unsigned char c : text) {
        if (std::isxdigit(c)) pair += static_cast<char>(c);
        if (pair.size() < 2) continue;
        bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
        pair.clear();
    }
    return bytes;
}
