#pragma once

// The simulator's own byte writer and reader. It shares none with the client, so that a
// misreading of a format cannot hide on both sides of a test.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

class CWriter {
public:
    CWriter() = default;
    explicit CWriter(size_t expectedSize) { m_bytes.reserve(expectedSize); }

    CWriter& U8(uint64_t value) { return Little(value, 1); }
    CWriter& Le16(uint64_t value) { return Little(value, 2); }
    CWriter& Le32(uint64_t value) { return Little(value, 4); }
    CWriter& Le64(uint64_t value) { return Little(value, 8); }
    CWriter& Be16(uint64_t value) { return U8(value >> 8).U8(value); }
    CWriter& Be32(uint64_t value) { return Be16(value >> 16).Be16(value); }
    CWriter& Zeros(size_t count);
    CWriter& Raw(ByteView bytes);
    CWriter& Text(std::string_view text) { return Text(text, text.size()); }
    /// Exactly `width` bytes: the text, cut or padded with zeros.
    CWriter& Text(std::string_view text, size_t width);

    size_t Size() const { return m_bytes.size(); }
    void Clear() { m_bytes.clear(); }
    operator ByteView() const { return m_bytes; }
    Bytes Take() { return std::move(m_bytes); }

private:
    CWriter& Little(uint64_t value, size_t width);

    Bytes m_bytes;
};

/// Thrown on reading what a peer did not send, or sent against the format.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Reads bytes that outlive it; throws Malformed at their end.
class CReader {
public:
    explicit CReader(ByteView bytes, size_t offset = 0) : m_rest(bytes) { Raw(offset); }

    uint8_t U8() { return Raw(1)[0]; }
    uint16_t Le16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t Le32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t Le64() { return Little(8); }
    uint16_t Be16() { return __builtin_bswap16(Le16()); }
    uint32_t Be32() { return __builtin_bswap32(Le32()); }
    ByteView Raw(size_t count);
    /// A field of `width` bytes, up to its first zero.
    std::string Text(size_t width);

    size_t Left() const { return m_rest.size(); }

private:
    uint64_t Little(size_t width);

    ByteView m_rest;
};

Bytes Md5(ByteView bytes);

}  // namespace sim
