#include "middleware/runtime/conn_mgr.h"

#include "middleware/runtime/handle_manager.h"

CConnMgr::CConnMgr() = default;

CConnMgr::~CConnMgr() {
    exit();
}

int32_t CConnMgr::init(uint32_t periodMs, bool udp, bool tcpClient, bool tcpServer) {
    exit();
    if (udp) {
        if (!(m_pUdpSockMgr = ULX_NEW<CUdpSockMgr>(periodMs)))
            return CONN_FAIL("CConnMgr::init: create m_pUdpSockMgr fail");
        if (!m_pUdpSockMgr->IsReady()) return CONN_FAIL("CConnMgr::init: init m_pUdpSockMgr fail");
    }
    if (tcpClient || tcpServer) {
        if (!(m_pTcpConnMgr = ULX_NEW<CTcpConnMgr>(periodMs)))
            return CONN_FAIL("CConnMgr::init: create m_pTcpConnMgr fail");
        if (!m_pTcpConnMgr->IsReady()) return CONN_FAIL("CConnMgr::init: init m_pTcpConnMgr fail");
    }
    if (tcpServer) {
        if (!(m_pTcpServerMgr = ULX_NEW<CTcpServerMgr>(periodMs, *m_pTcpConnMgr))) {
            return CONN_FAIL("CConnMgr::init: create m_pTcpServerMgr fail");
        }
        if (!m_pTcpServerMgr->IsReady()) return CONN_FAIL("CConnMgr::init: init m_pTcpServerMgr fail");
    }
    return 0;
}

int32_t CConnMgr::run() {
    if (m_pUdpSockMgr && m_pUdpSockMgr->run() != 0) return CONN_FAIL("CConnMgr::run: run m_pUdpSockMgr fail");
    if (m_pTcpConnMgr && m_pTcpConnMgr->run() != 0) return CONN_FAIL("CConnMgr::run: run m_pTcpConnMgr fail");
    if (m_pTcpServerMgr && m_pTcpServerMgr->run() != 0) return CONN_FAIL("CConnMgr::run: run m_pTcpServerMgr fail");
    return 0;
}

void CConnMgr::exit() {
    // A hook on one thread may call into another manager, so all stop before any goes.
    if (m_pUdpSockMgr) m_pUdpSockMgr->exit();
    if (m_pTcpServerMgr) m_pTcpServerMgr->exit();
    if (m_pTcpConnMgr) m_pTcpConnMgr->exit();
    m_pUdpSockMgr.reset();
    m_pTcpServerMgr.reset();
    m_pTcpConnMgr.reset();
}

void CConnMgr::setLocalIp(std::string_view ip) {
    const auto address = CNetworkAddr::Parse(ip, 0);
    if (address && address->m_lIpAddr != 0) m_lLocalIp = address->m_lIpAddr;
}

CNetworkAddr CConnMgr::Prepare(CHandle& handle, CNetworkAddr local) const {
    handle.init();
    handle.SetLocalAddr(local);
    if (local.m_lIpAddr == 0) local.m_lIpAddr = m_lLocalIp;
    return local;
}

int32_t CConnMgr::regTcpClient(const CNetworkAddr& local, const CNetworkAddr& peer, CTcpConnHandle& handle, bool sync,
                               uint32_t timeoutSeconds) {
    const CNetworkAddr address = Prepare(handle, local);
    if (!m_pTcpConnMgr) return CONN_FAIL("CConnMgr::regTcpClient: m_pTcpConnMgr is NULL");
    if (handle.conn(address, peer, sync, timeoutSeconds) != 0) {
        return CONN_FAIL("CConnMgr::regTcpClient: connect peer fail(0x%x:%d)", peer.HostIp(), peer.HostPort());
    }
    return m_pTcpConnMgr->addHandle(handle) == 0 ? 0 : CONN_FAIL("CConnMgr::regTcpClient: register connection fail");
}

int32_t CConnMgr::regTcpServer(const CNetworkAddr& local, CTcpServerHandle& handle) {
    const CNetworkAddr address = Prepare(handle, local);
    if (!m_pTcpServerMgr) return CONN_FAIL("CConnMgr::regTcpServer: m_pTcpServerMgr is NULL");
    if (handle.listen(address) != 0) return CONN_FAIL("CConnMgr::regTcpServer: listen fail");
    return m_pTcpServerMgr->addHandle(handle) == 0 ? 0 : CONN_FAIL("CConnMgr::regTcpClient: register tcp server fail");
}

int32_t CConnMgr::regUdpSocket(const CNetworkAddr& local, CUdpSockHandle& handle, bool anyAddress) {
    const CNetworkAddr address = Prepare(handle, local);
    if (!m_pUdpSockMgr) return CONN_FAIL("CConnMgr::regUdpSocket: m_pUdpSockMgr is NULL");
    if (handle.create(address, anyAddress) != 0) return CONN_FAIL("CConnMgr::regUdpSocket: create UDP socket fail");
    return m_pUdpSockMgr->addHandle(handle) == 0 ? 0 : CONN_FAIL("CConnMgr::regUdpSocket: register UDP socket fail");
}

void CConnMgr::removeTcpClient(CTcpConnHandle& handle) {
    const CNetworkAddr local = handle.GetLocalAddr();
    CONN_INFO(
        "CConnMgr::removeTcpClient: pTcpConnHandle(%p) pHandleNode(%p) m_lSockFD = %d, local_ip(0x%x), local_port(%d)",
        static_cast<void*>(&handle), handle.GetRegistration(), handle.GetSockFD(), local.HostIp(), local.HostPort());
    if (!m_pTcpConnMgr) return CONN_WARNING("CConnMgr::removeTcpClient: m_pTcpConnMgr is NULL");
    m_pTcpConnMgr->removeHandle(handle);
}

void CConnMgr::removeTcpServer(CTcpServerHandle& handle) {
    if (!m_pTcpServerMgr) return CONN_WARNING("CConnMgr::removeTcpServer: m_pTcpServerMgr is NULL");
    m_pTcpServerMgr->removeHandle(handle);
}

void CConnMgr::removeUdpSocket(CUdpSockHandle& handle) {
    if (!m_pUdpSockMgr) return CONN_WARNING("CConnMgr::removeUdpSocket: m_pUdpSockMgr is NULL");
    m_pUdpSockMgr->removeHandle(handle);
}
