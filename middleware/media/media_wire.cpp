/*
 * Builds and reads the messages of a media connection: request, reply, relayed frames and talk
 * packets. A frame goes out through PackFrame, which puts a stream header before it and cuts the
 * whole into packets. On the receiving side CPacketSplitter finds the packets in a TCP byte
 * stream, and UnwrapFrame removes the stream header from a reassembled frame and checks its sizes.
 * Apart from the splitter, which owns one buffer, nothing here keeps state.
 */
#include "middleware/media/media_wire.h"

#include <cstring>

#include "middleware/runtime/log.h"

namespace {

constexpr uint16_t MEDIA_VERSION = 0x0100;
constexpr uint16_t MSG_MEDIA_REPLY = 0x0001;
constexpr uint16_t MSG_MEDIA_REQUEST = 0x1304;
constexpr uint16_t MSG_TALK_DATA = 0x1506;

constexpr size_t DIRECT_REQUEST_SIZE = 38;
constexpr size_t MESSAGE_TYPE_OFFSET = 2;
constexpr size_t REPLY_REQUEST_TYPE_OFFSET = 28;
constexpr size_t REPLY_ERROR_OFFSET = 30;
constexpr size_t TALK_HEADER_SIZE = 16;
// Sequence numbers have 15 bits on the wire: 0x7FFF is followed by 0.
constexpr uint16_t TALK_SEQUENCE_MASK = 0x7FFF;

/// Holds the longest packet that a head can announce, and keeps a download's reads large.
constexpr size_t SPLITTER_BUFFER_SIZE = 0x40000;

// Accepts the type in either byte order. Callers check the message's length first, so that the
// offset lies inside it.
bool HasRequestTypeAt(ByteView message, size_t ulOffset) {
    CByteReader reader(message);
    return reader.At(ulOffset).U16() == MSG_MEDIA_REQUEST || reader.At(ulOffset).U16BE() == MSG_MEDIA_REQUEST;
}

}  // namespace

// The two forms differ in byte order and in the zeros at the end. The fields must add up to the
// size they announce: 8 bytes of head, the key's RAVO_ID_LEN, 4 of stream ID, then 8 zeros for 40
// bytes or 6 for 38.
std::vector<uint8_t> MakeMediaRequest(bool bUseVTDU, std::string_view streamKey, uint32_t ulStreamID) {
    std::vector<uint8_t> request;
    CByteWriter writer(request);
    if (bUseVTDU) {
        writer.U16(MEDIA_VERSION).U16(MSG_MEDIA_REQUEST).U16(0).U16(MEDIA_REQUEST_SIZE);
        writer.Text(streamKey, RAVO_ID_LEN).U32(ulStreamID).Zeros(8);
    } else {
        writer.U16BE(MEDIA_VERSION).U16BE(MSG_MEDIA_REQUEST).U16BE(0).U16BE(DIRECT_REQUEST_SIZE);
        writer.Text(streamKey, RAVO_ID_LEN).U32BE(ulStreamID).Zeros(6);
    }
    return request;
}

bool IsMediaRequest(ByteView message) {
    return message.size() == MEDIA_REQUEST_SIZE && HasRequestTypeAt(message, MESSAGE_TYPE_OFFSET);
}

// The request's type at offset 28 is what IsMediaReply looks for, and the zero after it is what
// MediaReplyError reads as no error.
std::vector<uint8_t> MakeMediaReply() {
    std::vector<uint8_t> reply;
    CByteWriter writer(reply);
    writer.U16(MEDIA_VERSION).U16(MSG_MEDIA_REPLY).U16(0).U16(MEDIA_REPLY_SIZE);
    writer.Zeros(RAVO_ID_LEN).U16(MSG_MEDIA_REQUEST).U32(0);
    return reply;
}

bool IsMediaReply(ByteView datagram) {
    return datagram.size() == MEDIA_REPLY_SIZE && HasRequestTypeAt(datagram, REPLY_REQUEST_TYPE_OFFSET);
}

uint32_t MediaReplyError(ByteView reply) {
    return CByteReader(reply).At(REPLY_ERROR_OFFSET).U32();
}

// The reads advance one reader, and a braced list is evaluated from left to right, so the order
// here is the order on the wire. The skipped byte brings the head to 14.
MEDIA_PACKET_HEAD MEDIA_PACKET_HEAD::Read(ByteView packet) {
    CByteReader reader(packet);
    return {reader.U32(), reader.U32(), reader.U8(), reader.U8(), reader.U8(), reader.Skip(1).U16()};
}

void MEDIA_PACKET_HEAD::Write(CByteWriter& writer) const {
    writer.U32(ulFrameID).U32(ulFrameDataLen).U8(ucKeyFrame).U8(ucPackID).U8(ucPackCount).Zeros(1).U16(m_wPackDataLen);
}

