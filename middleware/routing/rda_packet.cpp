#include "middleware/routing/rda_packet.h"

#include "middleware/runtime/log.h"

namespace {

/// How the log names a packet and its event, as support staff know them.
unsigned long AddressOf(const void* pObject) {
    return reinterpret_cast<uintptr_t>(pObject);
}

}  // namespace

std::shared_ptr<CRDAPacket> CRDAPacketMgr::GetRDAPacket() {
    const std::lock_guard lock(m_mutex);
    if (m_WorkList.size() < MAX_PACKETS) return m_WorkList.emplace_back(std::make_shared<CRDAPacket>());
    LOG_WARNING("CRDAPacketMgr::GetRDAPacket fail, because no free RDAPacket, return NULL.");
    return nullptr;
}

void CRDAPacketMgr::SetRequest(CRDAPacket& packet, const RDA_MSG_HEAD& head, std::vector<uint8_t> request) {
    const std::lock_guard lock(m_mutex);
    packet.m_stRequestHead = head;
    packet.m_SendBuff = std::move(request);
}

void CRDAPacketMgr::SetDecoderConn(CRDAPacket& packet, DecoderConn pConn) {
    const std::lock_guard lock(m_mutex);
    packet.m_pDecoderConnHandle = std::move(pConn);
}

bool CRDAPacketMgr::WaitReadPacketEv(CRDAPacket& packet, uint32_t timeoutMs) const {
    const unsigned long ulEvent = AddressOf(&packet.m_ReadEvent), ulPacket = AddressOf(&packet);
    const uint16_t usPacketNo = packet.m_stRequestHead.PackID;
    LOG_INFO("start WaitReadPacketEv, ReadEvent(0x%lx) RDAPacket(0x%lx) PacketNo(%d).", ulEvent, ulPacket, usPacketNo);
    if (const uint32_t result = ULX_WaitEvent(packet.m_ReadEvent, timeoutMs)) {
        LOG_ERROR("WaitEvent  fail, ret = %d.", result);
        return false;
    }
    LOG_INFO("end WaitReadPacketEv, ReadEvent(0x%lx) RDAPacket(0x%lx) PacketNo(%d).", ulEvent, ulPacket, usPacketNo);
    return true;
}

std::vector<uint8_t> CRDAPacketMgr::GetResponse(const CRDAPacket& packet) {
    const std::lock_guard lock(m_mutex);  // a response may be copied in until the packet has left the list
    return packet.m_RecvBuff;
}

void CRDAPacketMgr::ReleaseRDAPacket(const std::shared_ptr<CRDAPacket>& pPacket) {
    const unsigned long ulPacket = AddressOf(pPacket.get());
    const std::lock_guard lock(m_mutex);
    const uint16_t usPacketNo = pPacket->m_stRequestHead.PackID;
    if (std::erase(m_WorkList, pPacket) == 0) {
        LOG_WARNING(
            "RDAPacketMgr::ReleaseRDAPacket, release RDAPacket(0x%lx, PacketNo %d) fail. because not exist in "
            "work list",
            ulPacket, usPacketNo);
        return;
    }
    LOG_INFO("release RDAPacket(0x%lx, PacketNo %d) success.", ulPacket, usPacketNo);
}

bool CRDAPacketMgr::DeliverResponse(const DecoderConn& pConn, const RDA_MSG_HEAD& head, ByteView response) {
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find_if(m_WorkList, [&](const auto& pPacket) {
        const RDA_MSG_HEAD& request = pPacket->m_stRequestHead;
        return pPacket->m_pDecoderConnHandle == pConn && request.PackID == head.PackID &&
               (request.MsgType | RDA_MSG_RESPONSE) == head.MsgType && pPacket->m_RecvBuff.empty();
    });
    if (found == m_WorkList.end()) {
        // Anyone who once saw a response can send it again.
        LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_ERROR,
                           "CRDAPacketMgr::FindRDAPacket,find RDAPacket fail, return NULL, PacketNo is %d",
                           head.PackID);
        return false;
    }
    CRDAPacket& packet = **found;
    packet.m_RecvBuff.assign(response.begin(), response.end());
    ULX_SetEvent(packet.m_ReadEvent);
    LOG_INFO("SetReadPacketEv success, ReadEvent(0x%lx) RDAPacket(0x%lx) PacketNo(%d).", AddressOf(&packet.m_ReadEvent),
             AddressOf(&packet), head.PackID);
    return true;
}
