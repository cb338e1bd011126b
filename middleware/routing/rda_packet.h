#pragma once

#include "middleware/routing/decoder_conn.h"
#include "middleware/routing/rda_msg.h"

/// One request to a decoder and the response to it. A packet serves one exchange only, so a late response
/// cannot reach a later request. Its requester fills it while it is in the manager's list, through the manager.
struct CRDAPacket {
    DecoderConn m_pDecoderConnHandle;  ///< none until the request is addressed; a packet without one gets nothing
    RDA_MSG_HEAD m_stRequestHead{};
    std::vector<uint8_t> m_SendBuff;
    std::vector<uint8_t> m_RecvBuff;  ///< guarded by the manager until the packet leaves its list
    ULX_EVENT m_ReadEvent;
};

/// The requests that await a response. Requesting threads take, fill, wait and release; the event thread delivers.
class CRDAPacketMgr {
public:
    static constexpr size_t MAX_PACKETS = 64;

    /// An empty packet; null while MAX_PACKETS requests are under way.
    std::shared_ptr<CRDAPacket> GetRDAPacket();
    void SetRequest(CRDAPacket& packet, const RDA_MSG_HEAD& head, std::vector<uint8_t> request);
    /// From now on a response that this connection sends may reach the packet.
    void SetDecoderConn(CRDAPacket& packet, DecoderConn pConn);
    /// True when a response came before `timeoutMs`. A lost connection sends none, so its requests wait it out.
    bool WaitReadPacketEv(CRDAPacket& packet, uint32_t timeoutMs) const;
    /// The response; empty if none came.
    std::vector<uint8_t> GetResponse(const CRDAPacket& packet);
    void ReleaseRDAPacket(const std::shared_ptr<CRDAPacket>& pPacket);

    /// False unless a request of that number and matching type was made on that very connection and still waits.
    bool DeliverResponse(const DecoderConn& pConn, const RDA_MSG_HEAD& head, ByteView response);

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CRDAPacket>> m_WorkList;
};
