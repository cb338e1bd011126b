#include "middleware/routing/rda_packet.h"

#include "middleware/runtime/log.h"

std::shared_ptr<CRDAPacket> CRDAPacketMgr::GetRDAPacket(DecoderConn pConn, const RDA_MSG_HEAD& head,
                                                        std::vector<uint8_t> request) {
    const std::lock_guard lock(m_mutex);
    if (m_WorkList.size() < MAX_PACKETS) {
        return m_WorkList.emplace_back(new CRDAPacket{std::move(pConn), head, std::move(request)});
    }
    LOG_WARNING("CRDAPacketMgr::GetRDAPacket fail, because no free RDAPacket, return NULL.");
    return nullptr;
}

std::vector<uint8_t> CRDAPacketMgr::WaitReadPacketEv(const std::shared_ptr<CRDAPacket>& pPacket, uint32_t timeoutMs) {
    const uint16_t usPacketNo = pPacket->m_stRequestHead.PackID;
    LOG_INFO("start WaitReadPacketEv, ReadEvent(0x%x) RDAPacket(0x%x) PacketNo(%d).", usPacketNo, usPacketNo,
             usPacketNo);
    if (const uint32_t result = ULX_WaitEvent(pPacket->m_ReadEvent, timeoutMs)) {
        LOG_ERROR("WaitEvent  fail, ret = %d.", result);
    } else {
        LOG_INFO("end WaitReadPacketEv, ReadEvent(0x%x) RDAPacket(0x%x) PacketNo(%d).", usPacketNo, usPacketNo,
                 usPacketNo);
    }
    ReleaseRDAPacket(pPacket);
    const std::lock_guard lock(m_mutex);  // a response may be copied in until the packet has left the list
    return std::move(pPacket->m_RecvBuff);
}

void CRDAPacketMgr::ReleaseRDAPacket(const std::shared_ptr<CRDAPacket>& pPacket) {
    const uint16_t usPacketNo = pPacket->m_stRequestHead.PackID;
    const std::lock_guard lock(m_mutex);
    if (std::erase(m_WorkList, pPacket) == 0) {
        LOG_WARNING(
            "RDAPacketMgr::ReleaseRDAPacket, release RDAPacket(0x%x, PacketNo %d) fail. because not exist in "
            "work list",
            usPacketNo, usPacketNo);
        return;
    }
    LOG_INFO("release RDAPacket(0x%x, PacketNo %d) success.", usPacketNo, usPacketNo);
}

bool CRDAPacketMgr::DeliverResponse(const DecoderConn& pConn, const RDA_MSG_HEAD& head, ByteView response) {
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find_if(m_WorkList, [&](const auto& pPacket) {
        const RDA_MSG_HEAD& request = pPacket->m_stRequestHead;
        return pPacket->m_pDecoderConnHandle == pConn && request.PackID == head.PackID &&
               (request.MsgType | RDA_MSG_RESPONSE) == head.MsgType && pPacket->m_RecvBuff.empty();
    });
    if (found == m_WorkList.end()) {
        LOG_ERROR("CRDAPacketMgr::FindRDAPacket,find RDAPacket fail, return NULL, PacketNo is %d", head.PackID);
        return false;
    }
    (*found)->m_RecvBuff.assign(response.begin(), response.end());
    ULX_SetEvent((*found)->m_ReadEvent);
    return true;
}

void CRDAPacketMgr::AbandonRequests(const DecoderConn& pConn) {
    const std::lock_guard lock(m_mutex);
    for (const auto& pPacket : m_WorkList) {
        if (pPacket->m_pDecoderConnHandle == pConn) ULX_SetEvent(pPacket->m_ReadEvent);
    }
}
