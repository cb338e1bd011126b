#include "middleware/signalling/message_mgr.h"

#include <utility>

#include "middleware/runtime/log.h"
#include "middleware/signalling/results.h"

namespace {

constexpr size_t REPORT_QUEUE_LIMIT = 10240;
constexpr uint32_t CHECKS_UNTIL_EXPIRY = 20;

}  // namespace

CKroMessageMgr::CKroMessageMgr(CConnMgr& connMgr, CQivTimer& timer, const SIGNALLING_INTERVALS& intervals)
    : m_answerWait(intervals.answerWait),
      m_tcpConnTask(connMgr, {std::bind_front(&CKroMessageMgr::CallBackNotifyRecvData, this),
                              std::bind_front(&CKroMessageMgr::CallBackNotifyTcpReport, this)}),
      m_asyncTimeOutCheck(timer, intervals.ulAsyncCheckScales, [this] { AsyncTimeOutCheck(); }) {}

bool CKroMessageMgr::InitKroMessageMgr(CALLBACKS callbacks) {
    m_callbacks = std::move(callbacks);
    return m_tcpConnTask.Start() && m_alarmTask.Start(m_callbacks.Alarm) &&
           ULX_CreateThread(m_notifyThread, "kro-notify", [this] { ProcNotifyEventThread(); }) == ULX_OK &&
           m_asyncTimeOutCheck.Start();
}

void CKroMessageMgr::Release() {
    DisConnectFromServer();  // first, to wake a callback that waits for an answer
    m_asyncTimeOutCheck.Stop();
    m_tcpConnTask.Stop();
    m_eventQueue.close();
    m_alarmTask.StopTask();
    m_notifyThread.Join();
}

bool CKroMessageMgr::ConnectToServer(std::string_view serverIP, uint16_t usServerPort) {
    const auto server = CNetworkAddr::Parse(serverIP, usServerPort);
    const std::scoped_lock link(m_linkMutex);
    if (m_tcpConnTask.IsConnected() && (m_bIsLogin || m_tcpConnTask.GetPeerAddr() == server)) return true;
    CloseLink();
    m_bDisConnectExpected = false;
    return server && m_tcpConnTask.ConnectToServer(*server);
}

void CKroMessageMgr::DisConnectFromServer() {
    const std::scoped_lock link(m_linkMutex);
    CloseLink();
}

void CKroMessageMgr::CloseLink() {
    m_bIsLogin = false;
    m_tcpConnTask.DisConnectFromServer();
    m_framer.Clear();

    // A request that registers after this finds no socket to send on.
    const std::scoped_lock lock(m_mutex);
    for (const auto& [usTransNum, pWait] : m_SyncWaitMap) ULX_SetEvent(pWait->ended);
    m_SyncWaitMap.clear();
    m_AsyncWaitMap.clear();
    m_szSessionID = {};
}

void CKroMessageMgr::LoseLink() {
    const bool bExpected = m_bDisConnectExpected;
    CloseLink();
    if (!bExpected) m_eventQueue.pushBackEv([this] { m_callbacks.LinkLost(); });
}

uint32_t CKroMessageMgr::GetLocalIP() const {
    const auto connection = m_tcpConnTask.GetSocket();
    return connection ? connection->LocalAddr().m_lIpAddr : 0;
}

bool CKroMessageMgr::SetSession(const KRO_SESSION_ID& session) {
    const std::scoped_lock link(m_linkMutex);
    if (!m_tcpConnTask.IsConnected()) return false;
    const std::scoped_lock lock(m_mutex);
    m_szSessionID = session;
    m_bIsLogin = true;
    return true;
}

KRO_SESSION_ID CKroMessageMgr::GetSession() const {
    const std::scoped_lock lock(m_mutex);
    return m_szSessionID;
}

uint32_t CKroMessageMgr::SendMessage(const CKroPacket& message) {
    LOG_INFO("Send Message. MsgType: 0x%04X, TransNum: 0x%04X, Datalen: %zu", message.GetMsgType(),
             message.GetTransNum(), message.GetDataLen());
    if (m_tcpConnTask.send(message.GetBuffer(), true, m_answerWait.count()) >= 0) return RAVO_OK;
    LOG_ERROR("Send Message End. Send Failed, Error Code: %u.", errno);
    return KRO_ERROR_SEND;
}

uint32_t CKroMessageMgr::SendAndWaitResp(const CKroPacket& request, CKroPacket& answer) {
    SYNC_WAIT wait{answer};
    std::unique_lock lock(m_mutex);
    m_SyncWaitMap.emplace(request.GetTransNum(), &wait);
    lock.unlock();

    const uint32_t result = SendMessage(request);
    if (result == RAVO_OK) ULX_WaitEvent(wait.ended, m_answerWait.count());

    lock.lock();
    std::erase_if(m_SyncWaitMap, [&](const auto& entry) { return entry.second == &wait; });
    return result != RAVO_OK || wait.bAnswered ? result : KRO_ERROR_TIMEOUT;
}

uint32_t CKroMessageMgr::SendAndNotifyResp(const CKroPacket& request) {
    {
        const std::scoped_lock lock(m_mutex);
        m_AsyncWaitMap.emplace(request.GetTransNum(), ASYNC_WAIT{request.GetMsgType()});
    }
    return SendMessage(request);
}

