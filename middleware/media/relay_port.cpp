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

int32_t CRelayPort::Send(ByteView packet) const {
    const ssize_t lSent = m_pSocket->Send(packet, ULX_INFINITE, &m_peer);
    return lSent == std::ssize(packet) ? static_cast<int32_t>(lSent) : -1;
}

void CRelayPort::SendUDPHeartBeat() const {
    if (!IsRDRequestReceived()) return LOG_ERROR("CNetEgressUdpHandle::SendUDPHeartBeat, udphandle does not run.");
    Send(m_heartBeat);
}

std::array<uintptr_t, 3> CRelayPort::Handles() const {
    const auto address = [](const CHandle& handle) {
        return handle.GetSocket() ? reinterpret_cast<uintptr_t>(&handle) : uintptr_t{0};
    };
    // The connections are handed out later; the first is the one to come.
    const uintptr_t tcpConn = m_tcpSerHandle.GetSocket() ? reinterpret_cast<uintptr_t>(&m_tcpConnHandles[0]) : 0;
    return {address(m_udpHandle), address(m_tcpSerHandle), tcpConn};
}

bool CRelayPort::HandleRequest(ByteView request, const CNetworkAddr& peer, std::shared_ptr<CSocket> pSocket,
                               const REQUEST_TEXTS& texts) {
    const std::lock_guard lock(m_requestMutex);
    if (m_pSocket || peer.m_lIpAddr != m_ulDecoderIP) return false;
    // Until the decoder's request has come, anyone who shares or forges its address may send what he likes.
    LOG_LIMITED(LOG_LEVEL_INFO, texts.pszPeer, peer.IpText().c_str(), peer.HostPort());
    if (request.size() != MEDIA_REQUEST_SIZE) {
        LOG_LIMITED(LOG_LEVEL_WARNING, texts.pszWrongLength, static_cast<int>(request.size()));
        return false;
    }
    if (!IsMediaRequest(request)) {
        LOG_LIMITED(LOG_LEVEL_WARNING, texts.pszWrongType, CByteReader(request).At(sizeof(uint16_t)).U16());
        return false;
    }
    // Nothing has been sent on this socket yet, so the reply fits without a wait.
    if (pSocket->Send(MakeMediaReply(), 0, &peer) != MEDIA_REPLY_SIZE) return false;
    LOG_INFO("%s", texts.pszSendData);

    m_pSocket = std::move(pSocket);
    m_peer = peer;
    m_heartBeat.assign(request.begin(), request.begin() + MEDIA_REPLY_SIZE);
    return true;
}

void CRelayPort::CNetEgressUdpHandle::handle_recv() {
    static constexpr REQUEST_TEXTS TEXTS{
        "CNetEgressUdpHandle::handle_recv IP=%s,Port=%d", "CNetEgressUdpHandle::handle_recv Wrong MsgLen=%d",
        "CNetEgressUdpHandle::handle_recv Wrong MsgType=%d", "CNetEgressUdpHandle::handle_recv Send Data"};
    // A longer datagram is cut to the request's length, and an empty one is a wrong length, not a failure: so the
    // socket is read here, where the handle's own read would take an empty datagram for an error.
    uint8_t buffer[MEDIA_REQUEST_SIZE];
    CNetworkAddr sender;
    const auto pSocket = GetSocket();
    const ssize_t lRead = pSocket ? pSocket->Receive(buffer, 0, &sender) : -1;
    if (lRead < 0 && errno == ETIMEDOUT) return setHandleRecv(true);  // nothing there after all
    const int32_t lCount = lRead < 0 ? -1 : static_cast<int32_t>(std::min<ssize_t>(lRead, sizeof buffer));
    // A stranger's, a bad one: the port listens on. Only the decoder's failures are told, so that nobody else can
    // fill the log.
    const bool bFromStranger = sender.m_lIpAddr != 0 && sender.m_lIpAddr != m_port.m_ulDecoderIP;
    if (lCount < 0 && !bFromStranger)
        LOG_LIMITED(LOG_LEVEL_ERROR, "CNetEgressUdpHandle::handle_recv Error: %d", lCount);
    if (lCount < 0 || !m_port.HandleRequest(ByteView(buffer, lCount), sender, pSocket, TEXTS)) setHandleRecv(true);
}

void CRelayPort::CNetEgressTcpConnHandle::handle_recv() {
    static constexpr REQUEST_TEXTS TEXTS{
        "CNetEgressTcpConnHandle::handle_recv IP=%s,Port=%d", "CNetEgressTcpConnHandle::handle_recv Wrong MsgLen=%d",
        "CNetEgressTcpConnHandle::handle_recv Wrong MsgType=%d", "CNetEgressTcpConnHandle::handle_recv Send Data"};
    uint8_t buffer[MEDIA_REQUEST_SIZE];
    const int32_t lCount = recv(std::span(buffer).subspan(m_request.size()), false);
    if (lCount > 0) m_request.insert(m_request.end(), buffer + m_request.size(), buffer + m_request.size() + lCount);
    // A request may come in pieces.
    if (lCount >= 0 && m_request.size() < MEDIA_REQUEST_SIZE) return setHandleRecv(true);
    if (lCount < 0) LOG_LIMITED(LOG_LEVEL_ERROR, "CNetEgressTcpConnHandle::handle_recv Error: %d", lCount);
    // Shut down, not removed: the handle stays registered until Close has waited for this hook.
    if (lCount < 0 || !m_pPort->HandleRequest(m_request, GetPeerAddr(), GetSocket(), TEXTS)) GetSocket()->Shutdown();
}

int32_t CRelayPort::CNetEgressTcpSerHandle::handle_accept(const CNetworkAddr& peer, CTcpConnHandle*& pConnHandle) {
    if (peer.m_lIpAddr != m_port.m_ulDecoderIP) {
        // Anyone may knock as often as he likes.
        LOG_LIMITED(LOG_LEVEL_WARNING, "CNetEgressTcpSerHandle::handle_accept Refused IP=%s,Port=%d",
                    peer.IpText().c_str(), peer.HostPort());
        return RAVO_ERROR_IEGRESS_REG_UDP_FAILED;
    }
    LOG_LIMITED(LOG_LEVEL_INFO, "CNetEgressTcpSerHandle::handle_accept IP=%s,Port=%d", peer.IpText().c_str(),
                peer.HostPort());
    if (m_port.IsRDRequestReceived()) {
        LOG_LIMITED(LOG_LEVEL_WARNING, "CNetEgressTcpSerHandle::handle_accept TcpConnHandle Has Registered");
        return RAVO_ERROR_IEGRESS_REG_UDP_FAILED;
    }
    pConnHandle = &m_port.TakeConnHandle();
    LOG_INFO("CNetEgressTcpSerHandle::handle_accept Succeed");
    return 0;
}

CTcpConnHandle& CRelayPort::TakeConnHandle() {
    CNetEgressTcpConnHandle& handle = m_tcpConnHandles[m_ulAccepted++ % m_tcpConnHandles.size()];
    if (handle.GetSocket()) m_connMgr.removeTcpClient(handle);
    handle.m_request.clear();
    return handle;
}
