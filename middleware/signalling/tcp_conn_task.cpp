#include "middleware/signalling/tcp_conn_task.h"

#include "middleware/runtime/log.h"

namespace {

constexpr size_t RECV_BUFFER_SIZE = 1 << 20;
constexpr int32_t THREAD_ALREADY_STARTED = -1;
constexpr int32_t THREAD_REFUSED = 4;

}  // namespace

CTcpConnTask::~CTcpConnTask() {
    Stop();
    if (IsConnected()) DisConnectFromServer();
}

int32_t CTcpConnTask::InitTask() {
    LOG_INFO("InitTask Start.");
    m_pRecvBuffer = std::make_unique_for_overwrite<uint8_t[]>(RECV_BUFFER_SIZE);
    LOG_INFO("InitTask End. Result is 0x%04X.", ULX_OK);
    return ULX_OK;
}

int32_t CTcpConnTask::Start() {
    LOG_INFO("CTcpConnTask::Start Start.");
    if (m_bThreadStart.exchange(true)) {
        LOG_WARNING("CTcpConnTask::Start End. Thread Already Start.");
        return THREAD_ALREADY_STARTED;
    }
    m_EventQueue.open();
    if (const uint32_t result = ULX_CreateThread(m_recvThread, "kro-receive", [this] { RecvTask(); });
        result != ULX_OK) {
        LOG_ERROR("CTcpConnTask::Start End. Create Thread Failed. ErrCode is 0x%04X.", result);
        m_bThreadStart = false;
        return THREAD_REFUSED;
    }
    LOG_INFO("CTcpConnTask::Start End.");
    return ULX_OK;
}

void CTcpConnTask::Stop() {
    if (!m_recvThread.IsStarted()) return;
    LOG_INFO("CTcpConnTask::Stop Start.");
    ClearEvents();
    if (PutEvent(CKroEvent::THREAD_STOP) != ULX_OK) {
        LOG_ERROR("CTcpConnTask::Stop End. Put Event Failed.");
        m_EventQueue.close();  // which ends the thread's wait all the same
    }
    m_recvThread.Join();
    m_EventQueue.close();  // so that later readiness is no longer queued
    LOG_INFO("CTcpConnTask::Stop End.");
}

bool CTcpConnTask::ConnectToServer(const CNetworkAddr& server) {
    LOG_INFO("ConnectToServer Start. ServerIP is %.16s. ServerPort is %d.", server.IpText().c_str(), server.HostPort());
    if (const int32_t result = m_connMgr.regTcpClient({}, server, *this, true, 0); result != 0) {
        LOG_ERROR("ConnectToServer End. regTcpClient Failed. ErrCode is 0x%04X.", result);
        return false;
    }
    LOG_INFO("ConnectToServer End. ServerIP is %.16s. ServerPort is %d.", server.IpText().c_str(), server.HostPort());
    return true;
}

void CTcpConnTask::DisConnectFromServer() {
    LOG_INFO("DisConnectFromServer Start.");
    if (!IsConnected()) return LOG_WARNING("DisConnectFromServer End. Has't Connected.");
    setHandleRecv(false);
    ClearEvents();
    m_connMgr.removeTcpClient(*this);
    LOG_INFO("DisConnectFromServer End.");
}

void CTcpConnTask::Abort() {
    if (const auto connection = GetSocket()) connection->Shutdown();
}

void CTcpConnTask::handle_recv() {
    LOG_DEBUG("CTcpConnTask::handle_recv Start. Network Data need Read!");
    if (const CONN_STATUS status = getConnStatus(); status != enConnected) {
        return LOG_ERROR("In CTcpConnTask::handle_recv. m_lConnStatus(%d) must be enConnected(%d).", status,
                         enConnected);
    }
    // A closed queue is not tried again: the socket would stay readable for ever.
    if (const uint32_t result = PutEvent(CKroEvent::DATA_READABLE, GetSocket()); result != ULX_OK) {
        LOG_WARNING("In CTcpConnTask::handle_recv(). PutEvent Failed. ErrCode is 0x%04X.", result);
        if (result == ULX_ERR_QUEUE_FULL) setHandleRecv(true);
    }
    LOG_INFO("CTcpConnTask::handle_recv End.");
}

uint32_t CTcpConnTask::PutEvent(uint16_t usEventType, std::shared_ptr<CSocket> connection) {
    LOG_INFO("PutEvent Start. EventType is %d.", usEventType);
    CKroEvent event;
    event.m_ulEventType = usEventType;
    event.m_connection = std::move(connection);
    // The select thread never waits here: with its interest off while a read is due, one event is the most.
    if (const uint32_t result = m_EventQueue.pushBackEv(std::move(event)); result != ULX_OK) {
        LOG_ERROR("PutEvent End. Insert EventQueue Failed. ErrCode is 0x%04X.", result);
        return result;
    }
    LOG_INFO("PutEvent End. EventType is %d.", usEventType);
    return ULX_OK;
}

void CTcpConnTask::ClearEvents() {
    LOG_INFO("CTcpConnTask::ClearEvents Start.");
    for (CKroEvent event; m_EventQueue.popFrontEv(event, 0, false) == ULX_OK;) {
    }
    LOG_INFO("CTcpConnTask::ClearEvents End.");
}

void CTcpConnTask::RecvTask() {
    LOG_INFO("CTcpConnTask::invoke Start.");
    LOG_INFO("CTcpConnTask::RecvTask Start.");
    for (CKroEvent event; m_bThreadStart && m_EventQueue.popFrontEv(event) == ULX_OK;) {
        LOG_DEBUG("TcpConnTask::RecvTask(), Have Event need Deal!");
        if (event.m_ulEventType == CKroEvent::THREAD_STOP) {
            LOG_INFO("In CTcpConnTask::RecvTask. EventType is ThreadStop. Thread will Stop.");
            setHandleRecv(false);
            break;
        }
        if (event.m_ulEventType == CKroEvent::DATA_READABLE) {
            const int32_t count = RecvData(*event.m_connection);
            if (count < 0) {
                LOG_WARNING("In CTcpConnTask::RecvTask. Recv Data Result less than 0, Disconnect.");
                ReportError(*event.m_connection);
                continue;  // not read again until the owner connects anew
            }
            NotifyData(*event.m_connection, count);
        }
        setHandleRecv(true);
    }
    m_bThreadStart = false;
    LOG_INFO("CTcpConnTask::RecvTask End.");
}

int32_t CTcpConnTask::RecvData(CSocket& connection) {
    LOG_INFO("CTcpConnTask::RecvData Start.");
    const ssize_t count = connection.Receive({m_pRecvBuffer.get(), RECV_BUFFER_SIZE}, 0);
    // Nothing to read is no failure; the stream's end and an error are.
    const int32_t result = count > 0 ? static_cast<int32_t>(count) : count < 0 && errno == ETIMEDOUT ? 0 : -1;
    LOG_DEBUG("CTcpConnTask::RecvData End. The Recv Data Length is %ul", static_cast<uint32_t>(result));
    return result;
}

void CTcpConnTask::NotifyData(const CSocket& connection, int32_t lLength) {
    LOG_INFO("CTcpConnTask::NotifyData Start.");
    m_callbacks.NotifyData(connection, {m_pRecvBuffer.get(), static_cast<size_t>(lLength)});
    LOG_INFO("CTcpConnTask::NotifyData End.");
}

void CTcpConnTask::ReportError(const CSocket& connection) {
    LOG_INFO("CTcpConnTask::ReportError Start.");
    m_callbacks.ReportError(connection);
    LOG_INFO("CTcpConnTask::ReportError End.");
}
