#include "middleware/signalling/packet.h"

#include "middleware/runtime/log.h"

void CKroPacket::Reset() {
    m_buffer.clear();
    Address(0, {});
}

void CKroPacket::Address(uint16_t usTransNum, const KRO_SESSION_ID& session) {
    m_usTransNum = usTransNum;
    m_szSessionID = session;
}

CByteWriter CKroPacket::Begin(KRO_MSG_TYPE type) {
    return BeginWithoutSession(type).Bytes(AsBytes({m_szSessionID.data(), m_szSessionID.size()}));
}

CByteWriter CKroPacket::BeginWithoutSession(KRO_MSG_TYPE type) {
    m_buffer.clear();
    return CByteWriter(m_buffer).U16(KRO_PROTOCOL_VERSION).U16(type).U16(m_usTransNum).U16(0);
}

bool CKroPacket::Finish() {
    if (m_buffer.empty() || m_buffer.size() > PACKET_MAXSIZE) return false;
    CByteWriter(m_buffer).At(CKroFramer::LENGTH_OFFSET).U16(m_buffer.size());
    return true;
}

std::optional<uint32_t> CKroPacket::StandardResp(const char* request) const {
    if (GetMsgType() != MSG_ERROR_RESP) return std::nullopt;
    CByteReader body = Body();
    const uint16_t usRequestType = body.U16();
    const uint32_t ulErrorCode = body.U32();
    LOG_AT(ulErrorCode ? LOG_LEVEL_ERROR : LOG_LEVEL_INFO,
           "Standard Error Resp of %s. TransNum is 0x%04X. RequestMsgType is 0x%04X. ErrCode is 0x%04X.", request,
           GetTransNum(), usRequestType, ulErrorCode);
    return ulErrorCode;
}

CKroPacketPool::Loan CKroPacketPool::GetIdlePacket() {
    std::unique_ptr<CKroPacket> packet;
    if (m_idle.popFrontEv(packet, 0, false) != ULX_OK) packet = std::make_unique<CKroPacket>();
    return Loan(packet.release(), {this});
}

void CKroPacketPool::SetPacketIdle(std::unique_ptr<CKroPacket> packet) {
    packet->Reset();
    m_idle.pushBackEv(std::move(packet));  // one too many is simply freed
}
