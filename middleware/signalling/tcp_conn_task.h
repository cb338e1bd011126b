#pragma once

#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/sync_queue.h"

/// The TCP link to the access server, with the thread that reads it. It knows nothing of messages.
/// The owner runs ConnectToServer, DisConnectFromServer and IsCurrent under one lock.
class CTcpConnTask : public CTcpConnHandle {
public:
    /// Both run on the receive thread. The connection that they name may have been closed since: see IsCurrent.
    struct CALLBACKS {
        std::function<void(const CSocket& connection, ByteView bytes)> NotifyData;
        std::function<void(const CSocket& connection)> ReportError;
    };

    CTcpConnTask(CConnMgr& connMgr, CALLBACKS callbacks) : m_connMgr(connMgr), m_callbacks(std::move(callbacks)) {}
    ~CTcpConnTask() override;

    bool Start();
    /// Ends the thread for good.
    void Stop();

    bool ConnectToServer(const CNetworkAddr& server);
    void DisConnectFromServer();
    bool IsConnected() const { return GetSocket() != nullptr; }
    bool IsCurrent(const CSocket& connection) const { return GetSocket().get() == &connection; }

    /// Breaks the connection, so that the receive thread reports it lost. For any thread; it never waits.
    void Abort();

private:
    static constexpr size_t EVENT_LIMIT = 10;

    void handle_recv() override;
    void RecvTask();

    CConnMgr& m_connMgr;
    const CALLBACKS m_callbacks;
    CSyncQueue<std::shared_ptr<CSocket>> m_EventQueue{EVENT_LIMIT};  ///< connections that are readable
    ULX_THREAD m_recvThread;
};