// A packet's body holds 1400 - 14 = 1386 bytes, the first one's including the 10 of the stream
// header. A frame of 3000 bytes makes three packets, with 1376, 1386 and 238 bytes of it. The
// packet count is a single byte, so a frame can have at most 353420 bytes.
void PackFrame(ByteView frame, uint32_t ulFrameID, std::vector<uint8_t>& packets) {
    constexpr size_t BODY_SIZE = RELAY_PACKET_SIZE - PACKET_HEAD_SIZE;
    MEDIA_PACKET_HEAD head{
        .ulFrameID = ulFrameID,
        .ulFrameDataLen = static_cast<uint32_t>(frame.size() - FRAME_HEADER_SIZE),
        .ucKeyFrame = KRO_MEDIA_FRAME_HEADER::Read(frame).ucKeyFrame,
        .ucPackCount = static_cast<uint8_t>((STREAM_HEADER_SIZE + frame.size() + BODY_SIZE - 1) / BODY_SIZE)};
    CByteReader rest(frame);
    CByteWriter writer(packets);
    for (; head.ucPackID < head.ucPackCount; ++head.ucPackID) {
        const size_t ulStreamHeader = head.ucPackID == 0 ? STREAM_HEADER_SIZE : 0;
        const ByteView part = rest.Bytes(BODY_SIZE - ulStreamHeader);
        head.m_wPackDataLen = static_cast<uint16_t>(ulStreamHeader + part.size());
        head.Write(writer);
        // Six zeros and the frame's number make up the 10 bytes of stream header that UnwrapFrame
        // takes off again.
        if (ulStreamHeader) writer.Zeros(6).U32(ulFrameID);
        writer.Bytes(part);
    }
}

// The result is a view into the caller's bytes and lives only as long as they do.
std::optional<ByteView> UnwrapFrame(ByteView wireFrame) {
    if (wireFrame.size() < STREAM_HEADER_SIZE + FRAME_HEADER_SIZE) {
        LOG_ERROR("CNetVideoReceiver::FrameDataProculDataLen <= STREAM_HEADER+FRAME_HEADER");
        return {};
    }
    const ByteView frame = wireFrame.subspan(STREAM_HEADER_SIZE);
    const auto header = KRO_MEDIA_FRAME_HEADER::Read(frame);
    LOG_DEBUG(
        "CNetVideoReceiver::FrameDataProc, recv frame info: Sequece(%d), nTimeTick(%u), nVideoSize(%d), "
        "nAudioSize(%d), FrameLen(%zu)",
        CByteReader(wireFrame).Skip(6).U32(), header.nTimeTick, header.nVideoSize, header.nAudioSize, frame.size());
    // The lengths must match exactly, so surplus bytes are refused as well as missing ones.
    if (header.Length() == frame.size()) return frame;
    LOG_ERROR(
        "CNetVideoReceiver::FrameDataProc lFrameLen=%zu, lTrueLen=%lu(nAudioSize=%d,nVideoSize=%u,FRAME_HEADER=%zu)",
        frame.size(), header.Length(), header.nAudioSize, header.nVideoSize, FRAME_HEADER_SIZE);
    return {};
}

// The length field counts the 16 bytes of header too: a payload of 160 bytes is announced as 176.
std::vector<uint8_t> MakeTalkPacket(uint16_t usSequence, const AUDIO_DATA_FORMAT& format, ByteView payload) {
    std::vector<uint8_t> packet;
    CByteWriter writer(packet);
    writer.U16(MEDIA_VERSION).U16(MSG_TALK_DATA).U16(usSequence & TALK_SEQUENCE_MASK);
    writer.U16(static_cast<uint16_t>(TALK_HEADER_SIZE + payload.size()));
    writer.U8(format.ucFormat).U32(format.ulSampleRate).U8(format.ucBitsPerSample).U8(format.ucChannel).Zeros(1);
    writer.Bytes(payload);
    return packet;
}

CPacketSplitter::CPacketSplitter() : m_pBuffer(std::make_unique_for_overwrite<uint8_t[]>(SPLITTER_BUFFER_SIZE)) {}

// Moves the bytes not yet taken to the front, with memmove since source and target may overlap.
std::span<uint8_t> CPacketSplitter::Room() {
    const ByteView held = Held();
    std::memmove(m_pBuffer.get(), held.data(), held.size());
    m_ulBegin = 0;
    m_ulEnd = held.size();
    return {m_pBuffer.get() + m_ulEnd, SPLITTER_BUFFER_SIZE - m_ulEnd};
}

// If too few bytes are there, nothing is consumed and the same call can be repeated after the next
// Commit.
std::optional<ByteView> CPacketSplitter::Take(size_t ulCount) {
    const ByteView held = Held();
    if (held.size() < ulCount) return {};
    m_ulBegin += ulCount;
    return held.first(ulCount);
}

// Empty means that more bytes are needed, be it for the head or for the body. A body of 1986 bytes
// makes a packet of 2000, the largest handed out. With 1987 it is dropped once it has arrived
// whole, and the loop goes on with the next head, so the stream stays in step.
std::optional<ByteView> CPacketSplitter::TakePacket() {
    while (Held().size() >= PACKET_HEAD_SIZE) {
        const uint16_t usBodySize = MEDIA_PACKET_HEAD::Read(Held()).m_wPackDataLen;
        const auto packet = Take(PACKET_HEAD_SIZE + usBodySize);
        if (!packet || packet->size() <= MAX_PACKLEN) return packet;
        LOG_ERROR("CNetVideoReceiver::TcpMediaDataReceive m_wPackDataLen(%d) greater than INGRESS_MAX_PACKET(%zu)",
                  usBodySize, MAX_PACKLEN);
    }
    return {};
}
