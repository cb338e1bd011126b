#include "middleware/media/net_egress.h"

#include "middleware/media/fail.h"
#include "middleware/media/media_wire.h"
#include "middleware/media/relay_port.h"
#include "middleware/media/tuning.h"

namespace {

/// A relay that joins a running stream gets the frames since the last key frame all at once; the decoder should not.
constexpr uint32_t BACKLOG_PACE_MS = 20;
/// What a packet carries besides its head.
constexpr uint32_t PACK_BODY_SIZE = RELAY_PACKET_SIZE - PACKET_HEAD_SIZE;

}  // namespace

CNetEgress::CNetEgress() : CEgress(enNetEgress) {}

CNetEgress::~CNetEgress() {
    ClosePort();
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
    LOG_INFO("CNetEgress::Init BussinessID=%d,pBussiness=0x%lx,EgressID=%d,Port=%d,m_lProtocolType=%d",
             business.m_lBusinessID, reinterpret_cast<uintptr_t>(&business), ulID, business.m_usRemoteDispatchPort,
             ulProtocol);

    ClosePort();
    const bool bTcp = ulProtocol == PROTOCOL_TYPE_TCP;
    auto pPort = std::make_unique<CRelayPort>(*param.pConnMgr, business.m_ulDecoderIP);
    if (!pPort->Open(bTcp, business.m_usRemoteDispatchPort)) {
        bTcp ? LOG_ERROR("CNetEgress::Init regTcpServer Failed,EgressID=%d", ulID)
             : LOG_ERROR("CNetEgress::Init regUdpSocket Failed,EgressID=%d", ulID);
        return RAVO_ERROR_IEGRESS_REG_UDP_FAILED;
    }
    m_pPort = std::move(pPort);
    // Over TCP the keep-alive sends nothing, and says so.
    if (const uint32_t ulResult = StartThread(
            "relay send", {.ulIdleMs = TuningOf(param).ulRelayKeepAliveMs, .ulBacklogPaceMs = BACKLOG_PACE_MS})) {
        return ulResult;
    }
    const auto [udpHandle, tcpSerHandle, tcpConnHandle] = m_pPort->Handles();
    LOG_INFO("CNetEgress::Init Execute Succeed,EgressID=%d,UdpHandle=0x%lx,TcpSerHandle=0x%lx,TcpConnHandle=0x%lx",
             ulID, udpHandle, tcpSerHandle, tcpConnHandle);
    return RAVO_OK;
}

uint32_t CNetEgress::StartEgress(const CBusiness& business) {
    const uint32_t ulID = GetEgressID();
    if (!dynamic_cast<const CVideoBusiness*>(&business)) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::StartEgress pVideoBusiness is NULL,EgressID=%d", ulID);
    }
    if (!m_pPort) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::StartEgress No port,EgressID=%d", ulID);
    m_pszSendBuffer.reserve(RELAY_PACKET_SIZE);
    m_bIsRunning = true;
    LOG_INFO("CNetEgress::StartEgress BussinessID=%d,pBussiness=0x%lx,EgressID=%d Succeed", business.m_lBusinessID,
             reinterpret_cast<uintptr_t>(&business), ulID);
    return RAVO_OK;
}

void CNetEgress::ClosePort(bool bStopEgress) {
    m_bIsRunning = false;
    if (m_pPort) m_pPort->Close();
    bStopEgress ? StopThread() : JoinThread();
    m_pPort.reset();
    m_pszSendBuffer = {};
}

uint32_t CNetEgress::StopEgress() {
    ClosePort(true);
    LOG_INFO("CNetEgress::StopEgress Execute Succeed,EgressID=%d", GetEgressID());
    return RAVO_OK;
}

uint32_t CNetEgress::Release() {
    ClosePort();
    LOG_INFO("CNetEgress::Release Execute Succeed,EgressID=%d", GetEgressID());
    return RAVO_OK;
}

