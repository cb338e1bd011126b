#include "middleware/signalling/tcp_conn_task.h"

#include "middleware/runtime/log.h"

namespace {

constexpr size_t RECV_BUFFER_SIZE = 1 << 20;

}  // namespace

CTcpConnTask::~CTcpConnTask() {
    Stop();
    DisConnectFromServer();
}

bool CTcpConnTask::Start() {
    return ULX_CreateThread(m_recvThread, "kro-receive", [this] { RecvTask(); }) == ULX_OK;
}

void CTcpConnTask::Stop() {
    m_EventQueue.close();
    m_recvThread.Join();
}

bool CTcpConnTask::ConnectToServer(const CNetworkAddr& server) {
    LOG_INFO("ConnectToServer Start. ServerIP is %.16s. ServerPort is %d.", server.IpText().c_str(), server.HostPort());
    const int32_t result = m_connMgr.regTcpClient({}, server, *this, true, 0);
    if (result != 0) LOG_ERROR("ConnectToServer End. regTcpClient Failed. ErrCode is 0x%04X.", result);
    return result == 0;
}

void CTcpConnTask::DisConnectFromServer() {
    if (IsConnected()) m_connMgr.removeTcpClient(*this);
}

void CTcpConnTask::Abort() {
    if (const auto connection = GetSocket()) connection->Shutdown();
}

void CTcpConnTask::handle_recv() {
    // A closed queue is not tried again: the socket would stay readable for ever.
    if (const uint32_t result = m_EventQueue.pushBackEv(GetSocket()); result == ULX_ERR_QUEUE_FULL) {
        LOG_WARNING("In CTcpConnTask::handle_recv(). PutEvent Failed. ErrCode is 0x%04X.", result);
        setHandleRecv(true);
    }
}

void CTcpConnTask::RecvTask() {
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(RECV_BUFFER_SIZE);
    for (std::shared_ptr<CSocket> connection; m_EventQueue.popFrontEv(connection) == ULX_OK; connection.reset()) {
        const ssize_t count = connection->Receive({buffer.get(), RECV_BUFFER_SIZE}, 0);
        if (count > 0) {
            m_callbacks.NotifyData(*connection, {buffer.get(), static_cast<size_t>(count)});
        } else if (count == 0 || errno != ETIMEDOUT) {
            m_callbacks.ReportError(*connection);
            continue;
        }
        setHandleRecv(true);
    }
}
