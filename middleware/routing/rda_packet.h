#pragma once

#include "middleware/routing/decoder_conn.h"
#include "middleware/routing/rda_msg.h"

/// One request to a decoder and the response to it. A packet serves one exchange only, so a late response
/// cannot reach a later request.
struct CRDAPacket {
    const DecoderConn m_pDecoderConnHandle;
    const RDA_MSG_HEAD m_stRequestHead;
    const std::vector<uint8_t> m_SendBuff;
    std::vector<uint8_t> m_RecvBuff;  ///< guarded by the manager until the packet leaves its list
    ULX_EVENT m_ReadEvent;
};

/// The requests that await a response. Requesting threads take, wait and release; the event thread delivers.
class CRDAPacketMgr {
public:
    static constexpr size_t MAX_PACKETS = 64;

    /// Null while MAX_PACKETS requests are waiting.
    std::shared_ptr<CRDAPacket> GetRDAPacket(DecoderConn pConn, const RDA_MSG_HEAD& head, std::vector<uint8_t> request);
    /// Waits, then releases the packet. The response; empty if the time ran out or the connection was lost.
    std::vector<uint8_t> WaitReadPacketEv(const std::shared_ptr<CRDAPacket>& pPacket, uint32_t timeoutMs);
    void ReleaseRDAPacket(const std::shared_ptr<CRDAPacket>& pPacket);

    /// False unless a request of that number and matching type was made on that very connection and still waits.
    bool DeliverResponse(const DecoderConn& pConn, const RDA_MSG_HEAD& head, ByteView response);
    /// Ends the waits for a connection on which no response can come any more.
    void AbandonRequests(const DecoderConn& pConn);

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CRDAPacket>> m_WorkList;
};
