#include "plugins/decoders/gorsk/frame.h"

namespace {

constexpr size_t HEADER_SIZE = 32;
constexpr size_t MAX_PAYLOAD = 307200;
constexpr uint32_t MAX_PACED_RATE = 30;

}  // namespace

std::optional<GORSK_FRAME> GORSK_FRAME::Parse(ByteView payload) {
    if (payload.size() > MAX_PAYLOAD) return {};
    GORSK_FRAME_HEADER header;
    CByteReader reader(payload);
    const uint32_t dataSize = reader.Skip(4).U32();
    header.sequence = reader.U32();
    header.amrPacking = reader.U8() & 3;
    header.type = reader.U8();
    header.frameRate = reader.U8();
    header.audioCodec = std::max<uint8_t>(reader.U8(), 1);
    header.stampMs = reader.U32() * 1000;
    header.stampMs += reader.U32() / 1000;
    const ByteView data = reader.At(HEADER_SIZE).Bytes(dataSize);
    if (!reader.Ok()) return {};
    return GORSK_FRAME{header, {data.begin(), data.end()}};
}

bool CSequenceCheck::Admits(const GORSK_FRAME_HEADER& header) {
    if (header.type == GORSK_I_FRAME) m_awaitsIFrame = false;
    const bool follows = !m_awaitsIFrame && (header.type == GORSK_I_FRAME || header.sequence == m_lastAccepted + 1);
    if (follows) m_lastAccepted = header.sequence;
    return follows || header.type != GORSK_P_FRAME;
}

std::chrono::milliseconds PictureInterval(uint32_t frameRate, size_t queued) {
    if (frameRate == 0 || frameRate > MAX_PACED_RATE || queued >= UNPACED_QUEUE_SIZE) return {};
    const uint32_t msPerSecondOfVideo = queued <= 2 * frameRate ? 1500 : queued < 4 * frameRate ? 1000 : 750;
    return std::chrono::milliseconds(msPerSecondOfVideo / frameRate);
}
