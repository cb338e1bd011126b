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

CKroPacket::STANDARD_ERROR CKroPacket::ErrorFields() const {
    CByteReader body = Body();
    const uint16_t usRequestType = body.U16();
    return {usRequestType, body.U32()};
}

std::optional<CKroPacket::STANDARD_ERROR> CKroPacket::StandardError() const {
    if (GetMsgType() != MSG_ERROR_RESP) return std::nullopt;
    return ErrorFields();
}

std::optional<uint32_t> CKroPacket::StandardResp(const char* request, std::source_location where) const {
    const auto error = StandardError();
    if (!error) return std::nullopt;
    LOG_FROM(where, LOG_LEVEL_ERROR,
             "Standard Error Resp of %s. TransNum is 0x%04X. RequestMsgType is 0x%04X. ErrCode is 0x%04X.", request,
             GetTransNum(), error->usRequestType, error->ulErrorCode);
    return error->ulErrorCode;
}

uint32_t CKroPacketPool::InitPacketPool() {
    LOG_INFO("InitPacketPool Start.");
    for (size_t j = 1; j <= CAPACITY; ++j) {
        if (const uint32_t result = m_idle.pushBackEv(std::make_unique<CKroPacket>()); result != ULX_OK) {
            LOG_WARNING("In InitPacketPool. pushBackEv Failed. ErrCode is 0x%04X.", result);
        }
    }
    LOG_INFO("InitPacketPool End. Result is 0x%04X.", ULX_OK);
    return ULX_OK;
}

void CKroPacketPool::DrainPacketPool() {
    for (std::unique_ptr<CKroPacket> packet; m_idle.popFrontEv(packet, 0, false) == ULX_OK;) {
    }
}

CKroPacketPool::Loan CKroPacketPool::GetIdlePacket() {
    std::unique_ptr<CKroPacket> packet;
    if (m_idle.popFrontEv(packet, 0, false) != ULX_OK) {
        LOG_WARNING("GetIdlePacket In. There is No Packet Idle.");
        packet = std::make_unique<CKroPacket>();
        packet->m_usNewFlag = 1;
    }
    return Loan(packet.release(), {this});
}

void CKroPacketPool::SetPacketIdle(std::unique_ptr<CKroPacket> packet) {
    LOG_INFO("SetPacketIdle Start. pPacket is %p", static_cast<void*>(packet.get()));
    packet->Reset();
    if (packet->m_usNewFlag == 1) {
        packet.reset();
        return LOG_INFO("SetPacketIdle End. Delete the New Packet Data!");
    }
    // At most as many pool packets come back as went out, so there is room for each.
    const uint32_t result = m_idle.pushBackEv(std::move(packet));
    LOG_INFO("SetPacketIdle End. Result is 0x%04X", result);
}
