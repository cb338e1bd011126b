#pragma once

#include "middleware/runtime/conn_log.h"
#include "middleware/runtime/handle.h"

class CUdpSockMgr;
class CTcpConnMgr;
class CTcpServerMgr;

/// The middleware's one entry to sockets: it opens them for handles and serves the handles' hooks on up to three
/// threads. Any thread may register and remove, a hook too; `init`, `run` and `exit` are the owner's, while
/// nobody else calls. Results are 0 or -1.
class CConnMgr {
public:
    CConnMgr();
    ~CConnMgr();

    /// Sockets are served as soon as they are ready; the period is only the pause after a failed wait.
    int32_t init(uint32_t periodMs, bool udp, bool tcpClient, bool tcpServer);
    void setConnMgrLog(IConnMgrLog* pSink) { SetConnMgrLog(pSink); }
    int32_t run();
    /// Ends the threads and closes whatever is still registered.
    void exit();

    /// The address that stands in for a local address of 0.
    void setLocalIp(std::string_view ip);

    int32_t regTcpClient(const CNetworkAddr& local, const CNetworkAddr& peer, CTcpConnHandle& handle, bool sync,
                         uint32_t timeoutSeconds);
    int32_t regTcpServer(const CNetworkAddr& local, CTcpServerHandle& handle);
    int32_t regUdpSocket(const CNetworkAddr& local, CUdpSockHandle& handle, bool anyAddress);

    /// Each closes the socket and waits for a running hook, so hold no lock that a hook takes. The handle may
    /// then be destroyed or registered again. Removing twice is harmless.
    void removeTcpClient(CTcpConnHandle& handle);
    void removeTcpServer(CTcpServerHandle& handle);
    void removeUdpSocket(CUdpSockHandle& handle);

private:
    /// Resets the handle for a registration, and answers the address to open its socket on.
    CNetworkAddr Prepare(CHandle& handle, CNetworkAddr local) const;

    std::atomic<uint32_t> m_lLocalIp = 0;
    std::unique_ptr<CTcpConnMgr> m_pTcpConnMgr;
    std::unique_ptr<CTcpServerMgr> m_pTcpServerMgr;
    std::unique_ptr<CUdpSockMgr> m_pUdpSockMgr;
};
