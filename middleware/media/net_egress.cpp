#include "middleware/media/net_egress.h"

#include "middleware/media/fail.h"
#include "middleware/media/media_wire.h"
#include "middleware/media/relay_port.h"
#include "middleware/media/tuning.h"

namespace {

/// A relay that joins a running stream gets the frames since the last key frame all at once; the decoder should not.
constexpr uint32_t BACKLOG_PACE_MS = 20;

}  // namespace

CNetEgress::CNetEgress() : CEgress(enNetEgress) {}

CNetEgress::~CNetEgress() {
    StopEgress();
}

uint32_t CNetEgress::Init(const CBusiness& business, const INIT_PARAM_INFO& param) {
    const uint32_t ulID = GetEgressID();
    if (!param.pConnMgr) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::Init m_pConnMgr is NULL,EgressID=%d", ulID);
    }
    const auto* pVideoBusiness = dynamic_cast<const CVideoBusiness*>(&business);
    if (!pVideoBusiness) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::Init pVideoBusiness is NULL,EgressID=%d", ulID);
    }
    const uint32_t ulProtocol = pVideoBusiness->m_lProtocolType;
    if (ulProtocol > PROTOCOL_TYPE_TCP) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_REG_TCP_FAILED, "CNetEgress::Init ProtocolType Error,EgressID=%d", ulID);
    }
    LOG_INFO("CNetEgress::Init BussinessID=%d,EgressID=%d,Port=%d,m_lProtocolType=%d", business.m_lBusinessID, ulID,
             business.m_usRemoteDispatchPort, ulProtocol);

    StopEgress();
    const bool bTcp = ulProtocol == PROTOCOL_TYPE_TCP;
    auto pPort = std::make_unique<CRelayPort>(*param.pConnMgr, business.m_ulDecoderIP);
    if (!pPort->Open(bTcp, business.m_usRemoteDispatchPort)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_REG_UDP_FAILED, "CNetEgress::Init %s Failed,EgressID=%d",
                          bTcp ? "regTcpServer" : "regUdpSocket", ulID);
    }
    m_pPort = std::move(pPort);
    return StartThread("relay send", {.ulIdleMs = bTcp ? ULX_INFINITE : TuningOf(param).ulRelayKeepAliveMs,
                                      .ulBacklogPaceMs = BACKLOG_PACE_MS});
}

uint32_t CNetEgress::StartEgress(const CBusiness& business) {
    if (!m_pPort) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::StartEgress No port,EgressID=%d", GetEgressID());
    }
    m_bIsRunning = true;
    LOG_INFO("CNetEgress::StartEgress BussinessID=%d,EgressID=%d Succeed", business.m_lBusinessID, GetEgressID());
    return RAVO_OK;
}

uint32_t CNetEgress::StopEgress() {
    m_bIsRunning = false;
    if (m_pPort) m_pPort->Close();
    StopThread();
    m_pPort.reset();
    return RAVO_OK;
}

uint32_t CNetEgress::Release() {
    return StopEgress();
}

uint32_t CNetEgress::InsertBuffer(ByteView frame) {
    if (frame.empty()) {
        if (m_pPort && m_pPort->SendUDPHeartBeat()) return RAVO_OK;
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::InsertBuffer,fail to SendUDPHeartBeat ,EgressID=%d",
                          GetEgressID());
    }
    if (!m_bIsRunning) return RAVO_ERROR_IEGRESS_NOT_STARTED;
    if (frame.size() < FRAME_HEADER_SIZE || frame.size() > MAX_FRAME_SIZE) return RAVO_ERROR_PARAM;
    if (++m_ulFrameID == 0) m_ulFrameID = 1;
    if (!m_pPort->IsRDRequestReceived()) {
        LOG_DEBUG("CNetEgress::InsertBuffer No RDRequest Received,EgressID=%d", GetEgressID());
        return RAVO_OK;
    }

    m_packets.clear();
    PackFrame(frame, m_ulFrameID, m_packets);
    if (m_pPort->Send(m_packets)) return RAVO_OK;
    m_bIsRunning = false;
    return MEDIA_FAIL(RAVO_ERROR_IEGRESS_SEND_FAILED, "CNetEgress::InsertBuffer, fail to SendPack,EgressID=%d",
                      GetEgressID());
}
