#include "middleware/routing/decoder_conn.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include "middleware/routing/rda_prot_stack.h"
#include "middleware/runtime/log.h"

namespace {

/// Without the header: its authenticator would let a reader of the log search for the key. A stranger's bytes
/// come as fast as he likes, and so would their lines.
void DumpBody(ByteView message, bool bTrusted) {
    static CLogLimiter strangers;
    if (!CLogCall::IsWanted(LOG_LEVEL_DEBUG)) return;
    if (bTrusted || strangers.Admit(LOG_LEVEL_DEBUG, __FILE_NAME__, __LINE__)) {
        DumpHexToLog(message.subspan(LEN_RDA_MSG_HEAD));
    }
}

/// The length of the registration that the whole header begins, or 0 when it begins none.
uint32_t RegistrationLength(ByteView head) {
    const auto parsed = CRDAProtStack::GetMsgHeadFromBuff(head);
    return parsed && parsed->MsgType == CRDARegisteReq::TYPE ? parsed->PackLength : 0;
}

std::atomic<uint32_t> g_connections = 0;

}  // namespace

uint32_t CDecoderMgrEventQ::pushBackEv(CDecoderMgrEvent&& event, uint32_t* pEventNo) {
    const std::lock_guard lock(m_mutex);
    if (m_closed) return ULX_ERR_SYSTEM;
    if (m_events.size() >= m_limit) return ULX_ERR_QUEUE_FULL;
    if (event.m_ulEventNo == 0) event.m_ulEventNo = ++m_ulEventNo;
    if (pEventNo) *pEventNo = event.m_ulEventNo;
    m_events.push_back(std::move(event));
    m_ready.notify_one();
    return ULX_OK;
}

uint32_t CDecoderMgrEventQ::TakeEventNo() {
    const std::lock_guard lock(m_mutex);
    return ++m_ulEventNo;
}

void CDecoderMgrEventQ::Notify(const DecoderConn& pConn, DECODER_CONN_WORK work) {
    const std::lock_guard lock(m_mutex);
    if (m_closed) return;
    const bool waiting = pConn->m_ulWork != 0;
    pConn->m_ulWork |= work;
    if (waiting) return;
    Line(pConn->IsRegistered() ? REGISTERED : STRANGERS).push_back(pConn);
    m_ready.notify_one();
}

uint32_t CDecoderMgrEventQ::popFrontEv(CDecoderMgrEvent& event) {
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_closed || !m_events.empty() || !m_registered.empty() || !m_strangers.empty(); });
    if (m_closed) return ULX_ERR_SYSTEM;
    for (;; m_nextLine = (m_nextLine + 1) % LINES) {
        if (m_nextLine == QUEUED && !m_events.empty()) {
            event = std::move(m_events.front());
            m_events.pop_front();
            break;
        }
        if (m_nextLine != QUEUED && !Line(LINE(m_nextLine)).empty()) {
            std::deque<DecoderConn>& line = Line(LINE(m_nextLine));
            DecoderConn pConn = std::move(line.front());
            line.pop_front();
            event = {DECODER_MGR_EVENT_CONN, pConn, {}, std::exchange(pConn->m_ulWork, 0), ++m_ulEventNo};
            break;
        }
    }
    m_nextLine = (m_nextLine + 1) % LINES;
    return ULX_OK;
}

void CDecoderMgrEventQ::close() {
    std::deque<CDecoderMgrEvent> events;
    std::deque<DecoderConn> registered, strangers;
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    events.swap(m_events);
    registered.swap(m_registered);
    strangers.swap(m_strangers);
    m_ready.notify_all();
}

CDecoderConnHandle::CDecoderConnHandle(CDecoderMgrEventQ& events, CQivTimer& timer, const REMOTE_DECODER_LIMITS& limits)
    : m_events(events),
      m_ulConnNo(++g_connections),
      m_registerTrigger(timer, limits.ulRegisterScales, *this),
      m_idleTrigger(
          timer, limits.ulIdleScales,
          [this] {
              LOG_LIMITED(LOG_LEVEL_WARNING, "CDecoderConnHandle, remote decoder(ip %s) stopped inside a message.",
                          GetPeerAddr().IpText().c_str());
              HandleTimeout();
          },
          TIMER_ONE_SHOT),
      m_registeringTrigger(
          timer, limits.ulRegisteringScales,
          [this] {
              m_bRegistrationLate = true;
              LOG_LIMITED(LOG_LEVEL_WARNING,
                          "CDecoderConnHandle, remote decoder(ip %s) did not send its registration whole in time.",
                          GetPeerAddr().IpText().c_str());
              HandleTimeout();
          },
          TIMER_ONE_SHOT),
      m_claimTrigger(
          timer, limits.ulClaimScales,
          [this] {
              if (const DecoderConn self = weak_from_this().lock()) m_events.Notify(self, DECODER_CONN_CLAIM_DUE);
          },
          TIMER_ONE_SHOT) {}

