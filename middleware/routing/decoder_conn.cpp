#include "middleware/routing/decoder_conn.h"

#include <sys/socket.h>

#include <array>

#include "middleware/api/record.h"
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

/// The longest registration: an ID, a name, a type and the most channels.
constexpr size_t MAX_REGISTRATION_LENGTH =
    LEN_RDA_MSG_HEAD + 4 * TLV_HEAD_LENGTH + RAVO_ID_LEN + 32 + 4 + 2 + 34 * RDA_MAX_CHANNELS;
/// From the accept, the time that a decoder may take to send its first bytes before it is taken for a stranger.
constexpr auto NEWCOMER_GRACE = std::chrono::milliseconds(200);

/// The length of the registration that the whole header begins, or 0 when it begins none, or one longer than
/// any that a decoder sends.
uint32_t RegistrationLength(ByteView head) {
    const auto parsed = CRDAProtStack::GetMsgHeadFromBuff(head);
    const bool bRegistration = parsed && parsed->MsgType == CRDARegisteReq::TYPE;
    return bRegistration && parsed->PackLength <= MAX_REGISTRATION_LENGTH ? parsed->PackLength : 0;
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
            event = {DECODER_MGR_EVENT_RECV, pConn, {}, std::exchange(pConn->m_ulWork, 0), ++m_ulEventNo};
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

CDecoderConnHandle::CDecoderConnHandle(CDecoderMgrEventQ& events, CQivTimer& timer, const REMOTE_DECODER_LIMITS& limits,
                                       const CNetworkAddr& peer)
    : m_events(events),
      m_timer(timer),
      m_limits(limits),
      m_ulConnNo(++g_connections),
      m_ulPeerIp(peer.m_lIpAddr),
      m_acceptedAt(std::chrono::steady_clock::now()),
      m_registerTrigger(timer, limits.ulRegisterScales, *this),
      m_idleTrigger(
          timer, limits.ulIdleScales, [this] { Ask(DECODER_CONN_STALLED); }, TIMER_ONE_SHOT) {}

void CDecoderConnHandle::CCheckConnTimeOTrigger::onTrigger(CDecoderConnHandle& conn) {
    LOG_LIMITED(LOG_LEVEL_WARNING, "CCheckConnTimeOTrigger::onTrigger,remote decoder(ip %s) connect time out.",
                conn.GetPeerAddr().IpText().c_str());
    conn.HandleTimeout();
}

void CDecoderConnHandle::Ask(DECODER_CONN_WORK work) {
    // The timer may fire while the last owner lets go.
    if (const DecoderConn self = weak_from_this().lock()) m_events.Notify(self, work);
}

void CDecoderConnHandle::HandleTimeout() {
    Ask(DECODER_CONN_TIMEOUT);
}

void CDecoderConnHandle::handle_recv() {
    Ask(DECODER_CONN_RECV);
}

void CDecoderConnHandle::SetTimeOut() {
    m_registerTrigger.Stop();
    m_registerTrigger.Start();
}

void CDecoderConnHandle::EnterStage(REGISTRATION_STAGE stage, uint32_t scales) {
    m_stageTrigger.reset();
    const uint32_t ulStageNo = ++m_ulStageNo;
    m_stage = stage;
    // A registration that has been answered is bound by its stages' own times from then on.
    if (stage >= STAGE_PROVING) m_registerTrigger.Stop();
    if (stage == STAGE_REGISTERED) return;
    if (scales == 0) return;
    m_stageTrigger = std::make_unique<CTimerTrigger>(
        m_timer, scales,
        [this, ulStageNo] {
            m_ulDueStageNo = ulStageNo;
            Ask(DECODER_CONN_STAGE_DUE);
        },
        TIMER_ONE_SHOT);
    m_stageTrigger->Start();
}

CDecoderConnHandle::RECV_RESULT CDecoderConnHandle::ReceiveMsg(std::vector<uint8_t>& message) {
    message.clear();
    const bool bWasPartial = !m_partial.empty();
    RECV_RESULT result;
    {
        // Only the bytes: the timer's lock is taken below, and Standing is asked under the connection manager's.
        const std::lock_guard lock(m_readMutex);
        result = ReceivePart(message);
    }
    // From its header: a decoder sends its registration at once, and a trickle buys no more time.
    if (m_stage == STAGE_CONNECTED && message.empty() && RegistrationLength(m_partial) != 0) {
        EnterStage(STAGE_REGISTERING, m_limits.ulRegisteringScales);
    }
    if (!message.empty()) DumpBody(message, IsRegistered());
    if (bWasPartial) m_idleTrigger.Stop();
    if (result == RECV_OK && !m_partial.empty()) m_idleTrigger.Start();
    setHandleRecv(true);
    return result;
}

CDecoderConnHandle::RECV_RESULT CDecoderConnHandle::ReceivePart(std::vector<uint8_t>& message) {
    if (!ReceiveUpTo(LEN_RDA_MSG_HEAD)) return RECV_HEAD_CLOSED;
    if (m_partial.size() < LEN_RDA_MSG_HEAD) return RECV_OK;
    const auto head = CRDAProtStack::GetMsgHeadFromBuff(m_partial);
    m_ulRecvLen = CByteReader(m_partial).Skip(4).U32BE();
    if (!head) return RECV_BAD_LENGTH;
    if (!ReceiveUpTo(head->PackLength)) return RECV_BODY_CLOSED;
    if (m_partial.size() == head->PackLength) {
        message.swap(m_partial);
        m_partial.clear();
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
    const bool due = IsStageDue();
    switch (m_stage.load()) {
    case STAGE_REGISTERED:
    case STAGE_PROVING:
    case STAGE_AWAITING_HOLDER: return due ? PLACE_STRANGER : PLACE_FIRM;
    case STAGE_REGISTERING: return due ? PLACE_STRANGER : PLACE_REGISTERING;
    case STAGE_CONNECTED: break;
    }
    const std::lock_guard lock(m_readMutex);
    // A registration whose header has been read may not have been seen as one yet.
    if (m_partial.size() >= LEN_RDA_MSG_HEAD) {
        return RegistrationLength(m_partial) != 0 ? PLACE_REGISTERING : PLACE_STRANGER;
    }
    const PLACE unread = m_partial.empty() ? StandingOfUnread() : PLACE_STRANGER;
    // A decoder that has just been accepted may not have had the time to send anything.
    const bool bNew = std::chrono::steady_clock::now() - m_acceptedAt < NEWCOMER_GRACE;
    return unread == PLACE_STRANGER && bNew ? PLACE_REGISTERING : unread;
}

CDecoderConnHandle::PLACE CDecoderConnHandle::StandingOfUnread() const {
    const auto pSocket = GetSocket();
    uint8_t head[LEN_RDA_MSG_HEAD];
    // A decoder sends its registration as soon as it has connected, so it may be waiting in the socket.
    if (!pSocket || ::recv(pSocket->Descriptor(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT) !=
                        static_cast<ssize_t>(sizeof head)) {
        return PLACE_STRANGER;
    }
    // Whole or not, it counts for no more until it is read and its authenticator checked.
    return RegistrationLength(head) != 0 ? PLACE_REGISTERING : PLACE_STRANGER;
}

bool CDecoderConnHandle::SendMsg(ByteView message) {
    DumpBody(message, IsRegistered());
    if (IsRegistered()) return send(message, true, 0) == std::ssize(message);
    // A peer that closes as soon as it has sent would have the connection layer write a line each time.
    const auto pSocket = GetSocket();
    if (pSocket && pSocket->Send(message, 0) == std::ssize(message)) return true;
    if (pSocket) pSocket->Shutdown();
    LOG_LIMITED(LOG_LEVEL_WARNING, "CDecoderConnHandle::SendMsg, send to unregistered %s fail.",
                GetPeerAddr().IpText().c_str());
    return false;
}

void CDecoderConnHandle::Close(CConnMgr& connMgr) {
    m_bClosed = true;
    m_registerTrigger.Stop();
    m_idleTrigger.Stop();
    m_stageTrigger.reset();
    connMgr.removeTcpClient(*this);
}

CDecoderConnHandleMgr::~CDecoderConnHandleMgr() {
    for (const DecoderConn& pConn : m_connections) pConn->Close(m_connMgr);
}

DecoderConn CDecoderConnHandleMgr::GetConnHandle(const CNetworkAddr& peer) {
    const std::lock_guard lock(m_mutex);
    const auto evicted =
        std::ranges::count(m_connections, true, [](const DecoderConn& pConn) { return pConn->m_bEvicted; });
    const size_t taken = m_connections.size() - evicted;
    // The evicted are closed on the event thread; while it is behind, newcomers wait outside.
    if (static_cast<size_t>(evicted) >= MAX_REMOTE_DECODERS) return nullptr;
    const auto sameAddress = std::ranges::count_if(m_connections, [&](const DecoderConn& pConn) {
        return !pConn->m_bEvicted && !pConn->IsRegistered() && pConn->m_ulPeerIp == peer.m_lIpAddr;
    });
    if (static_cast<size_t>(sameAddress) >= MAX_UNREGISTERED_PER_ADDRESS) return nullptr;
    if (taken >= MAX_REMOTE_DECODERS && !EvictUnregistered()) return nullptr;
    auto pConn = std::make_shared<CDecoderConnHandle>(m_events, m_timer, m_limits, peer);
    // The event thread arms the time-out: the timer's lock may not be taken under the connection manager's.
    m_events.Notify(pConn, DECODER_CONN_ACCEPTED);
    return m_connections.emplace_back(std::move(pConn));
}

bool CDecoderConnHandleMgr::EvictUnregistered() {
    // The first of each standing, in the order of the accepts, is the one that has held its place longest.
    std::array<DecoderConn*, CDecoderConnHandle::PLACE_FIRM + 1> oldest{};
    for (DecoderConn& pConn : m_connections) {
        if (pConn->m_bEvicted || pConn->IsRegistered()) continue;
        DecoderConn*& first = oldest[pConn->Standing()];
        if (!first) first = &pConn;
        if (oldest[CDecoderConnHandle::PLACE_STRANGER]) break;
    }
    const auto found = std::ranges::find_if(oldest, [](const DecoderConn* pConn) { return pConn != nullptr; });
    if (found == oldest.end()) return false;
    CDecoderConnHandle& victim = ***found;
    // The event thread drops it. The socket is shut down now, so that the peer has nothing more from it.
    victim.m_bEvicted = true;
    victim.HandleTimeout();
    if (const auto pSocket = victim.GetSocket()) pSocket->Shutdown();
    LOG_LIMITED(LOG_LEVEL_WARNING,
                "CDecoderMgrServerHandle::handle_accept, a new connection takes the place of unregistered %s",
                victim.GetPeerAddr().IpText().c_str());
    return true;
}

void CDecoderConnHandleMgr::ReleaseConnHandle(const DecoderConn& pConn) {
    if (pConn->IsClosed()) {
        // Each event that was queued before the drop comes here once more.
        LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_ERROR,
                           "CDecoderConnHandle::ReleaseRef, CDecoderConnHandle(0x%x) has been closed.",
                           pConn->ConnNo());
        return;
    }
    {
        // The place is free first, so that a peer which sees the close and dials again finds it.
        const std::lock_guard lock(m_mutex);
        std::erase(m_connections, pConn);
    }
    pConn->Close(m_connMgr);
    LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_INFO, "release DecoderConnHandle(0x%x) success.",
                       pConn->ConnNo());
}

int32_t CDecoderMgrServerHandle::handle_accept(const CNetworkAddr& peer, CTcpConnHandle*& pConnHandle) {
    pConnHandle = m_connections.GetConnHandle(peer).get();
    if (pConnHandle) return 0;
    LOG_LIMITED(LOG_LEVEL_ERROR, "CDecoderMgrServerHandle::handle_accept, get DecoderConnHandle fail. ");
    return -1;
}
