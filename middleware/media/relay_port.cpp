#include "middleware/media/relay_port.h"

#include "middleware/media/fail.h"
#include "middleware/media/media_wire.h"

CRelayPort::CRelayPort(CConnMgr& connMgr, uint32_t ulDecoderIP) : m_connMgr(connMgr), m_ulDecoderIP(ulDecoderIP) {
    for (auto& handle : m_tcpConnHandles) handle.m_pPort = this;
}

bool CRelayPort::Open(bool bTcp, uint16_t usPort) {
    const CNetworkAddr local{.m_usPort = htons(usPort)};
    return (bTcp ? m_connMgr.regTcpServer(local, m_tcpSerHandle) : m_connMgr.regUdpSocket(local, m_udpHandle, false)) ==
           0;
}

void CRelayPort::Close() {
    if (m_udpHandle.GetSocket()) m_connMgr.removeUdpSocket(m_udpHandle);
    // The listener first: it hands out the connections.
    if (m_tcpSerHandle.GetSocket()) m_connMgr.removeTcpServer(m_tcpSerHandle);
    for (auto& handle : m_tcpConnHandles) {
        if (handle.GetSocket()) m_connMgr.removeTcpClient(handle);
    }
}

bool CRelayPort::IsRDRequestReceived() const {
    const std::lock_guard lock(m_requestMutex);
    return m_pSocket != nullptr;
}

bool CRelayPort::Send(ByteView packets) const {
    const size_t ulSendSize = m_pSocket->IsStream() ? packets.size() : RELAY_PACKET_SIZE;
    for (CByteReader rest(packets); rest.Remaining() > 0;) {
        const ByteView part = rest.Bytes(ulSendSize);
        if (m_pSocket->Send(part, ULX_INFINITE, &m_peer) != std::ssize(part)) return false;
    }
    return true;
}

bool CRelayPort::SendUDPHeartBeat() const {
    return IsRDRequestReceived() && !m_pSocket->IsStream() && Send(m_heartBeat);
}

bool CRelayPort::HandleRequest(ByteView request, const CNetworkAddr& peer, std::shared_ptr<CSocket> pSocket) {
    const std::lock_guard lock(m_requestMutex);
    if (m_pSocket || peer.m_lIpAddr != m_ulDecoderIP) return false;
    if (!IsMediaRequest(request)) {
        LOG_WARNING("CNetEgress::handle_recv Wrong MsgLen=%zu or MsgType", request.size());
        return false;
    }
    // Nothing has been sent on this socket yet, so the reply fits without a wait.
    if (pSocket->Send(MakeMediaReply(), 0, &peer) != MEDIA_REPLY_SIZE) return false;
    LOG_INFO("CNetEgress::handle_recv Send Data IP=%s,Port=%d", peer.IpText().c_str(), peer.HostPort());

    m_pSocket = std::move(pSocket);
    m_peer = peer;
    m_heartBeat.assign(request.begin(), request.begin() + MEDIA_REPLY_SIZE);
    return true;
}

void CRelayPort::CNetEgressUdpHandle::handle_recv() {
    uint8_t buffer[MEDIA_REQUEST_SIZE + 1];  // so that a longer datagram is not mistaken for a request
    CNetworkAddr sender;
    const int32_t lCount = recv(buffer, sender, false);
    if (lCount <= 0 || !m_port.HandleRequest(ByteView(buffer, lCount), sender, GetSocket())) setHandleRecv(true);
}

void CRelayPort::CNetEgressTcpConnHandle::handle_recv() {
    uint8_t buffer[MEDIA_REQUEST_SIZE];
    const int32_t lCount = recv(std::span(buffer).subspan(m_request.size()), false);
    if (lCount > 0) m_request.insert(m_request.end(), buffer + m_request.size(), buffer + m_request.size() + lCount);
    if (lCount >= 0 && m_request.size() < MEDIA_REQUEST_SIZE) return setHandleRecv(true);
    // Shut down, not removed: the handle stays registered until Close has waited for this hook.
    if (lCount < 0 || !m_pPort->HandleRequest(m_request, GetPeerAddr(), GetSocket())) GetSocket()->Shutdown();
}

int32_t CRelayPort::CNetEgressTcpSerHandle::handle_accept(const CNetworkAddr& peer, CTcpConnHandle*& pConnHandle) {
    if (m_port.IsRDRequestReceived() || peer.m_lIpAddr != m_port.m_ulDecoderIP) {
        LOG_WARNING("CNetEgressTcpSerHandle::handle_accept Refused IP=%s,Port=%d", peer.IpText().c_str(),
                    peer.HostPort());
        return RAVO_ERROR_IEGRESS_REG_UDP_FAILED;
    }
    LOG_INFO("CNetEgressTcpSerHandle::handle_accept IP=%s,Port=%d", peer.IpText().c_str(), peer.HostPort());
    pConnHandle = &m_port.TakeConnHandle();
    return 0;
}

CTcpConnHandle& CRelayPort::TakeConnHandle() {
    CNetEgressTcpConnHandle& handle = m_tcpConnHandles[m_ulAccepted++ % m_tcpConnHandles.size()];
    if (handle.GetSocket()) m_connMgr.removeTcpClient(handle);
    handle.m_request.clear();
    return handle;
}