void CKroMessageMgr::AsyncTimeOutCheck() {
    const std::scoped_lock lock(m_mutex);
    for (auto entry = m_AsyncWaitMap.begin(); entry != m_AsyncWaitMap.end();) {
        if (++entry->second.ulCheckCount < CHECKS_UNTIL_EXPIRY) {
            ++entry;
            continue;
        }
        LOG_WARNING("AsyncTimeOutCheck In. ASyncResp of TransNum(0x%04X) TimeOut.", entry->first);
        m_eventQueue.pushBackEv([this, type = entry->second.usMsgType] { m_callbacks.AsyncAnswer(type, nullptr); });
        entry = m_AsyncWaitMap.erase(entry);
    }
}

void CKroMessageMgr::CallBackNotifyRecvData(const CSocket& connection, ByteView bytes) {
    const std::scoped_lock link(m_linkMutex);
    if (m_tcpConnTask.IsCurrent(connection)) HandleData(bytes);
}

void CKroMessageMgr::CallBackNotifyTcpReport(const CSocket& connection) {
    const std::scoped_lock link(m_linkMutex);
    if (!m_tcpConnTask.IsCurrent(connection)) return;
    LOG_WARNING("In CTcpConnTask::RecvTask. Recv Data Result less than 0, Disconnect.");
    LoseLink();
}

void CKroMessageMgr::HandleData(ByteView bytes) {
    const bool bFramed = m_framer.Feed(bytes, [this](ByteView message) {
        m_recvPacket.Assign(message);
        DispatchMessage(m_recvPacket);
    });
    PutAlarmBlock();
    if (bFramed) return;
    LOG_ERROR("HandleData End. PacketLength is Smaller than HeaderLen(%zu), Disconnect.", KRO_HEADER_SIZE);
    LoseLink();
}

void CKroMessageMgr::DispatchMessage(const CKroPacket& message) {
    LOG_INFO("Dispatch Message Start. MsgType: 0x%04X, TransNum: 0x%04X, DataLen: %zu.", message.GetMsgType(),
             message.GetTransNum(), message.GetDataLen());
    switch (message.GetMsgType()) {
    case MSG_HEART_BEAT:
    case MSG_DEVICE_STATUS:
    case MSG_STATUS_NOTIFY:
    case MSG_ACD_SWITCH_VIDEO:
    case MSG_MANUAL_RECORD_STATUS:
    case MSG_PTZ_STATUS:
    case MSG_ACD_PTZ_CONTROL: return ReportPacketToStack(message, m_callbacks.AccessReport);
    case MSG_STREAM_SHUTDOWN:
    case MSG_MEDIA_PROGRESS: return ReportPacketToStack(message, m_callbacks.MediaReport);
    case MSG_ALARM: return HandlAlarmPacket(message);
    default: return HandleResp(message);
    }
}

void CKroMessageMgr::HandleResp(const CKroPacket& answer) {
    const uint16_t key = answer.GetTransNum() & ~KRO_ANSWER_BIT;
    const std::scoped_lock lock(m_mutex);
    if (const auto waiting = m_SyncWaitMap.extract(key)) {
        SYNC_WAIT& wait = *waiting.mapped();
        wait.answer.Assign(answer.GetBuffer());
        wait.bAnswered = true;
        ULX_SetEvent(wait.ended);
    } else if (const auto pending = m_AsyncWaitMap.extract(key)) {
        m_eventQueue.pushBackEv(
            [this, type = pending.mapped().usMsgType, answer] { m_callbacks.AsyncAnswer(type, &answer); });
    } else {
        LOG_WARNING("HandleResp End. Invalid Msg. TransNum is 0x%04X. MsgType is 0x%04X.", answer.GetTransNum(),
                    answer.GetMsgType());
    }
}

void CKroMessageMgr::ReportPacketToStack(const CKroPacket& report,
                                         const std::function<void(const CKroPacket&)>& stack) {
    if (m_eventQueue.size() >= REPORT_QUEUE_LIMIT) {
        return LOG_WARNING("ReportPacketToStack In. pushBackEv Failed. Result is 0x%04X.", ULX_ERR_QUEUE_FULL);
    }
    m_eventQueue.pushBackEv([&stack, report] { stack(report); });
}

void CKroMessageMgr::HandlAlarmPacket(const CKroPacket& alarm) {
    if (m_alarmBlock.size() + alarm.GetDataLen() > ALARM_BLOCK_MAXSIZE) PutAlarmBlock();
    CByteWriter(m_alarmBlock).Bytes(alarm.GetBuffer());
}

void CKroMessageMgr::PutAlarmBlock() {
    if (m_alarmBlock.empty() || m_alarmTask.PutAlarmData(std::exchange(m_alarmBlock, {}))) return;
    LOG_WARNING("PutAlarmBlock End. Put Alarm Data Failed, Aalarm Data Lost. ErrCode is 0x%04X.", ULX_ERR_QUEUE_FULL);
}

void CKroMessageMgr::ProcNotifyEventThread() {
    for (CKroMgrEvent event; m_eventQueue.popFrontEv(event) == ULX_OK;) event();
}
