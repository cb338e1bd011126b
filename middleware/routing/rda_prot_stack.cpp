/*
 * Builds and takes apart packets made of a 28-byte big-endian header and a body, with a keyed MD5
 * digest in the header. EncodeMsg writes header and body, then fills in the length and last the
 * digest. DecodeMsg goes the other way: IsAuthentic checks length and digest before the message
 * type is looked up in MSG_CLASSES and the body is parsed. The key is the one piece of state; Init
 * sets it and has to finish before other threads encode or decode.
 */
#include "middleware/routing/rda_prot_stack.h"

#include "middleware/routing/rda_log.h"

#include "middleware/runtime/log.h"
#include "middleware/runtime/md5.h"

namespace {

// Follows from the wire order: two 16-bit fields end at 4, the 32-bit length ends at 8, then come
// the 16 digest bytes and 1 + 1 + 2 bytes, which gives LEN_RDA_MSG_HEAD = 28.
constexpr size_t PACK_LENGTH_OFFSET = 4;
constexpr size_t AUTHENTICATOR_OFFSET = 8;
constexpr size_t AUTHENTICATOR_SIZE = sizeof(MD5_DIGEST);

// One row of the type table. `create` is a plain function pointer, so the table can be a
// compile-time constant.
struct MSG_CLASS {
    uint16_t usMsgType;
    const char* pszName;
    std::unique_ptr<CRDAMsg> (*create)();
};

// Takes the number from the class's own TYPE, so a row cannot pair a number with the wrong class.
// The lambda captures nothing, which is what lets it convert to a function pointer.
template <class Msg>
constexpr MSG_CLASS Class(const char* pszName) {
    return {Msg::TYPE, pszName, []() -> std::unique_ptr<CRDAMsg> { return std::make_unique<Msg>(); }};
}

// A class without a row here can still be encoded, as EncodeMsg does not consult the table, but
// CreateRDAMsg refuses its type and so DecodeMsg gives null.
constexpr MSG_CLASS MSG_CLASSES[] = {
    Class<CRDAHeartBeatReq>("RDAHeartBeatReq"),
    Class<CRDAHeartBeatRsp>("RDAHeartBeatRsp"),
    Class<CRDARegisteReq>("RDARegisteReq"),
    Class<CRDARegisteRsp>("RDARegisteRsp"),
    Class<CRDAInitBusinessReq>("RDAInitBusinessReq"),
    Class<CRDAInitBusinessRsp>("RDAInitBusinessRsp"),
    Class<CRDAStartBusinessReq>("RDAStartBusinessReq"),
    Class<CRDAStartBusinessRsp>("RDAStartBusinessRsp"),
    Class<CRDAStopBusinessReq>("RDAStopBusinessReq"),
    Class<CRDAStopBusinessRsp>("RDAStopBusinessRsp"),
    Class<CRDAAudioCtrolReq>("RDAAudioControlReq"),
    Class<CRDAAudioCtrolRsp>("RDAAudioControlRsp"),
    Class<CRDATuneupVolumeReq>("RDATuneupVolumeReq"),
    Class<CRDATuneupVolumeRsp>("RDATuneupVolumeRsp"),
    Class<CRDAUnregisterReq>("RDAUnRegisteReq"),
    Class<CRDAUnregisterRsp>("RDAUnRegisteRsp"),
    Class<CRDAConsoleShutdownReq>("RDAConsoleShutDownReq"),
    Class<CRDAConsoleShutdownRsp>("RDAConsoleShutDownRsp"),
    Class<CRDAErrorNotifyReq>("RDAErrorNotifyReq"),
    Class<CRDAErrorNotifyRsp>("RDAErrorNotifyRsp"),
};

const MSG_CLASS* FindClass(uint16_t usMsgType) {
    const MSG_CLASS* found = std::ranges::find(MSG_CLASSES, usMsgType, &MSG_CLASS::usMsgType);
    return found == std::end(MSG_CLASSES) ? nullptr : found;
}

}  // namespace

bool CRDAProtStack::Init(std::string_view key) {
    // 127 bytes pass and 128 fail. An empty key passes too; CRemoteDecoderMgr::InitRDAProtStack
    // refuses that one beforehand.
    if (key.size() >= MAX_MD5KEY_LENGTH) {
        LOG_CODEC_ERROR("CRDAProtStack::Init, fail. ulKeyLen(0x%04zx) > MAX_MD5KEY_LENGTH(0x%04zx).", key.size(),
                        MAX_MD5KEY_LENGTH);
        return false;
    }
    m_szMD5Key = key;
    return true;
}

std::vector<uint8_t> CRDAProtStack::EncodeMsg(CRDAMsg& message) const {
    RDA_MSG_HEAD& head = message.m_stMsgHead;
    std::vector<uint8_t> packet;
    CByteWriter writer(packet);
    // Length and digest are not known until the body is written, so zeros hold their places.
    writer.U16BE(head.PackType).U16BE(head.PackID).U32BE(0).Zeros(AUTHENTICATOR_SIZE);
    writer.U8(head.ProtType).U8(head.Version).U16BE(head.MsgType);
    message.RegisterAttrs().EncodeBody(writer);

    head.PackLength = packet.size();
    // The length goes in before the digest, which covers it. The authenticator field is still zero
    // while the digest is computed, and IsAuthentic restores that state before it compares.
    writer.At(PACK_LENGTH_OFFSET).U32BE(head.PackLength);
    writer.At(AUTHENTICATOR_OFFSET).Bytes(MD5_SaltedDigest(packet, m_szMD5Key));
    return packet;
}

