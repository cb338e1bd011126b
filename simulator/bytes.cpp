#include "simulator/bytes.h"

#include <algorithm>

extern "C" {
#include <libavutil/md5.h>
}

namespace sim {

CWriter& CWriter::Zeros(size_t count) {
    m_bytes.resize(m_bytes.size() + count);
    return *this;
}

CWriter& CWriter::Raw(ByteView bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CWriter& CWriter::Text(std::string_view text, size_t width) {
    text = text.substr(0, width);
    return Raw({reinterpret_cast<const uint8_t*>(text.data()), text.size()}).Zeros(width - text.size());
}

CWriter& CWriter::Little(uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
    return *this;
}

ByteView CReader::Raw(size_t count) {
    if (count > m_rest.size()) throw Malformed("too short");
    const ByteView taken = m_rest.first(count);
    m_rest = m_rest.subspan(count);
    return taken;
}

std::string CReader::Text(size_t width) {
    const ByteView field = Raw(width);
    return {field.begin(), std::ranges::find(field, 0)};
}

uint64_t CReader::Little(size_t width) {
    const ByteView field = Raw(width);
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t{field[i]} << 8 * i;
    return value;
}

Bytes Md5(ByteView bytes) {
    Bytes digest(16);
    av_md5_sum(digest.data(), bytes.data(), bytes.size());
    return digest;
}

}  // namespace sim
