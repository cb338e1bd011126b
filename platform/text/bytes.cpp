/*
 * Appends to or overwrites a byte vector at a movable position; every write reserves its range
 * through Claim().
 */
#include "platform/text/bytes.h"

#include "platform/text/text.h"

CByteWriter& CByteWriter::Bytes(ByteView bytes) {
    std::ranges::copy(bytes, Claim(bytes.size()).begin());
    return *this;
}

CByteWriter& CByteWriter::Zeros(size_t size) {
    std::ranges::fill(Claim(size), 0);
    return *this;
}

CByteWriter& CByteWriter::Text(std::string_view gbk, size_t size) {
    const std::string_view fitting = GbkPrefix(gbk, size);
    return Bytes(AsBytes(fitting)).Zeros(size - fitting.size());
}

// Grows the vector but never shrinks it: with 10 bytes, At(6).U16() overwrites bytes 6 and 7 and
// the size stays 10.
std::span<uint8_t> CByteWriter::Claim(size_t size) {
    m_position += size;
    if (m_bytes.size() < m_position) m_bytes.resize(m_position);
    return std::span(m_bytes).subspan(m_position - size, size);
}

CByteWriter& CByteWriter::Little(uint32_t value, size_t size) {
    for (uint8_t& byte : Claim(size)) {
        byte = static_cast<uint8_t>(value);
        value >>= 8;
    }
    return *this;
}
