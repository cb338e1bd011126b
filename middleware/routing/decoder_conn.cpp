#include "middleware/routing/decoder_conn.h"

#include "middleware/routing/rda_prot_stack.h"
#include "middleware/runtime/log.h"

namespace {

/// Without the header: its authenticator would let a reader of the log search for the key.
void DumpBody(ByteView message) {
    DumpHexToLog(message.subspan(LEN_RDA_MSG_HEAD));
}

}  // namespace

CDecoderConnHandle::CDecoderConnHandle(CDecoderMgrEventQ& events, CQivTimer& timer, const REMOTE_DECODER_LIMITS& limits)
    : m_events(events), m_timer(timer), m_limits(limits) {}

bool CDecoderConnHandle::Post(DECODER_MGR_EVENT_TYPE type, std::weak_ptr<CRDAPacket> pPacket) {
    const uint32_t result = m_events.pushBackEv({type, shared_from_this(), std::move(pPacket)});
    if (result != ULX_OK) LOG_WARNING("CDecoderConnHandle pushBackEv fail(err 0x%x), EventType(%d)", result, type);
    return result == ULX_OK;
}

void CDecoderConnHandle::CCheckConnTimeOTrigger::onTrigger(void* pArg, uint64_t, uint32_t) {
    auto& conn = *static_cast<CDecoderConnHandle*>(pArg);
    LOG_WARNING("CCheckConnTimeOTrigger::onTrigger,remote decoder(ip %s) connect time out.",
                conn.GetPeerAddr().IpText().c_str());
    conn.Post(DECODER_MGR_EVENT_CONN_TIMEOUT);
}

void CDecoderConnHandle::SetTimeOut() {
    m_timer.cancelTimer(&m_registerTrigger);
    m_timer.registerTimer(&m_registerTrigger, this, m_limits.ulRegisterScales, TIMER_ONE_SHOT);
}

void CDecoderConnHandle::SetRegistered() {
    m_bRegistered = true;
    m_timer.cancelTimer(&m_registerTrigger);
}

bool CDecoderConnHandle::ReceiveMsg(std::vector<uint8_t>& message) {
    message.clear();
    if (!m_partial.empty()) m_timer.cancelTimer(&m_idleTrigger);

    if (!ReceiveUpTo(LEN_RDA_MSG_HEAD)) return false;
    if (m_partial.size() >= LEN_RDA_MSG_HEAD) {
        const auto head = CRDAProtStack::GetMsgHeadFromBuff(m_partial);
        if (!head || !ReceiveUpTo(head->PackLength)) return false;
        if (m_partial.size() == head->PackLength) {
            message.swap(m_partial);
            DumpBody(message);
        }
    }

    if (!m_partial.empty()) m_timer.registerTimer(&m_idleTrigger, this, m_limits.ulIdleScales, TIMER_ONE_SHOT);
    setHandleRecv(true);
    return true;
}

bool CDecoderConnHandle::ReceiveUpTo(size_t size) {
    const size_t held = m_partial.size();
    if (held >= size) return true;
    m_partial.resize(size);
    const int32_t count = recv(std::span(m_partial).subspan(held), false);
    m_partial.resize(held + std::max(count, 0));
    return count >= 0;
}

bool CDecoderConnHandle::SendMsg(ByteView message) {
    DumpBody(message);
    return send(message, true, 0) == std::ssize(message);
}

void CDecoderConnHandle::Close(CConnMgr& connMgr) {
    m_bClosed = true;
    m_timer.cancelTimer(&m_registerTrigger);
    m_timer.cancelTimer(&m_idleTrigger);
    connMgr.removeTcpClient(*this);
}

CDecoderConnHandleMgr::~CDecoderConnHandleMgr() {
    for (const DecoderConn& pConn : m_connections) pConn->Close(m_connMgr);
}

DecoderConn CDecoderConnHandleMgr::GetConnHandle() {
    const std::lock_guard lock(m_mutex);
    const auto taken =
        std::ranges::count(m_connections, false, [](const DecoderConn& pConn) { return pConn->m_bEvicted; });
    if (static_cast<size_t>(taken) >= MAX_REMOTE_DECODERS && !EvictUnregistered()) return nullptr;
    auto pConn = std::make_shared<CDecoderConnHandle>(m_events, m_timer, m_limits);
    // The event thread arms the time-out: the timer's lock may not be taken under the connection manager's.
    if (!pConn->Post(DECODER_MGR_EVENT_ACCEPTED)) return nullptr;
    return m_connections.emplace_back(std::move(pConn));
}

bool CDecoderConnHandleMgr::EvictUnregistered() {
    const auto victim = std::ranges::find_if(
        m_connections, [](const DecoderConn& pConn) { return !pConn->m_bRegistered && !pConn->m_bEvicted; });
    // The event thread drops it. The socket is shut down now, so that the peer has nothing more from it.
    if (victim == m_connections.end() || !(*victim)->Post(DECODER_MGR_EVENT_CONN_TIMEOUT)) return false;
    (*victim)->m_bEvicted = true;
    if (const auto pSocket = (*victim)->GetSocket()) pSocket->Shutdown();
    LOG_WARNING("CDecoderMgrServerHandle::handle_accept, a new connection takes the place of unregistered %s",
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
}

int32_t CDecoderMgrServerHandle::handle_accept(const CNetworkAddr&, CTcpConnHandle*& pConnHandle) {
    pConnHandle = m_connections.GetConnHandle().get();
    if (pConnHandle) return 0;
    LOG_ERROR("CDecoderMgrServerHandle::handle_accept, get DecoderConnHandle fail. ");
    return -1;
}
