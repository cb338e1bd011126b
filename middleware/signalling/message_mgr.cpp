/*
 * Runs the link to the server: opens and closes it, sends requests, cuts received bytes into
 * messages and brings each to its receiver. Answers are matched by transaction number to a thread
 * in SendAndWaitResp or an entry left by SendAndNotifyResp. Reports, notified answers, timeouts
 * and lost links pass through one event queue to the notification thread; alarms go in blocks to
 * the alarm task. m_linkMutex guards the link and its receive state, m_mutex the session and both
 * wait maps; where both are held, m_linkMutex is taken first. InitKroMessageMgr must precede the
 * first connect.
 */
#include "middleware/signalling/message_mgr.h"

#include <utility>

#include "middleware/runtime/log.h"
#include "middleware/signalling/signalling_results.h"

namespace {

// Bounds reports only. Answers, timeouts and lost links are queued regardless, because someone is
// waiting to be told of them.
constexpr size_t REPORT_QUEUE_LIMIT = 10240;
// With the default check every 100 ticks of 10 ms, a request expires 19 to 20 s after it was
// registered, depending on how soon the first check follows.
constexpr uint32_t CHECKS_UNTIL_EXPIRY = 20;
constexpr uint32_t THREAD_REFUSED = 8;
constexpr uint32_t LINK_FAILED = static_cast<uint32_t>(-1);

}  // namespace

CKroAsyncTimeOutCheck::CKroAsyncTimeOutCheck(CQivTimer& timer, uint32_t nScales, CKroMessageMgr& messageMgr)
    : CTimerTrigger(timer, nScales, [&messageMgr] { messageMgr.AsyncTimeOutCheck(); }) {}

// The handlers are bound to `this`, so the object must stay where it is until Release has stopped
// the socket task and the timer check.
CKroMessageMgr::CKroMessageMgr(CConnMgr& connMgr, CQivTimer& timer, const SIGNALLING_INTERVALS& intervals)
    : m_answerWait(intervals.answerWait),
      m_tcpConnTask(connMgr, {std::bind_front(&CKroMessageMgr::CallBackNotifyRecvData, this),
                              std::bind_front(&CKroMessageMgr::CallBackNotifyTcpReport, this)}),
      m_asyncTimeOutCheck(timer, intervals.ulAsyncCheckScales, *this) {}

