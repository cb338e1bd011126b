#pragma once

#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/sync_queue.h"

/// What the select thread hands to the receive thread.
struct CKroEvent {
    enum : uint16_t { DATA_READABLE = 1, THREAD_STOP = 2 };

    virtual ~CKroEvent() = default;

    uint16_t m_ulEventType = 0;
    /// The connection that was readable: it may have been replaced since.
    std::shared_ptr<CSocket> m_connection;
};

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

    /// Before Start.
    int32_t InitTask();
    /// 0; -1 when it runs already, 4 when no thread can be had.
    int32_t Start();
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
    uint32_t PutEvent(uint16_t usEventType, std::shared_ptr<CSocket> connection = {});
    void ClearEvents();
    void RecvTask();
    int32_t RecvData(CSocket& connection);
    void NotifyData(const CSocket& connection, int32_t lLength);
    void ReportError(const CSocket& connection);

    CConnMgr& m_connMgr;
    const CALLBACKS m_callbacks;
    CSyncQueue<CKroEvent> m_EventQueue{EVENT_LIMIT};
    std::unique_ptr<uint8_t[]> m_pRecvBuffer;
    std::atomic<bool> m_bThreadStart = false;
    ULX_THREAD m_recvThread;
};