void CDecoderConnHandle::CCheckConnTimeOTrigger::onTrigger(CDecoderConnHandle& conn) {
    LOG_LIMITED(LOG_LEVEL_WARNING, "CCheckConnTimeOTrigger::onTrigger,remote decoder(ip %s) connect time out.",
                conn.GetPeerAddr().IpText().c_str());
    conn.HandleTimeout();
}

void CDecoderConnHandle::HandleTimeout() {
    // The timer may fire while the last owner lets go.
    if (const DecoderConn self = weak_from_this().lock()) m_events.Notify(self, DECODER_CONN_TIMEOUT);
}

void CDecoderConnHandle::handle_recv() {
    if (const DecoderConn self = weak_from_this().lock()) m_events.Notify(self, DECODER_CONN_RECV);
}

void CDecoderConnHandle::SetTimeOut() {
    m_registerTrigger.Stop();
    m_registerTrigger.Start();
}

void CDecoderConnHandle::CancelTimeOut() {
    m_bRegistered = true;
    m_registerTrigger.Stop();
}

void CDecoderConnHandle::AwaitHolder() {
    m_claimTrigger.Start();
}

CDecoderConnHandle::RECV_RESULT CDecoderConnHandle::ReceiveMsg(std::vector<uint8_t>& message) {
    message.clear();
    if (!m_partial.empty()) m_idleTrigger.Stop();
    const RECV_RESULT result = ReceivePart(message);
    if (result == RECV_OK && !m_partial.empty()) m_idleTrigger.Start();
    m_bMidMessage = !m_partial.empty();
    setHandleRecv(true);
    return result;
}

CDecoderConnHandle::RECV_RESULT CDecoderConnHandle::ReceivePart(std::vector<uint8_t>& message) {
    if (!ReceiveUpTo(LEN_RDA_MSG_HEAD)) return RECV_HEAD_CLOSED;
    if (m_partial.size() < LEN_RDA_MSG_HEAD) return RECV_OK;
    const auto head = CRDAProtStack::GetMsgHeadFromBuff(m_partial);
    m_ulRecvLen = CByteReader(m_partial).Skip(4).U32BE();
    if (!head) return RECV_BAD_LENGTH;
    m_bRegistering = head->MsgType == CRDARegisteReq::TYPE;
    // From its header: a decoder sends its registration at once, and a trickle buys no more time.
    if (m_bRegistering && !std::exchange(m_bRegistrationBegun, true)) m_registeringTrigger.Start();
    if (!ReceiveUpTo(head->PackLength)) return RECV_BODY_CLOSED;
    if (m_partial.size() == head->PackLength) {
        // It is decided now, or its ID's holder is asked: either way it has shown the key or goes.
        if (m_bRegistering) {
            m_registeringTrigger.Stop();
            m_bRegistrationWhole = true;
        }
        message.swap(m_partial);
        DumpBody(message, IsRegistered());
    }
    return RECV_OK;
}

bool CDecoderConnHandle::ReceiveUpTo(size_t size) {
    const size_t held = m_partial.size();
    if (held >= size) return true;
    m_partial.resize(size);
    const int32_t count = recv(std::span(m_partial).subspan(held), false);
    m_partial.resize(held + std::max(count, 0));
    return count >= 0;
}

CDecoderConnHandle::PLACE CDecoderConnHandle::Standing() const {
    if (m_bRegistrationWhole) return PLACE_FIRM;
    if (m_bRegistrationLate) return PLACE_STRANGER;
    if (m_bMidMessage) return m_bRegistering ? PLACE_REGISTERING : PLACE_STRANGER;
    return StandingOfUnread();
}