uint32_t CKroMessageMgr::InitKroMessageMgr(const INIT_PARAM_INFO& info, CALLBACKS callbacks) {
    LOG_INFO("InitKroMessageMgr Start. pInitParamInfo is %p.", static_cast<const void*>(&info));
    // Stored before the first task starts, since InitAlarmTask reads the alarm handler from here
    // and the notification thread calls the others. A later step that fails undoes nothing;
    // stopping what has started is left to Release.
    m_callbacks = std::move(callbacks);
    if (!InitTcpConnTask()) {
        LOG_ERROR("InitKroMessageMgr End. Init TcpConnTask Failed.");
        return KRO_ERROR_INIT;
    }
    if (!InitAlarmTask()) {
        LOG_ERROR("InitKroMessageMgr End. Init AlarmTask Failed.");
        return KRO_ERROR_INIT;
    }
    m_packetPool.InitPacketPool();
    if (!InitEventQueue()) {
        LOG_ERROR("InitKroMessageMgr End. Init PacketPool Failed.");
        return KRO_ERROR_INIT;
    }
    if (!m_asyncTimeOutCheck.Start()) {
        LOG_ERROR("InitKroMessageMgr End. Start AsyncTimer Failed.");
        return KRO_ERROR_INIT;
    }
    LOG_INFO("InitKroMessageMgr End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

bool CKroMessageMgr::InitTcpConnTask() {
    m_tcpConnTask.InitTask();
    if (m_tcpConnTask.Start() == ULX_OK) return true;
    LOG_ERROR("InitTcpConnTask End. Start TCP Task Failed");
    return false;
}

bool CKroMessageMgr::InitAlarmTask() {
    if (m_alarmTask.Start(m_callbacks.Alarm, this)) return true;
    LOG_ERROR("InitAlarmTask End. Start Alarm Task Failed.");
    return false;
}

bool CKroMessageMgr::InitEventQueue() {
    if (RunNotifyEventThread() == ULX_OK) return true;
    LOG_ERROR("InitEventQueue End. Run NotifyEventThread Failed.");
    return false;
}

uint32_t CKroMessageMgr::RunNotifyEventThread() {
    const uint32_t result = ULX_CreateThread(m_notifyThread, "kro-notify", [this] { ProcNotifyEventThread(); });
    if (result == ULX_OK) return ULX_OK;
    LOG_ERROR("RunNotifyEventThread, CreateThread Failed. ErrCode is 0x%04X.", result);
    return THREAD_REFUSED;
}

void CKroMessageMgr::Release() {
    if (m_bReleased.exchange(true)) return;
    {
        // CloseLink takes m_mutex itself, so Release takes that lock only afterwards.
        const std::scoped_lock link(m_linkMutex);
        CloseLink();
        // Unlike a lost link, this ends the requests that wait, at once: else the stack that they hold would
        // outlive its timer and connection manager, or its owner would wait for them.
        const std::scoped_lock lock(m_mutex);
        // The event is set while bAnswered stays false, so the woken requests return
        // KRO_ERROR_TIMEOUT.
        for (const auto& [usTransNum, pWait] : m_SyncWaitMap) ULX_SetEvent(pWait->ended);
        m_AsyncWaitMap.clear();
    }
    // Both locks are free again by now, because the timer check and the socket handlers take them
    // and could not finish otherwise. The sources of events stop before the notification thread,
    // so that none is queued behind its stop event.
    m_asyncTimeOutCheck.Stop();
    m_tcpConnTask.Stop();
    m_alarmTask.StopTask();
    m_packetPool.DrainPacketPool();
    ExitNotifyEventThread();
    LOG_INFO("CKroMessageMgr::Release End.");
}

void CKroMessageMgr::ExitNotifyEventThread() {
    // After what is queued, which still goes up.
    CKroMgrEvent stop;
    stop.m_ulEventType = CKroMgrEvent::THREAD_STOP;
    m_eventQueue.pushBackEv(std::move(stop));
    m_notifyThread.Join();
    m_eventQueue.close();
}

CKroMessageMgr::LINK CKroMessageMgr::ConnectToServer(std::string_view serverIP, uint16_t usServerPort, REUSE reuse) {
    LOG_INFO("ConnectToServer Start. ServerIP is %.15s. ServerPort is %d.", std::string(serverIP).c_str(),
             usServerPort);
    // An address that cannot be parsed leaves `server` empty. That fails only if a new link is
    // needed; a link that may be kept is still reported as KEPT.
    const auto server = CNetworkAddr::Parse(serverIP, usServerPort);
    const std::scoped_lock link(m_linkMutex);
    LINK result = LINK::KEPT;
    // An open link is replaced only if nobody is logged in on it, it leads to another server and
    // the caller does not accept ANY_OPEN. Logged in to one server, a call for a second one
    // returns KEPT.
    if (!m_tcpConnTask.IsConnected() ||
        (reuse != REUSE::ANY_OPEN && !m_bIsLogin && m_tcpConnTask.GetPeerAddr() != server)) {
        CloseLink();
        // Both values belong to the previous link. Left as it was, an expected disconnect would
        // make LoseLink keep silent about the loss of the new link.
        m_bDisConnectExpected = false;
        m_ulAbortCode = KRO_ERROR_RECV_FAILED;
        result = server && m_tcpConnTask.ConnectToServer(*server) ? LINK::OPENED : LINK::FAILED;
    }
    LOG_INFO("ConnectToServer End. Result is 0x%04X.", result == LINK::FAILED ? LINK_FAILED : RAVO_OK);
    return result;
}

void CKroMessageMgr::DisConnectFromServer() {
    const std::scoped_lock link(m_linkMutex);
    m_tcpConnTask.DisConnectFromServer();  // which tells of a link that has gone already
    CloseLink();
    const std::scoped_lock lock(m_mutex);
    // After a deliberate disconnect the notified requests are dropped without an event, while a
    // lost link leaves them to expire and be reported.
    m_AsyncWaitMap.clear();
}

// The caller holds m_linkMutex.
void CKroMessageMgr::CloseLink() {
    SetLoginFlag(false);
    if (m_tcpConnTask.IsConnected()) m_tcpConnTask.DisConnectFromServer();
    // Half a message left from this link would otherwise be joined to the first bytes of the next
    // one.
    m_framer.Clear();

    // A request that waits goes on waiting until its time is up, and one that waits for a notification is
    // still told when its time is up. A request that registers after this finds no socket to send on.
    const std::scoped_lock lock(m_mutex);
    m_szSessionID = {};
}

void CKroMessageMgr::LoseLink(uint32_t ulErrorCode) {
    const bool bExpected = m_bDisConnectExpected;
    CloseLink();
    if (bExpected) return;
    // The loss is queued and not reported from here, so the LinkLost callback runs without
    // m_linkMutex and after the events that were queued earlier.
    CKroMgrEvent event;
    event.m_ulEventType = CKroMgrEvent::LINK_LOST;
    event.m_ulErrorCode = ulErrorCode;
    m_eventQueue.pushBackEv(std::move(event));
}

uint32_t CKroMessageMgr::GetLocalIP() const {
    const auto connection = m_tcpConnTask.GetSocket();
    return connection ? connection->LocalAddr().m_lIpAddr : 0;
}

bool CKroMessageMgr::SetSession(const KRO_SESSION_ID& session) {
    const std::scoped_lock link(m_linkMutex);
    // The link may have gone since the login was answered. Holding m_linkMutex keeps a loss from
    // slipping in between this check and the login flag.
    if (!m_tcpConnTask.IsConnected()) return false;
    const std::scoped_lock lock(m_mutex);
    m_szSessionID = session;
    SetLoginFlag(true);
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
    // Registered before sending, as a quick answer would otherwise find no entry and be discarded.
    // The map points to this function's stack, so the entry must be gone before it returns. The
    // number must not be in use by another waiting request, because emplace does not replace an
    // entry.
    m_SyncWaitMap.emplace(request.GetTransNum(), &wait);
    lock.unlock();

    uint32_t result = SendMessage(request);
    if (result == RAVO_OK) result = StartWaitResp(wait);

    lock.lock();
    // Searched by address and not by number: HandleResp may have taken the entry out already, and
    // the same number may by now belong to another request.
    std::erase_if(m_SyncWaitMap, [&](const auto& entry) { return entry.second == &wait; });
    return result;
}

uint32_t CKroMessageMgr::StartWaitResp(SYNC_WAIT& wait) {
    ULX_WaitEvent(wait.ended, m_answerWait.count());
    // The flag decides, not the way the wait ended: Release also sets the event, and an answer may
    // arrive just as the time runs out. The lock also makes sure that HandleResp has finished with
    // `wait`.
    const std::scoped_lock lock(m_mutex);
    return wait.bAnswered ? RAVO_OK : KRO_ERROR_TIMEOUT;
}

uint32_t CKroMessageMgr::SendAndNotifyResp(const CKroPacket& request) {
    {
        // The lock ends with this block, so it is not held during a send that may block.
        const std::scoped_lock lock(m_mutex);
        m_AsyncWaitMap.emplace(request.GetTransNum(),
                               ASYNC_RESP_INFO{.usTransNum = request.GetTransNum(), .usMsgType = request.GetMsgType()});
    }
    return SendMessage(request);
}

void CKroMessageMgr::AsyncTimeOutCheck() {
    const std::scoped_lock lock(m_mutex);
    for (auto entry = m_AsyncWaitMap.begin(); entry != m_AsyncWaitMap.end();) {
        // The count goes up before it is compared: the nineteenth check still keeps the entry, the
        // twentieth expires it.
        if (++entry->second.ulCheckCount < CHECKS_UNTIL_EXPIRY) {
            ++entry;
            continue;
        }
        LOG_WARNING("AsyncTimeOutCheck In. ASyncResp of TransNum(0x%04X) TimeOut.", entry->first);
        CKroMgrEvent event;
        event.m_ulEventType = CKroMgrEvent::ASYNC_RESP;
        event.m_AsyncResp = entry->second;
        // No packet goes with this event, so NotifyAsyncPacket passes a null pointer on.
        event.m_AsyncResp.bTimeOut = 1;
        m_eventQueue.pushBackEv(std::move(event));
        entry = m_AsyncWaitMap.erase(entry);
    }
}

void CKroMessageMgr::CallBackNotifyRecvData(const CSocket& connection, ByteView bytes) {
    const std::scoped_lock link(m_linkMutex);
    // Late bytes of a replaced connection must not get into the framer, which by then serves the
    // new link.
    if (m_tcpConnTask.IsCurrent(connection)) HandleData(bytes);
}

void CKroMessageMgr::CallBackNotifyTcpReport(const CSocket& connection) {
    const std::scoped_lock link(m_linkMutex);
    // The exchange puts the default back, so a special code is reported for one loss only.
    if (m_tcpConnTask.IsCurrent(connection)) LoseLink(m_ulAbortCode.exchange(KRO_ERROR_RECV_FAILED));
}

void CKroMessageMgr::HandleData(ByteView bytes) {
    const auto end = m_framer.Feed(bytes, [this](ByteView message) {
        // One packet object is reused for each message, so whatever outlives the dispatch has to
        // copy it, as the handlers below do.
        m_recvPacket.Assign(message);
        DispatchMessage(m_recvPacket);
    });
    if (!end) {
        // The length in the header is unusable, so the start of the next message cannot be found
        // and the link is given up. Alarms gathered before that point are still delivered.
        PutAlarmBlock();
        LOG_ERROR("HandleData End. PacketLength is Smaller than HeaderLen(%zu), Disconnect.", KRO_HEADER_SIZE);
        return LoseLink(KRO_ERROR_RECV_FAILED);
    }
    if (end.ulPacketLength > 0) {
        LOG_DEBUG("HandleData In. ulMsgleavelen(%zu) is Smaller than PacketLength(%zu).", end.ulLeft,
                  end.ulPacketLength);
    } else if (end.ulLeft > 0) {
        LOG_DEBUG("HandleData In. Msgleavelen(%zu) is Smaller than HeaderLen(%zu).", end.ulLeft, KRO_HEADER_SIZE);
    }
    if (m_alarmBlock.empty()) return LOG_INFO("HandleData End. No AlarmData Need Deal!");
    // Alarms that arrived in the same read leave together as one block, and none waits for the
    // next read.
    PutAlarmBlock();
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
    case MSG_ACD_PTZ_CONTROL: ReportPacketToStack(message, CKroMgrEvent::ACCESS_REPORT); break;
    case MSG_STREAM_SHUTDOWN:
    case MSG_MEDIA_PROGRESS: ReportPacketToStack(message, CKroMgrEvent::MEDIA_REPORT); break;
    case MSG_ALARM: HandlAlarmPacket(message); break;
    // A type without a case counts as an answer, so a new kind of report needs its own case or it
    // ends as an invalid message.
    default: HandleResp(message);
    }
    LOG_INFO("Dispatch Message End.");
}

void CKroMessageMgr::HandleResp(const CKroPacket& answer) {
    // An answer numbered 5 | KRO_ANSWER_BIT finds the request registered under 5.
    const uint16_t key = answer.GetTransNum() & ~KRO_ANSWER_BIT;
    const std::scoped_lock lock(m_mutex);
    // Taking the entry out makes the first answer final; a repeated one finds nothing and is only
    // logged.
    if (const auto waiting = m_SyncWaitMap.extract(key)) {
        // `wait` lives on the stack of the waiting thread, which must take m_mutex before it can
        // return, so it stays valid through this branch.
        SYNC_WAIT& wait = *waiting.mapped();
        wait.answer.Assign(answer.GetBuffer());
        wait.bAnswered = true;
        ULX_SetEvent(wait.ended);
        LOG_INFO("HandleResp End. HandleMessage in Sync.");
    } else if (const auto pending = m_AsyncWaitMap.extract(key)) {
        CKroMgrEvent event;
        event.m_ulEventType = CKroMgrEvent::ASYNC_RESP;
        event.m_AsyncResp = pending.mapped();
        event.m_pPacket = std::make_unique<CKroPacket>(answer.GetBuffer());
        m_eventQueue.pushBackEv(std::move(event));
    } else {
        LOG_WARNING("HandleResp End. Invalid Msg. TransNum is 0x%04X. MsgType is 0x%04X.", answer.GetTransNum(),
                    answer.GetMsgType());
    }
}

void CKroMessageMgr::ReportPacketToStack(const CKroPacket& report, uint32_t ulEventType) {
    if (m_eventQueue.size() >= REPORT_QUEUE_LIMIT) {
        return LOG_WARNING("ReportPacketToStack In. pushBackEv Failed. Result is 0x%04X.", ULX_ERR_QUEUE_FULL);
    }
    CKroMgrEvent event;
    event.m_ulEventType = ulEventType;
    event.m_pPacket = std::make_unique<CKroPacket>(report.GetBuffer());
    m_eventQueue.pushBackEv(std::move(event));
}

void CKroMessageMgr::HandlAlarmPacket(const CKroPacket& alarm) {
    // The block is handed over before it would grow too large, so a message is never split between
    // two blocks.
    if (m_alarmBlock.size() + alarm.GetDataLen() > ALARM_BLOCK_MAXSIZE) PutAlarmBlock();
    CByteWriter(m_alarmBlock).Bytes(alarm.GetBuffer());
}

void CKroMessageMgr::PutAlarmBlock() {
    // The exchange empties the block whether or not the alarm task accepts it, so refused alarms
    // are lost and not retried.
    if (m_alarmBlock.empty() || m_alarmTask.PutAlarmData(std::exchange(m_alarmBlock, {}))) return;
    LOG_WARNING("PutAlarmBlock End. Put Alarm Data Failed, Aalarm Data Lost. ErrCode is 0x%04X.", ULX_ERR_QUEUE_FULL);
}

void CKroMessageMgr::ProcNotifyEventThread() {
    // The loop also ends when the queue yields no event. Callbacks run here one after another, so
    // a slow one holds up those behind it.
    for (CKroMgrEvent event; m_eventQueue.popFrontEv(event) == ULX_OK;) {
        switch (event.m_ulEventType) {
        case CKroMgrEvent::ACCESS_REPORT: m_callbacks.AccessReport(*event.m_pPacket); break;
        case CKroMgrEvent::MEDIA_REPORT: m_callbacks.MediaReport(*event.m_pPacket); break;
        case CKroMgrEvent::ASYNC_RESP: NotifyAsyncPacket(event.m_AsyncResp, event.m_pPacket.get()); break;
        case CKroMgrEvent::LINK_LOST: m_callbacks.LinkLost(event.m_ulErrorCode); break;
        case CKroMgrEvent::THREAD_STOP: return;
        }
    }
}

// A null `pPacket` is how the access stack learns that the request expired; the message type then
// tells which kind of request it was.
void CKroMessageMgr::NotifyAsyncPacket(const ASYNC_RESP_INFO& asyncResp, const CKroPacket* pPacket) {
    // The media stack waits for none of its answers.
    if (asyncResp.ulStackType == ASYNC_RESP_INFO::STACK_ACCESS) m_callbacks.AsyncAnswer(asyncResp.usMsgType, pPacket);
}
