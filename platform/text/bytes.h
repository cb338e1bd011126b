#pragma once

// Everything on the wire or on disk is read through CByteReader and written through CByteWriter.
// Numbers are little-endian unless the name ends in BE.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using ByteView = std::span<const uint8_t>;

inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// A cursor over bytes that it does not own and cannot leave. What lies past the end reads as zero or as
/// empty and clears Ok(), so a parser reads a whole record and asks once.
class CByteReader {
public:
    explicit CByteReader(ByteView bytes) : m_bytes(bytes) {}

    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint16_t U16BE() { return __builtin_bswap16(U16()); }
    uint32_t U32BE() { return __builtin_bswap32(U32()); }

    /// The next `size` bytes, or as many of them as there are.
    ByteView Bytes(size_t size) {
        m_ok &= size <= Remaining();
        const ByteView bytes = m_bytes.subspan(m_position, std::min(size, Remaining()));
        m_position += bytes.size();
        return bytes;
    }

    /// A text field of `size` bytes, up to its first zero.
    std::string_view Text(size_t size) {
        const std::string_view field = AsText(Bytes(size));
        return field.substr(0, field.find('\0'));
    }

    /// Fills `field` with the next bytes as they are.
    void CopyTo(std::span<char> field) {
        std::fill(std::ranges::copy(AsText(Bytes(field.size())), field.begin()).out, field.end(), '\0');
    }

    CByteReader& Skip(size_t size) {
        Bytes(size);
        return *this;
    }

    /// Moves to `offset` from the start: `reader.At(28).U32()`.
    CByteReader& At(size_t offset) {
        m_position = 0;
        return Skip(offset);
    }

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_bytes.size() - m_position; }
    /// No read so far went past the end.
    bool Ok() const { return m_ok; }

private:
    uint64_t Little(size_t size) {
        uint64_t value = 0;
        int shift = 0;
        for (const uint64_t byte : Bytes(size)) {
            value |= byte << shift;
            shift += 8;
        }
        return value;
    }

    ByteView m_bytes;
    size_t m_position = 0;
    bool m_ok = true;
};

/// A cursor that writes into a vector, which grows as needed and must outlive it. It starts at the vector's end.
class CByteWriter {
public:
    explicit CByteWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes), m_position(bytes.size()) {}

    CByteWriter& U8(uint8_t value) { return Little(value, 1); }
    CByteWriter& U16(uint16_t value) { return Little(value, 2); }
    CByteWriter& U32(uint32_t value) { return Little(value, 4); }
    CByteWriter& U16BE(uint16_t value) { return U16(__builtin_bswap16(value)); }
    CByteWriter& U32BE(uint32_t value) { return U32(__builtin_bswap32(value)); }

    CByteWriter& Bytes(ByteView bytes);
    CByteWriter& Zeros(size_t size);

    /// A text field of exactly `size` bytes: cut between GBK characters, or padded with zeros.
    CByteWriter& Text(std::string_view gbk, size_t size);

    /// Moves to `offset` from the start, to fill in a length or a count: `writer.At(6).U16(size)`.
    CByteWriter& At(size_t offset) {
        m_position = offset;
        return *this;
    }

    size_t Position() const { return m_position; }

private:
    std::span<uint8_t> Claim(size_t size);
    CByteWriter& Little(uint32_t value, size_t size);

    std::vector<uint8_t>& m_bytes;
    size_t m_position;
};