CDecoderConnHandle::PLACE CDecoderConnHandle::StandingOfUnread() const {
    const auto pSocket = GetSocket();
    uint8_t head[LEN_RDA_MSG_HEAD];
    // A decoder sends its registration as soon as it has connected, so it may be waiting in the socket.
    if (!pSocket || ::recv(pSocket->Descriptor(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT) !=
                        static_cast<ssize_t>(sizeof head)) {
        return PLACE_STRANGER;
    }
    const uint32_t length = RegistrationLength(head);
    if (length == 0) return PLACE_STRANGER;
    int unread = 0;
    const bool whole = ioctl(pSocket->Descriptor(), FIONREAD, &unread) == 0 && static_cast<uint32_t>(unread) >= length;
    return whole ? PLACE_FIRM : PLACE_REGISTERING;
}

bool CDecoderConnHandle::SendMsg(ByteView message) {
    DumpBody(message, IsRegistered());
    return send(message, true, 0) == std::ssize(message);
}

void CDecoderConnHandle::Close(CConnMgr& connMgr) {
    m_bClosed = true;
    m_registerTrigger.Stop();
    m_idleTrigger.Stop();
    m_registeringTrigger.Stop();
    m_claimTrigger.Stop();
    connMgr.removeTcpClient(*this);
}

CDecoderConnHandleMgr::~CDecoderConnHandleMgr() {
    for (const DecoderConn& pConn : m_connections) pConn->Close(m_connMgr);
}

DecoderConn CDecoderConnHandleMgr::GetConnHandle() {
    const std::lock_guard lock(m_mutex);
    const auto evicted =
        std::ranges::count(m_connections, true, [](const DecoderConn& pConn) { return pConn->m_bEvicted; });
    const size_t taken = m_connections.size() - evicted;
    // The evicted are closed on the event thread; while it is behind, newcomers wait outside.
    if (static_cast<size_t>(evicted) >= MAX_REMOTE_DECODERS) return nullptr;
    if (taken >= MAX_REMOTE_DECODERS && !EvictUnregistered()) return nullptr;
    auto pConn = std::make_shared<CDecoderConnHandle>(m_events, m_timer, m_limits);
    // The event thread arms the time-out: the timer's lock may not be taken under the connection manager's.
    m_events.Notify(pConn, DECODER_CONN_ACCEPTED);
    return m_connections.emplace_back(std::move(pConn));
}

bool CDecoderConnHandleMgr::EvictUnregistered() {
    auto victim = m_connections.end();
    for (auto candidate = m_connections.begin(); candidate != m_connections.end(); ++candidate) {
        if ((*candidate)->m_bEvicted || (*candidate)->IsRegistered()) continue;
        const CDecoderConnHandle::PLACE standing = (*candidate)->Standing();
        if (standing == CDecoderConnHandle::PLACE_STRANGER) {
            victim = candidate;
            break;
        }
        if (standing == CDecoderConnHandle::PLACE_REGISTERING && victim == m_connections.end()) victim = candidate;
    }
    if (victim == m_connections.end()) return false;
    // The event thread drops it. The socket is shut down now, so that the peer has nothing more from it.
    (*victim)->m_bEvicted = true;
    (*victim)->HandleTimeout();
    if (const auto pSocket = (*victim)->GetSocket()) pSocket->Shutdown();
    LOG_LIMITED(LOG_LEVEL_WARNING,
                "CDecoderMgrServerHandle::handle_accept, a new connection takes the place of unregistered %s",
                (*victim)->GetPeerAddr().IpText().c_str());
    return true;
}

void CDecoderConnHandleMgr::ReleaseConnHandle(const DecoderConn& pConn) {
    if (pConn->IsClosed()) return;
    {
        // The place is free first, so that a peer which sees the close and dials again finds it.
        const std::lock_guard lock(m_mutex);
        std::erase(m_connections, pConn);
    }
    pConn->Close(m_connMgr);
    LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_INFO, "release DecoderConnHandle(0x%x) success.",
                       pConn->ConnNo());
}

int32_t CDecoderMgrServerHandle::handle_accept(const CNetworkAddr&, CTcpConnHandle*& pConnHandle) {
    pConnHandle = m_connections.GetConnHandle().get();
    if (pConnHandle) return 0;
    LOG_LIMITED(LOG_LEVEL_ERROR, "CDecoderMgrServerHandle::handle_accept, get DecoderConnHandle fail. ");
    return -1;
}
