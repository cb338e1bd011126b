#pragma once

#include <memory>
#include <optional>
#include <string>

#include "middleware/routing/rda_msg.h"
#include "platform/text/bytes.h"

constexpr size_t LEN_RDA_MSG_HEAD = 28;
constexpr size_t MAX_RDA_MSG_LENGTH = 16384;
constexpr size_t MAX_MD5KEY_LENGTH = 128;

/// Turns remote-decoder messages into authenticated packets and back. It knows no socket, takes any bytes,
/// and after Init serves any number of threads.
class CRDAProtStack {
public:
    /// False, and the old key stays, from MAX_MD5KEY_LENGTH bytes up.
    bool Init(std::string_view key);

    /// Also stores the packet's length in the message's header.
    std::vector<uint8_t> EncodeMsg(CRDAMsg& message) const;
    /// The message at the start of `packet`; null unless it is authentic, of a known type and well-formed.
    std::unique_ptr<CRDAMsg> DecodeMsg(ByteView packet) const;
    /// Whether `packet` begins with a whole packet that was made with the key.
    bool IsAuthentic(ByteView packet) const;

    /// Nothing for too few bytes, or for a length that no packet can have. The header is not authenticated.
    static std::optional<RDA_MSG_HEAD> GetMsgHeadFromBuff(ByteView packet);
    /// An empty message of the header's type, with that header; null for an unknown type.
    static std::unique_ptr<CRDAMsg> CreateRDAMsg(const RDA_MSG_HEAD& head);
    static void Print(CRDAMsg& message);
    /// Deletes a message of any class and leaves the pointer empty.
    static void DeleteRDAMsg(std::unique_ptr<CRDAMsg>& pMessage);

private:
    std::string m_szMD5Key;
};