uint32_t CNetEgress::InsertBuffer(ByteView frame) {
    const uint32_t ulID = GetEgressID();
    if (frame.empty()) {
        const uint32_t ulResult = SendUDPHeartBeat();
        if (ulResult == RAVO_OK) {
            LOG_INFO("CNetEgress::InsertBuffer,SendUDPHeartBeat successfully,EgressID=%d", ulID);
        } else {
            LOG_ERROR("CNetEgress::InsertBuffer,fail to SendUDPHeartBeat ,EgressID=%d", ulID);
        }
        return ulResult;
    }
    if (!m_bIsRunning) return RAVO_ERROR_IEGRESS_NOT_STARTED;
    if (frame.size() < FRAME_HEADER_SIZE || frame.size() > MAX_FRAME_SIZE) return RAVO_ERROR_PARAM;
    if (++m_ulFrameID == 0) m_ulFrameID = 1;
    if (!m_pPort->IsRDRequestReceived()) {
        LOG_INFO("CNetEgress::InsertBuffer No RDRequest Received,EgressID=%d", ulID);
        return RAVO_OK;
    }

    const uint32_t ulCount = GetPackCount(static_cast<uint32_t>(frame.size()));
    for (uint32_t ulIndex = 0; ulIndex < ulCount && m_bIsRunning; ++ulIndex) {
        PackByIndex(frame, ulCount, ulIndex, m_pszSendBuffer);
        if (SendPack(m_pszSendBuffer) < 1) {
            // The decoder has gone, or cannot keep up: the relay ends.
            m_bIsRunning = false;
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_SEND_FAILED, "CNetEgress::InsertBuffer, fail to SendPack,EgressID=%d",
                              ulID);
        }
    }
    LOG_DEBUG("CNetEgress::InsertBuffer Execute Succeed,EgressID=%d", ulID);
    return RAVO_OK;
}

uint32_t CNetEgress::GetPackCount(uint32_t ulLength) const {
    // The first packet carries the stream header as well.
    const uint32_t ulCount = (ulLength + STREAM_HEADER_SIZE + PACK_BODY_SIZE - 1) / PACK_BODY_SIZE;
    LOG_DEBUG("CNetEgress::GetPackCount PackCount=%d EgressID=%d Succeed", ulCount, GetEgressID());
    return ulCount;
}

uint32_t CNetEgress::PackByIndex(ByteView frame, uint32_t ulCount, uint32_t ulIndex,
                                 std::vector<uint8_t>& packet) const {
    const bool bFirst = ulIndex == 0;
    const size_t ulOffset = bFirst ? 0 : size_t{PACK_BODY_SIZE} * ulIndex - STREAM_HEADER_SIZE;
    const ByteView part = frame.subspan(ulOffset).first(
        std::min<size_t>(frame.size() - ulOffset, PACK_BODY_SIZE - (bFirst ? STREAM_HEADER_SIZE : 0)));
    const size_t ulBodySize = (bFirst ? STREAM_HEADER_SIZE : 0) + part.size();

    packet.clear();
    CByteWriter writer(packet);
    MEDIA_PACKET_HEAD{.ulFrameID = m_ulFrameID,
                      .ulFrameDataLen = static_cast<uint32_t>(frame.size() - FRAME_HEADER_SIZE),
                      .ucKeyFrame = KRO_MEDIA_FRAME_HEADER::Read(frame).ucKeyFrame,
                      .ucPackID = static_cast<uint8_t>(ulIndex),
                      .ucPackCount = static_cast<uint8_t>(ulCount),
                      .m_wPackDataLen = static_cast<uint16_t>(ulBodySize)}
        .Write(writer);
    if (bFirst) writer.Zeros(STREAM_HEADER_SIZE - sizeof(uint32_t)).U32(m_ulFrameID);
    writer.Bytes(part);
    LOG_DEBUG("CNetEgress::PackByIndex DataLen=%zu EgressID=%d Succeed", packet.size(), GetEgressID());
    return static_cast<uint32_t>(packet.size());
}

int32_t CNetEgress::SendPack(ByteView packet) const {
    const int32_t lResult = m_pPort->Send(packet);
    LOG_DEBUG("CNetEgress::SendPack SendResult=%d,EgressID=%d", lResult, GetEgressID());
    return lResult;
}

uint32_t CNetEgress::SendUDPHeartBeat() const {
    if (!m_pPort || !m_pPort->IsUdp()) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetEgress::SendUDPHeartBeat, udphandle is null.");
    }
    m_pPort->SendUDPHeartBeat();
    LOG_INFO("Exit CNetEgress::SendUDPHeartBeat successfully.");
    return RAVO_OK;
}