bool CRDAProtStack::IsAuthentic(ByteView packet) const {
    if (packet.size() < LEN_RDA_MSG_HEAD) {
        LOG_CODEC_ERROR("CRDAProtStack::DecodeMsg,  ulValidLength(0x%04zx)< LEN_RDA_MSG_HEAD(0x%04zx)", packet.size(),
                        LEN_RDA_MSG_HEAD);
        return false;
    }
    const auto head = GetMsgHeadFromBuff(packet);
    if (!head) return false;
    // Bytes after the packet are allowed, missing ones are not: of 40 bytes, a PackLength of 36
    // passes and one of 48 fails. The copy below relies on this check to stay inside the buffer.
    if (head->PackLength > packet.size()) {
        LOG_CODEC_ERROR("CRDAProtStack::DecodeMsg fail, ulPackLength > ulMaxLength(0x%04zx)", packet.size());
        return false;
    }
    // Works on a copy because the digest was made over a zeroed authenticator, while the received
    // one must stay readable in `packet` for the comparison. MD5_SaltedVerify gives 0 for a match.
    std::vector<uint8_t> digested(packet.begin(), packet.begin() + head->PackLength);
    CByteWriter(digested).At(AUTHENTICATOR_OFFSET).Zeros(AUTHENTICATOR_SIZE);
    if (MD5_SaltedVerify(digested, m_szMD5Key, packet.subspan(AUTHENTICATOR_OFFSET, AUTHENTICATOR_SIZE)) == 0) {
        return true;
    }
    LOG_CODEC_LIMITED(LOG_LEVEL_WARNING, "CRDAProtStack::DecodeMsg, check_md5_auth fail.\n");
    return false;
}

std::unique_ptr<CRDAMsg> CRDAProtStack::DecodeMsg(ByteView packet) const {
    if (!IsAuthentic(packet)) return nullptr;
    // Needs no check for an empty result: IsAuthentic has read the same bytes and fails when there
    // is no valid header.
    const RDA_MSG_HEAD head = *GetMsgHeadFromBuff(packet);
    constexpr int32_t FAILED = -1;
    auto message = CreateRDAMsg(head);
    if (!message) {
        LOG_CODEC_ERROR("CRDAProtStack::DecodeMsg,  CreateRDAMsg fail errorcode(0x%04x)", FAILED);
        return nullptr;
    }
    // Cuts off whatever follows the packet, then the header. A PackLength of 28 leaves an empty
    // body; a smaller one has been refused by GetMsgHeadFromBuff.
    const ByteView body = packet.first(head.PackLength).subspan(LEN_RDA_MSG_HEAD);
    if (message->RegisterAttrs().DecodeBody(body, &message->m_receivedLengths)) return message;
    LOG_CODEC_ERROR("CRDAProtStack::DecodeMsg, CRDAMsg::DecodeBody fail errorcode(0x%04x)", FAILED);
    DeleteRDAMsg(message);
    return nullptr;
}

std::optional<RDA_MSG_HEAD> CRDAProtStack::GetMsgHeadFromBuff(ByteView packet) {
    CByteReader reader(packet);
    // Initialisers in braces run in the order written, so the reader walks through the fields in
    // wire order. Moving a line here would misread the header.
    const RDA_MSG_HEAD head{.PackType = reader.U16BE(),
                            .PackID = reader.U16BE(),
                            .PackLength = reader.U32BE(),
                            .ProtType = reader.Skip(AUTHENTICATOR_SIZE).U8(),
                            .Version = reader.U8(),
                            .MsgType = reader.U16BE()};
    if (!reader.Ok()) {
        LOG_CODEC_ERROR("CRDAProtStack::GetMsgHeadFromBuff, ulLength(%zu) < LEN_RDA_MSG_HEAD", packet.size());
    } else if (head.PackLength >= LEN_RDA_MSG_HEAD && head.PackLength <= MAX_RDA_MSG_LENGTH) {
        // Lengths from 28 to 16384 pass, both ends included. Others give nothing, and without a
        // log line.
        return head;
    }
    return std::nullopt;
}

std::unique_ptr<CRDAMsg> CRDAProtStack::CreateRDAMsg(const RDA_MSG_HEAD& head) {
    const MSG_CLASS* const pClass = FindClass(head.MsgType);
    if (!pClass) {
        LOG_CODEC_ERROR("CRDAProtStack::CreateRDAMsg , invalide message type 0x%x", head.MsgType);
        return nullptr;
    }
    auto message = pClass->create();
    message->m_stMsgHead = head;
    return message;
}

void CRDAProtStack::Print(CRDAMsg& message) {
    // Spares the work of listing the attributes when nobody would see the lines.
    if (!CLogCall::IsWanted(LOG_LEVEL_INFO)) return;
    const RDA_MSG_HEAD& head = message.m_stMsgHead;
    const MSG_CLASS* const pClass = FindClass(head.MsgType);
    LOG_INFO("PackType = 0x%04x(1 request packet,2 response packet)", head.PackType);
    LOG_INFO("PackID = %d", head.PackID);
    LOG_INFO("PackLength = %u(0x%04x)", head.PackLength, head.PackLength);
    LOG_INFO("ProtType = 0x%04x", head.ProtType);
    LOG_INFO("Version = 0x%04x", head.Version);
    LOG_INFO("MsgType = 0x%04x, %s", head.MsgType, pClass ? pClass->pszName : "");
    message.RegisterAttrs().Print(message.m_receivedLengths);
}

void CRDAProtStack::DeleteRDAMsg(std::unique_ptr<CRDAMsg>& pMessage) {
    // Its class is known to its own destructor, and only CreateRDAMsg, which refuses unknown types, makes one.
    pMessage.reset();
}
