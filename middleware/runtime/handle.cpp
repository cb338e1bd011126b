#include "middleware/runtime/handle.h"

#include <netinet/tcp.h>
#include <poll.h>

#include <cstring>

#include "middleware/runtime/conn_log.h"
#include "middleware/runtime/handle_manager.h"

namespace {

constexpr int SOCKET_BUFFER_SIZE = 1 << 20;
constexpr int LISTEN_BACKLOG = 2000;
constexpr uint32_t MAX_CONNECT_SECONDS = 20;
constexpr int SOCKET_FLAGS = SOCK_NONBLOCK | SOCK_CLOEXEC;

/// A new descriptor as a socket with the layer's options; null if either fails.
std::shared_ptr<CSocket> Configured(CFileDescriptor descriptor, bool isStream) {
    const auto set = [&](int level, int option, int value, const char* what) {
        if (setsockopt(descriptor.Get(), level, option, &value, sizeof value) == 0) return true;
        CONN_WARNING("%s client socket error(%d)", what, errno);
        return false;
    };
    const bool done = set(SOL_SOCKET, SO_SNDBUF, SOCKET_BUFFER_SIZE, "setSendBufSize") &&
                      set(SOL_SOCKET, SO_RCVBUF, SOCKET_BUFFER_SIZE, "setRecvBufSize") &&
                      (!isStream || (set(IPPROTO_TCP, TCP_NODELAY, 1, "set TCP_NODELAY") &&
                                     set(SOL_SOCKET, SO_REUSEADDR, 1, "setsockopt")));
    return done ? std::make_shared<CSocket>(std::move(descriptor), isStream) : nullptr;
}

/// A new socket, bound to `local` if there is one; null on failure.
std::shared_ptr<CSocket> OpenSocket(int type, std::optional<CNetworkAddr> local) {
    CFileDescriptor descriptor(socket(AF_INET, type | SOCKET_FLAGS, 0));
    if (!descriptor) {
        type == SOCK_STREAM ? CONN_WARNING("opening client socket error(%d)", errno)
                            : CONN_WARNING("create udp socket failed, errno = %d, Msg = %s", errno, strerror(errno));
        return nullptr;
    }
    auto opened = Configured(std::move(descriptor), type == SOCK_STREAM);
    if (!opened || !local) return opened;
    const sockaddr_in address = local->ToSockAddr();
    if (bind(opened->Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return opened;
    CONN_WARNING("Can not Bind Data_Sock %s:%d", local->IpText().c_str(), local->HostPort());
    return nullptr;
}

/// How a connect ended: 0, or its error, which also goes into errno, as log lines say why; none when the socket
/// cannot tell.
std::optional<int> PendingError(const CSocket& socket) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket.Descriptor(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return std::nullopt;
    errno = error;
    return error;
}

/// One receive, in the handles' terms: a count, 0 when it would wait or the time ran out, or -1.
int32_t Receive(const CHandle& handle, const char* className, std::span<uint8_t> buffer, uint32_t timeoutMs,
                CNetworkAddr* pFrom) {
    const auto socket = handle.GetSocket();
    if (!socket) return CONN_FAIL("%s::recv: socket is invalid, recv fail", className);
    const ssize_t count = socket->Receive(buffer, timeoutMs, pFrom);
    if (count > 0) return std::min<size_t>(count, buffer.size());
    // A dead peer also shows as ETIMEDOUT, once; the next receive finds the stream's end.
    const bool timedOut = count < 0 && errno == ETIMEDOUT && timeoutMs != ULX_INFINITE;
    if (timedOut && timeoutMs == 0) return 0;
    count == 0 ? CONN_INFO("recv EOF!") : CONN_INFO("recv error. Error(%d): %s", errno, strerror(errno));
    return timedOut ? 0 : -1;
}

}  // namespace

CHandle::~CHandle() {
    Unregister();
    SetSocket(nullptr);
}

void CHandle::init() {
    Unregister();
    close();
    const std::lock_guard lock(m_mutexHandle);
    m_lEvents = EVENT_READ;
    m_pHandleNode = nullptr;
}

void CHandle::close() {
    SetSocket(nullptr);
}

uint32_t CHandle::getEvents() const {
    const std::lock_guard lock(m_mutexHandle);
    return m_lEvents;
}

std::shared_ptr<CSocket> CHandle::GetSocket() const {
    const std::lock_guard lock(m_mutexHandle);
    return m_socket;
}

int32_t CHandle::GetSockFD() const {
    const auto socket = GetSocket();
    return socket ? socket->Descriptor() : -1;
}

CNetworkAddr CHandle::GetLocalAddr() const {
    const std::lock_guard lock(m_mutexHandle);
    return m_LocalAddr;
}

void CHandle::SetSocket(std::shared_ptr<CSocket> socket) {
    const std::lock_guard lock(m_mutexHandle);
    if (m_socket) m_socket->Shutdown();
    m_socket = std::move(socket);
}

const void* CHandle::GetRegistration() const {
    const std::lock_guard lock(m_mutexHandle);
    return m_pHandleNode;
}

void CHandle::SetEvent(uint32_t event, bool on) {
    const std::lock_guard lock(m_mutexHandle);
    if (on && !(m_lEvents & event) && m_pManager) m_pManager->Wake();
    m_lEvents = on ? m_lEvents | event : m_lEvents & ~event;
}

void CHandle::SetLocalAddr(const CNetworkAddr& local) {
    const std::lock_guard lock(m_mutexHandle);
    m_LocalAddr = local;
}

void CHandle::Unregister() {
    std::unique_lock lock(m_mutexHandle);
    CHandleManager* const pManager = m_pManager;
    lock.unlock();
    if (pManager) pManager->removeHandle(*this);
}

CTcpConnHandle::~CTcpConnHandle() {
    if (GetSockFD() == -1) return;
    CONN_WARNING("CHandle::~CHandle: handle not released, m_lSockFD = %d, peer_ip(0x%x), peer_port(%d)", GetSockFD(),
                 m_PeerAddr.HostIp(), m_PeerAddr.HostPort());
}

void CTcpConnHandle::init() {
    CHandle::init();
    m_lConnStatus = enIdle;
}

void CTcpConnHandle::close() {
    if (const int32_t fd = GetSockFD(); fd != -1) {
        const CNetworkAddr peer = GetPeerAddr();
        CONN_INFO(
            "CTcpConnHandle::close: close connection, m_lSockFD = %d, peer_ip(0x%x), peer_port(%d) this(%p) "
            "m_pHandleNode(%p)",
            fd, peer.HostIp(), peer.HostPort(), static_cast<void*>(this), GetRegistration());
    }
    CHandle::close();
    m_lConnStatus = enClosed;
}

int32_t CTcpConnHandle::conn(const CNetworkAddr& local, const CNetworkAddr& peer, bool sync, uint32_t timeoutSeconds) {
    m_lConnStatus = enConnFailed;  // until it is known to have got further
    const bool bound = local.m_lIpAddr != 0 && local.m_usPort != 0;
    const auto socket = OpenSocket(SOCK_STREAM, bound ? std::optional(local) : std::nullopt);
    SetPeerAddr(peer);
    SetSocket(socket);  // before the wait, so that `close` can end it
    if (!socket || Connect(*socket, sync, timeoutSeconds) != 0) {
        SetSocket(nullptr);
        return -1;
    }
    m_lConnStatus = sync ? enConnected : enConnecting;
    setHandleSend(!sync || timeoutSeconds != 0);  // any connect but a blocking one tells of its end by handle_send
    CONN_INFO("CTcpConnHandle::conn: connect success, m_lSockFD = %d, peer_ip(0x%x), peer_port(%d)",
              socket->Descriptor(), peer.HostIp(), peer.HostPort());
    return 0;
}

int32_t CTcpConnHandle::Connect(CSocket& socket, bool sync, uint32_t timeoutSeconds) {
    // A blocking connect, too, waits in poll, so that `close` can end it, and for at most 20 s; it fails as one
    // call would, whatever ended it.
    const bool blocking = sync && timeoutSeconds == 0;
    const int fd = socket.Descriptor();
    const sockaddr_in address = GetPeerAddr().ToSockAddr();
    const bool atOnce = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    int error = atOnce || errno == EINPROGRESS ? 0 : errno;
    if (!atOnce && !error && sync) {
        const uint32_t seconds = blocking ? MAX_CONNECT_SECONDS : std::min(timeoutSeconds, MAX_CONNECT_SECONDS);
        const bool ended = socket.Wait(POLLOUT, seconds * 1000);
        const std::optional<int> pending = ended ? PendingError(socket) : std::nullopt;
        if (!blocking) {
            if (!ended) return CONN_FAIL("wait client socket(%d) time out", fd);
            if (!pending) return CONN_FAIL("getsockopt of sockfd(%d) has wrong when wait client", fd);
            if (*pending) return CONN_FAIL("wait client: socket(%d) connect fail", fd);
        }
        error = !ended ? ETIMEDOUT : pending.value_or(errno);
    }
    if (error) {
        return CONN_FAIL("%s server fail. error(%d):%s", blocking ? "SyncConn" : "AsyncConn", error, strerror(error));
    }
    if (sync || atOnce) CONN_INFO("connect server OK. socket id = %d", fd);
    return 0;
}

void CTcpConnHandle::SettleConnect() {
    const auto socket = GetSocket();
    if (m_lConnStatus != enConnecting || !socket) return;
    const std::optional<int> pending = PendingError(*socket);
    const bool failed = pending != 0;
    if (!pending) CONN_WARNING("getsockopt of sockfd has wrong");
    if (pending && *pending) CONN_WARNING("getsockopt says sockfd is wrong");
    if (failed) close();
    m_lConnStatus = failed ? enConnFailed : enConnected;
}

int32_t CTcpConnHandle::send(ByteView bytes, bool block, uint32_t timeoutMs) {
    const auto socket = GetSocket();
    if (!socket) return CONN_FAIL("CTcpConnHandle::send: socket is invalid, send fail");
    const ssize_t sent = socket->Send(bytes, block ? timeoutMs : 0);
    if (sent == std::ssize(bytes)) return sent;
    if (sent >= 0 && !block) {
        setHandleSend(true);
        return sent;
    }
    socket->Shutdown();
    const CNetworkAddr peer = GetPeerAddr();
    return CONN_FAIL("CTcpConnHandle::send to peer(IP:0x%x, Port:%d) Error(%d): %s", peer.HostIp(), peer.HostPort(),
                     errno, strerror(errno));
}

int32_t CTcpConnHandle::Received(std::span<uint8_t> buffer, uint32_t timeoutMs) {
    return Receive(*this, "CTcpConnHandle", buffer, timeoutMs, nullptr);
}

int32_t CTcpConnHandle::recvWithTimeout(std::span<uint8_t> buffer, uint32_t timeoutMs) {
    for (size_t total = 0; total < buffer.size();) {
        const int32_t count = Received(buffer.subspan(total), timeoutMs ? timeoutMs : ULX_INFINITE);
        if (count > 0) {
            total += count;
            continue;
        }
        const CNetworkAddr peer = GetPeerAddr();
        CONN_INFO(
            "CTcpConnHandle::recvWithTimeout: socket closed when receive. m_lSockFD = %d, peer_ip(0x%x), "
            "peer_port(%d) errno = %d, error: %s",
            GetSockFD(), peer.HostIp(), peer.HostPort(), errno, strerror(errno));
        return count == 0 ? RECV_TIMED_OUT : RECV_FAILED;
    }
    return buffer.size();
}

CNetworkAddr CTcpConnHandle::GetPeerAddr() const {
    const std::lock_guard lock(m_mutexHandle);
    return m_PeerAddr;
}

void CTcpConnHandle::SetPeerAddr(const CNetworkAddr& peer) {
    const std::lock_guard lock(m_mutexHandle);
    m_PeerAddr = peer;
}

int32_t CUdpSockHandle::create(const CNetworkAddr& local, bool anyAddress) {
    SetSocket(OpenSocket(SOCK_DGRAM, anyAddress ? CNetworkAddr{.m_usPort = local.m_usPort} : local));
    return GetSocket() ? 0 : -1;
}

int32_t CUdpSockHandle::send(const CNetworkAddr& peer, ByteView bytes, bool block) {
    const auto socket = GetSocket();
    if (!socket) return CONN_FAIL("CUdpSockHandle::send: socket is invalid, send fail");
    const ssize_t sent = socket->Send(bytes, block ? ULX_INFINITE : 0, &peer);
    if (sent < 0) {
        return CONN_FAIL("CUdpSockHandle::send (%zu)bytes to peer(IP:0x%x, Port:%d) Error(%d): %s", bytes.size(),
                         peer.HostIp(), peer.HostPort(), errno, strerror(errno));
    }
    if (sent < std::ssize(bytes)) setHandleSend(true);
    return sent;
}

int32_t CUdpSockHandle::recv(std::span<uint8_t> buffer, CNetworkAddr& sender, bool block) {
    return Receive(*this, "CUdpSockHandle", buffer, block ? ULX_INFINITE : 0, &sender);
}

int32_t CUdpSockHandle::recvWithTimeout(std::span<uint8_t> buffer, CNetworkAddr& sender, uint32_t timeoutMs) {
    const int32_t count = Receive(*this, "CUdpSockHandle", buffer, timeoutMs ? timeoutMs : ULX_INFINITE, &sender);
    if (count > 0) return count;
    return CONN_FAIL(
        "CUdpSockHandle::recvWithTimeout: socket closed when receive. m_lSockFD = %d, peer_ip(0x%x), peer_port(%d) "
        "errno = %d, error: %s",
        GetSockFD(), sender.HostIp(), sender.HostPort(), errno, strerror(errno));
}

int32_t CTcpServerHandle::listen(const CNetworkAddr& local) {
    const auto socket = OpenSocket(SOCK_STREAM, local);
    if (!socket) return -1;
    if (::listen(socket->Descriptor(), LISTEN_BACKLOG) != 0) {
        return CONN_FAIL("listen Error(%d):%s.", errno, strerror(errno));
    }
    SetSocket(socket);
    return 0;
}

std::shared_ptr<CSocket> CTcpServerHandle::accept(CNetworkAddr& peer) {
    const auto listener = GetSocket();
    if (!listener) return nullptr;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    CFileDescriptor accepted(
        accept4(listener->Descriptor(), reinterpret_cast<sockaddr*>(&address), &size, SOCKET_FLAGS));
    if (!accepted) {
        // Without descriptors the accept fails at once however often it is tried, as strangers can make it do.
        if (errno != EAGAIN) CONN_LIMITED(LOG_LEVEL_WARNING, "accept Error(%d): %s. ", errno, strerror(errno));
        return nullptr;
    }
    peer = CNetworkAddr::From(address);
    return Configured(std::move(accepted), true);
}
