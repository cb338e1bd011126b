#pragma once

// What all messages of the access-server protocol have in common; docs/signalling.md has the tables.

#include <optional>

#include "middleware/api/record.h"
#include "platform/text/bytes.h"

inline constexpr uint16_t KRO_PROTOCOL_VERSION = 0x0100;
inline constexpr size_t KRO_HEADER_SIZE = 8;
/// Where the body of a message with a session ID begins.
inline constexpr size_t KRO_BODY_OFFSET = KRO_HEADER_SIZE + RAVO_ID_LEN;
inline constexpr size_t PACKET_MAXSIZE = 65535;

/// Set in the transaction number of our answers to the server's requests, and perhaps in its answers to ours.
inline constexpr uint16_t KRO_ANSWER_BIT = 0x8000;

enum KRO_MSG_TYPE : uint16_t {
    MSG_ERROR_RESP = 0x0001,
    MSG_HEART_BEAT = 0x0002,
    MSG_DEVICE_STATUS = 0x0003,
    MSG_STATUS_NOTIFY = 0x0019,
    MSG_LOGIN = 0x1100,
    MSG_LOGOUT = 0x1102,
    MSG_CHECK_VERSION = 0x1106,
    MSG_GET_SMS_INFO = 0x1132,
    MSG_GET_SMS_INFO_RESP = 0x1133,
    MSG_KEY_FRAME = 0x1208,
    MSG_START_REAL_VIDEO = 0x1300,
    MSG_STOP_REAL_VIDEO = 0x1305,
    MSG_STREAM_SHUTDOWN = 0x130D,
    MSG_SWITCH_VIDEO = 0x1330,
    MSG_ACD_SWITCH_VIDEO = 0x1331,
    MSG_GET_DEVICE_PARAM = 0x1400,
    MSG_SET_DEVICE_PARAM = 0x1404,
    MSG_SET_BOOKMARK = 0x1606,
    MSG_START_MANUAL_RECORD = 0x160A,
    MSG_STOP_MANUAL_RECORD = 0x160C,
    MSG_QUERY_MANUAL_RECORD = 0x160E,
    MSG_MANUAL_RECORD_STATUS = 0x1612,
    MSG_DEVICE_CONTROL = 0x1702,
    MSG_PTZ_STATUS = 0x1705,
    MSG_LOCK_PTZ = 0x170A,
    MSG_UNLOCK_PTZ = 0x170E,
    MSG_RESTART_DEVICE = 0x1714,
    MSG_DCA_PTZ_CONTROL = 0x1717,
    MSG_ACD_PTZ_CONTROL = 0x1718,
    MSG_QUERY_FRONT_RECORD = 0x1900,
    MSG_QUERY_RECORD = 0x1914,
    MSG_QUERY_EVENT_RECORD = 0x1930,
    MSG_START_RECORD_CHANNEL = 0x1B00,
    MSG_VCR = 0x1B04,
    MSG_MEDIA_PROGRESS = 0x1B07,
    MSG_MEDIA_PROGRESS_RESP = 0x1B08,
    MSG_CHANGE_PASSWORD = 0x1C22,
    MSG_QUERY_PTZ_AUTH = 0x1C23,
    MSG_GET_MOTION_DETECT = 0x1D00,
    MSG_SET_MOTION_DETECT = 0x1D04,
    MSG_ALARM = 0x1F0B,
    MSG_GET_DEVICE_LIST = 0x5045,
    MSG_CONSOLE_REGISTER = 0xF050,
};

/// Writes the head of an element; the caller goes on to write its `length` bytes.
inline CByteWriter& SetTLV(CByteWriter& writer, uint16_t type, uint16_t length) {
    return writer.U16BE(type).U16BE(length);
}

/// The value of the first element of `type` that lies wholly in the area and has a length in the given range.
std::optional<ByteView> FindTLV(ByteView area, uint16_t type, size_t minLength = 0, size_t maxLength = PACKET_MAXSIZE);

/// The value of the first element of exactly that type and length.
std::optional<ByteView> GetValueOfTLV(ByteView area, uint16_t type, size_t length);

/// Fills a record's terminated text from a field on the wire that is one byte shorter.
inline void ReadTerminated(CByteReader& reader, std::span<char> field) {
    reader.CopyTo(field.first(field.size() - 1));
    field.back() = '\0';
}

/// A notification's list, for entries that are laid out on the wire as they are in memory.
/// Nothing if the message ends before the last of them.
template <ListHead Head>
std::optional<std::vector<uint8_t>> ReadList(const Head& head, CByteReader entries) {
    std::vector<uint8_t> list = MakeList(head, {});
    CByteWriter(list).Bytes(entries.Bytes(head.Count() * sizeof(typename Head::Entry)));
    return entries.Ok() ? std::optional(std::move(list)) : std::nullopt;
}

/// A code of the server and what our callers get for it.
struct KRO_ERROR_MAPPING {
    uint32_t ulServerCode;
    uint32_t ulResult;
};

uint32_t ConvertErrorCode(std::span<const KRO_ERROR_MAPPING> table, uint32_t ulServerCode, uint32_t ulDefault);

/// Cuts a byte stream into messages, however it was divided on its way.
class CKroFramer {
public:
    /// Where a feed stopped: at a length that cannot be (nothing after it can be framed), or at a message that is
    /// not yet whole, which the next feed may complete.
    struct FEED_END {
        bool bFramed = true;
        size_t ulLeft = 0;          ///< bytes kept for the next feed
        size_t ulPacketLength = 0;  ///< of the message that they begin; 0 while its header is incomplete
        explicit operator bool() const { return bFramed; }
    };

    /// Calls `handle(ByteView)` for each message that `bytes` completes, and keeps the rest.
    FEED_END Feed(ByteView bytes, auto handle) {
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
        CByteReader stream(m_pending);
        FEED_END end;
        while (stream.Remaining() >= KRO_HEADER_SIZE) {
            const size_t length = CByteReader(stream).Skip(LENGTH_OFFSET).U16();
            if (length < KRO_HEADER_SIZE) {
                Clear();
                return {.bFramed = false, .ulPacketLength = length};
            }
            if (length > stream.Remaining()) {
                end.ulPacketLength = length;
                break;
            }
            handle(stream.Bytes(length));
        }
        end.ulLeft = stream.Remaining();
        m_pending.erase(m_pending.begin(), m_pending.begin() + stream.Position());
        return end;
    }

    void Clear() { m_pending.clear(); }

    static constexpr size_t LENGTH_OFFSET = 6;

private:
    std::vector<uint8_t> m_pending;
};
