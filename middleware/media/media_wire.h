#pragma once

// The bytes of a media connection, in both directions and without sockets. See docs/media_stream.md.

#include <memory>
#include <optional>

#include "middleware/api/streams.h"
#include "middleware/media/frame.h"

inline constexpr size_t MEDIA_REQUEST_SIZE = 40;  ///< in the relay form
inline constexpr size_t MEDIA_REPLY_SIZE = 34;
inline constexpr size_t PACKET_HEAD_SIZE = 14;
inline constexpr size_t STREAM_HEADER_SIZE = 10;
/// The largest packet, with its head, that is received.
inline constexpr size_t MAX_PACKLEN = 2000;
/// The size of the packets that the relay sends.
inline constexpr size_t RELAY_PACKET_SIZE = 1400;
inline constexpr size_t MAX_TALK_PAYLOAD = 1383;

std::vector<uint8_t> MakeMediaRequest(bool bUseVTDU, std::string_view streamKey, uint32_t ulStreamID);
/// The relay form, with its type in either byte order.
bool IsMediaRequest(ByteView message);

std::vector<uint8_t> MakeMediaReply();
/// Tells the reply from the packets among the datagrams.
bool IsMediaReply(ByteView datagram);
uint32_t MediaReplyError(ByteView reply);

struct MEDIA_PACKET_HEAD {
    uint32_t ulFrameID = 0;
    uint32_t ulFrameDataLen = 0;
    uint8_t ucKeyFrame = 0;  ///< or END_OF_DOWNLOAD
    uint8_t ucPackID = 0;
    uint8_t ucPackCount = 0;
    uint16_t m_wPackDataLen = 0;

    static MEDIA_PACKET_HEAD Read(ByteView packet);
    void Write(CByteWriter& writer) const;
};

/// Appends the packets that relay a frame of FRAME_HEADER_SIZE to MAX_FRAME_SIZE bytes. All but the last have
/// RELAY_PACKET_SIZE.
void PackFrame(ByteView frame, uint32_t ulFrameID, std::vector<uint8_t>& packets);

/// The frame behind the stream header; nothing if its sizes disagree with its length.
std::optional<ByteView> UnwrapFrame(ByteView wireFrame);

std::vector<uint8_t> MakeTalkPacket(uint16_t usSequence, const AUDIO_DATA_FORMAT& format, ByteView payload);

/// Cuts the bytes of a TCP connection into packets, wherever the reads happened to end.
class CPacketSplitter {
public:
    CPacketSplitter();

    /// Where the next bytes go. Call it once nothing more can be taken: that makes room, and ends the life of
    /// the views handed out so far.
    std::span<uint8_t> Room();
    void Commit(size_t ulCount) { m_ulEnd += ulCount; }

    /// The next `ulCount` bytes, once they are all there.
    std::optional<ByteView> Take(size_t ulCount);
    /// The next whole packet. One above MAX_PACKLEN is passed over, body and all.
    std::optional<ByteView> TakePacket();
    /// A packet has begun: its head is there, its body not yet.
    bool HoldsPacketHead() const { return Held().size() >= PACKET_HEAD_SIZE; }

private:
    ByteView Held() const { return {m_pBuffer.get() + m_ulBegin, m_ulEnd - m_ulBegin}; }

    const std::unique_ptr<uint8_t[]> m_pBuffer;
    size_t m_ulBegin = 0;
    size_t m_ulEnd = 0;
};
