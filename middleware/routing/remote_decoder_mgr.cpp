/*
 * Runs the server for the decoders and turns business calls into requests to them. Init loads the
 * key and opens the port; Run starts the one event thread, which takes events from m_events, sends
 * requests and heartbeats, handles what connections report and drops those whose handling fails. A
 * business call runs on its caller's thread: Request queues a packet for the event thread and
 * blocks until a response is in the packet or the time is up. On the event thread it would wait
 * for a send that this same thread has yet to make.
 */
#include "middleware/routing/remote_decoder_mgr.h"

#include "middleware/media/business.h"
#include "middleware/routing/ports.h"
#include "middleware/routing/rda_log.h"
#include "middleware/routing/routing_results.h"
#include "middleware/runtime/ini_config.h"

namespace {

/// Only requests and heartbeat checks are queued; what a connection needs waits on the connection itself.
constexpr size_t EVENT_QUEUE_LIMIT = 1024;
// A heartbeat count of 3 still earns another heartbeat; at 4 the decoder is treated as lost.
constexpr uint32_t MISSED_CHECKS_ALLOWED = 3;
constexpr char SETTINGS_SECTION[] = "REMOTE_DECODER_LISTEN_PORT";

// Fills what the channel requests share. The PackID is left to Request, which takes the number
// just before encoding.
template <class Request>
Request ChannelRequest(const CBusiness& business) {
    Request request;
    request.m_ulBusinessID = business.m_lBusinessID;
    SetField(request.m_szDecoderID, FieldText(business.m_pszDecoderID));
    // Keeps the low 16 bits, so a channel ID of 65537 would become 1.
    request.m_usChannelNo = static_cast<uint16_t>(business.m_ulChannelID);
    return request;
}

template <class Request>
Request StreamRequest(const CVideoBusiness& business) {
    auto request = ChannelRequest<Request>(business);
    // Whatever is not UDP is sent as TCP.
    request.m_ucTransportProtocol = business.m_lProtocolType == PROTOCOL_TYPE_UDP ? Request::UDP : Request::TCP;
    request.m_ulDecoderType = business.m_ulEncodeType;
    return request;
}

}  // namespace

// Members are built in the order of their declaration in the class. The queue, the connections,
// the packets and the registry must stay declared ahead of m_reqProc, m_server and the trigger,
// which are constructed from them.
CRemoteDecoderMgr::CRemoteDecoderMgr(const INIT_PARAM_INFO& services, const REMOTE_DECODER_LIMITS& limits)
    : m_services(services),
      m_limits(limits),
      m_events(EVENT_QUEUE_LIMIT),
      m_connections(m_events, *services.pTimer, *services.pConnMgr, limits),
      m_reqProc(m_packets, m_connections, m_registry, m_protStack, m_callback, m_transNo, m_limits,
                [this](const DecoderConn& pConn, std::span<const char> id) {
                    return SendHeartBeat(pConn, id, std::chrono::milliseconds(m_limits.ulResponseMs));
                }),
      m_server(m_connections),
      m_heartBeatTrigger(*services.pTimer, limits.ulHeartBeatScales, m_events) {}

// The sources of new work go first, the server and then the timer; after that the thread is told
// to end. The join has to happen in this body, because the members that the thread uses are
// destroyed right after it.
CRemoteDecoderMgr::~CRemoteDecoderMgr() {
    m_services.pConnMgr->removeTcpServer(m_server);
    m_heartBeatTrigger.Stop();
    // When the exit event cannot be queued, closing the queue is the other way to end the thread:
    // ProcEventThread also leaves its loop when popFrontEv fails.
    if (m_events.pushBackEv({DECODER_MGR_EVENT_EXIT}) != ULX_OK) m_events.close();
    m_eventThread.Join();
    m_events.close();
    if (m_bInitialised) LOG_INFO("CRemoteDecoderMgr exit.");
}

// The key comes before the port, so no peer can connect while the protocol stack has no key. The
// heartbeat timer starts last, and a failed Init leaves it unstarted.
uint32_t CRemoteDecoderMgr::Init() {
    if (const uint32_t result = InitRDAProtStack()) return result;
    if (const uint32_t result = InitDecoderMgrServerHandle()) return result;
    m_heartBeatTrigger.Start();
    m_bInitialised = true;
    return RAVO_OK;
}

uint32_t CRemoteDecoderMgr::InitRDAProtStack() {
    std::string key;
    m_services.pINIConfig->GetValue(SETTINGS_SECTION, "AuthKey", key);
    // The empty key is refused here because CRDAProtStack::Init would accept it.
    if (!key.empty() && m_protStack.Init(key)) return RAVO_OK;
    LOG_ERROR("CRemoteDecoderMgr::InitRDAProtStack, AuthKey is missing, empty or too long.");
    return RAVO_ERROR_UNSPECIFIED;
}

uint32_t CRemoteDecoderMgr::InitDecoderMgrServerHandle() {
    std::string text;
    if (const int32_t error = m_services.pINIConfig->GetValue(SETTINGS_SECTION, "ListenPort", text)) {
        LOG_ERROR("CRemoteDecoderMgr::InitDecoderMgrServerHandle,read configfile fail. err:0x%x", error);
        return RAVO_ERROR_UNSPECIFIED;
    }
    const auto port = ParsePort(text);
    if (!port) {
        LOG_ERROR("CRemoteDecoderMgr::InitDecoderMgrServerHandle, ListenPort(%s) is no port number.", text.c_str());
        return RAVO_ERROR_UNSPECIFIED;
    }
    // Sets the port alone, in network byte order; the address keeps its default.
    const CNetworkAddr local{.m_usPort = htons(*port)};
    LOG_INFO("CRemoteDecoderMgr::InitDecoderMgrServerHandle,read configfile sucess.LocalIP: %s, ListenPort: %d",
             local.IpText().c_str(), *port);
    if (m_services.pConnMgr->regTcpServer(local, m_server) == 0) return RAVO_OK;
    LOG_ERROR("CRemoteDecoderMgr::InitDecoderMgrServerHandle,reg tcp server fail. ");
    return RAVO_ERROR_UNSPECIFIED;
}

uint32_t CRemoteDecoderMgr::Run() {
    const uint32_t result = ULX_CreateThread(m_eventThread, "ravo-decoders", [this] { invoke(); });
    return result == ULX_OK ? RAVO_OK : RAVO_ERROR_CREATE_THREAD;
}

std::optional<uint32_t> CRemoteDecoderMgr::GetDecoderIP(const CBusiness& business) const {
    const DecoderConn pConn = m_registry.GetConnHandle(FieldText(business.m_pszDecoderID));
    if (!pConn) return std::nullopt;
    return pConn->GetPeerAddr().m_lIpAddr;
}

uint32_t CRemoteDecoderMgr::InitBusiness(const CBusiness& business) {
    // Transport protocol and encode type come from CVideoBusiness, so other kinds of business are
    // refused. StopBusiness, PlayAudio and SetVolume need only the channel and take any CBusiness.
    const auto* const pVideo = dynamic_cast<const CVideoBusiness*>(&business);
    if (!pVideo) return LOG_ERROR("pVideoBusiness is NULL"), RAVO_ERROR_NULL_POINTER;
    auto request = StreamRequest<CRDAInitBusinessReq>(*pVideo);
    SetField(request.m_szLensID, FieldText(business.m_pszCameraID));
    return Request(request, business);
}

uint32_t CRemoteDecoderMgr::StartBusiness(const CBusiness& business) {
    const auto* const pVideo = dynamic_cast<const CVideoBusiness*>(&business);
    if (!pVideo) return LOG_ERROR("pVideoBusiness is NULL"), RAVO_ERROR_NULL_POINTER;
    auto request = StreamRequest<CRDAStartBusinessReq>(*pVideo);
    // The channel is not open yet, so this reads "0.0.0.0". The stream is at the address that the decoder dialled.
    SetField(request.m_szSendMediaIP, CNetworkAddr{pVideo->m_ulServerIP}.IpText());
    request.m_usSendMediaPort = business.m_usRemoteDispatchPort;
    return Request(request, business);
}

uint32_t CRemoteDecoderMgr::StopBusiness(const CBusiness& business) {
    auto request = ChannelRequest<CRDAStopBusinessReq>(business);
    return Request(request, business);
}

uint32_t CRemoteDecoderMgr::PlayAudio(const CBusiness& business, bool bPlay) {
    auto request = ChannelRequest<CRDAAudioCtrolReq>(business);
    request.m_ucAudioControl = bPlay;
    return Request(request, business);
}

uint32_t CRemoteDecoderMgr::SetVolume(const CBusiness& business, uint32_t ulVolume) {
    auto request = ChannelRequest<CRDATuneupVolumeReq>(business);
    // Keeps the low 8 bits: 255 goes through as it is, 256 would become 0.
    request.m_ucTuneupVolume = static_cast<uint8_t>(ulVolume);
    return Request(request, business);
}

// Sends one request and waits for its response. Once the packet has been obtained, each return
// below must hand it back with ReleaseRDAPacket; the PackID is given back by `settled` without
// further code.
uint32_t CRemoteDecoderMgr::Request(CRDAMsg& request, const CBusiness& business) {
    const auto pPacket = m_packets.GetRDAPacket();
    if (!pPacket) return LOG_ERROR("get RDAPacket fail"), RAVO_ERROR_RD_NO_PACKET;
    // Taken for no connection, since the decoder is looked up later, in SendRDAPacket. The number
    // must be in the header before encoding, because the digest covers it.
    request.m_stMsgHead.PackID = m_transNo.Take(nullptr, std::chrono::milliseconds(m_limits.ulResponseMs));
    // Its number is awaited until the request ends, on every path.
    const struct SETTLED {
        CRDATransNo& transNo;
        uint16_t usPackID;
        ~SETTLED() { transNo.Release(usPackID); }
    } settled{m_transNo, request.m_stMsgHead.PackID};
    // Encoding comes first because it also stores PackLength in the header, which SetRequest and
    // Print then use.
    std::vector<uint8_t> encoded = m_protStack.EncodeMsg(request);
    m_packets.SetRequest(*pPacket, request.m_stMsgHead, std::move(encoded));
    CRDAProtStack::Print(request);
    if (!SendRDAPacket(pPacket, FieldText(business.m_pszDecoderID))) {
        m_packets.ReleaseRDAPacket(pPacket);
        return LOG_ERROR("SendRDAPacket(put send event into eventqueue) fail"), RAVO_ERROR_RD_SEND;
    }

    std::vector<uint8_t> received;
    // A wait that times out leaves `received` empty, so the one check below covers both a missing
    // response and an empty one.
    if (m_packets.WaitReadPacketEv(*pPacket, m_limits.ulResponseMs)) received = m_packets.GetResponse(*pPacket);
    if (received.empty()) {
        m_packets.ReleaseRDAPacket(pPacket);
        return LOG_ERROR("wait read packet event failed"), RAVO_ERROR_RD_NO_RESPONSE;
    }
    auto pResponse = m_protStack.DecodeMsg(received);
    if (!pResponse) {
        LOG_ERROR("CRemoteDecoderMgr::Request, the response of DecoderID(%.20s) to BusinessID(%u) is undecodable.",
                  business.m_pszDecoderID, business.m_lBusinessID);
        m_packets.ReleaseRDAPacket(pPacket);
        return RAVO_ERROR_UNSPECIFIED;
    }
    // Only the response of the request's own type reaches its packet.
    const uint32_t result = dynamic_cast<rda::ErrorCode&>(*pResponse).m_ulErrorCode;
    CRDAProtStack::Print(*pResponse);
    m_packets.ReleaseRDAPacket(pPacket);
    // The error code has been copied out by now, so the message can go.
    CRDAProtStack::DeleteRDAMsg(pResponse);
    return result;
}

bool CRemoteDecoderMgr::SendRDAPacket(const std::shared_ptr<CRDAPacket>& pPacket, std::string_view decoderID) {
    const DecoderConn pConn = m_registry.GetConnHandle(decoderID);
    if (!pConn) {
        LOG_ERROR("CRemoteDecoderMgr::SendRDAPacket, get DecoderConnHandle by DecoderID(%.20s) fail.",
                  std::string(decoderID).c_str());
        return false;
    }
    if (pConn->IsClosed()) {
        // The decoder went since it was looked up.
        LOG_ERROR(
            "CRemoteDecoderMgr::SendRDAPacket, pDecoderConnHandle->AddRef fail, maybe this DecoderConnHandle(0x%x) has "
            "been deleted.",
            pConn->ConnNo());
        return false;
    }
    // Must come before the event is queued: from then on the event thread may send the packet, and
    // the answer may be there before this thread runs again.
    m_packets.SetDecoderConn(*pPacket, pConn);
    uint32_t ulEventNo = 0;
    const uint32_t error = m_events.pushBackEv({DECODER_MGR_EVENT_SEND, pConn, pPacket}, &ulEventNo);
    if (error == ULX_OK) return true;
    LOG_ERROR(
        "CRemoteDecoderMgr::SendRDAPacket pushBackEv fail(err 0x%x), Event(0x%x), EventType(%u), "
        "DecoderConnHandle(0x%x)",
        error, ulEventNo, DECODER_MGR_EVENT_SEND, pConn->ConnNo());
    return false;
}

void CRemoteDecoderMgr::CCheckHeartBeatTrigger::onTrigger(CDecoderMgrEventQ& events) {
    CDecoderMgrEvent event{DECODER_MGR_EVENT_CHECK_HEARTBEAT};
    // The number is taken up front and copied, because the event itself is moved into the queue
    // and the warning below still has to name it.
    event.m_ulEventNo = events.TakeEventNo();
    LOG_INFO("put check heartbeat event(0x%x, type %d) to event quene sucess ", event.m_ulEventNo,
             DECODER_MGR_EVENT_CHECK_HEARTBEAT);
    const uint32_t ulEventNo = event.m_ulEventNo;
    // A failed push costs this one check; the next trigger queues a new one.
    if (events.pushBackEv(std::move(event)) != ULX_OK) {
        LOG_WARNING("CCheckHeartBeatTrigger::onTrigger, pushBackEv fail, Event(0x%x), EventType(%d)", ulEventNo,
                    DECODER_MGR_EVENT_CHECK_HEARTBEAT);
    }
}

void CRemoteDecoderMgr::invoke() {
    ProcEventThread();
    LOG_INFO("CRemoteDecoderMgr::invoke, ProcEventThread exit.");
}

void CRemoteDecoderMgr::ProcEventThread() {
    for (;;) {
        // Declared inside the loop so that the event, with its connection handle, is released
        // before the thread waits for the next one.
        CDecoderMgrEvent event;
        if (const uint32_t error = m_events.popFrontEv(event)) {
            LOG_ERROR("CRemoteDecoderMgr::ProcEventThread, popFrontEv fail,thread exit. err:0x%x", error);
            break;
        }
        // A stranger's events come as fast as it likes, and so would their lines.
        const bool registered = !event.m_pDecoderConnHandle || event.m_pDecoderConnHandle->IsRegistered();
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_INFO, "CRemoteDecoderMgr::ProcEventThread, Event(0x%x), EventType(%u)",
                           event.m_ulEventNo, TypeOf(event));
        // Exit and heartbeat checks carry no connection, so they have to be dealt with before
        // ProcConnEvent, which dereferences the handle.
        if (event.m_ulEventType == DECODER_MGR_EVENT_EXIT) break;
        if (event.m_ulEventType == DECODER_MGR_EVENT_CHECK_HEARTBEAT) {
            CheckHeartBeat();
            continue;
        }
        if (ProcConnEvent(event)) {
            LOG_LIMITED_UNLESS(registered, LOG_LEVEL_INFO,
                               "CRemoteDecoderMgr::ProcEventThread, proc event success, Event(0x%x), EventType(%u)",
                               event.m_ulEventNo, TypeOf(event));
            continue;
        }
        // ProcConnEvent and its helpers report a connection to be dropped by returning false; the
        // event's own connection is dropped here.
        m_reqProc.RemoteDecoderDisConnect(event.m_pDecoderConnHandle);
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_WARNING,
                           "CRemoteDecoderMgr::ProcEventThread, proc event fail or connhandle disconnect, Event(0x%x), "
                           "EventType(%u)",
                           event.m_ulEventNo, TypeOf(event));
    }
    LOG_INFO("CRemoteDecoderMgr::ProcEventThread, thread exit.");
}

// A receive event carries a set of work bits and may combine several. One with both
// DECODER_CONN_RECV and DECODER_CONN_TIMEOUT is logged as a timeout.
uint32_t CRemoteDecoderMgr::TypeOf(const CDecoderMgrEvent& event) {
    if (event.m_ulEventType != DECODER_MGR_EVENT_RECV) return event.m_ulEventType;
    const bool bTimeOut = event.m_ulConnWork & (DECODER_CONN_TIMEOUT | DECODER_CONN_STAGE_DUE);
    return bTimeOut ? DECODER_MGR_EVENT_CONN_TIMEOUT : DECODER_MGR_EVENT_RECV;
}

// Events with a type of their own are settled in the switch; what remains is a receive event,
// whose work bits are handled in a fixed order. Closed and timed-out connections end first, a new
// one gets its time limit before anything is read from it, and received data comes last, after the
// checks that may drop the connection.
bool CRemoteDecoderMgr::ProcConnEvent(const CDecoderMgrEvent& event) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    switch (event.m_ulEventType) {
    case DECODER_MGR_EVENT_SEND: return ProcSendMsg(event);
    case DECODER_MGR_EVENT_SEND_HEARTBEAT: return ProcSendHeartBeat(event);
    case DECODER_MGR_EVENT_CONN_TIMEOUT: return ProcConnTimeOut(*pConn);
    default: break;
    }
    if (pConn->IsClosed()) return false;
    const uint32_t work = event.m_ulConnWork;
    if (work & DECODER_CONN_TIMEOUT) return ProcConnTimeOut(*pConn);
    if (work & DECODER_CONN_ACCEPTED) pConn->SetTimeOut();
    if (work & DECODER_CONN_STALLED) {
        const bool bHead = pConn->Stalled() == CDecoderConnHandle::RECV_HEAD_CLOSED;
        LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_ERROR,
                           bHead ? "CRemoteDecoderReqProc::ProcMsg, socket closed when receive message head. release "
                                   "DecoderConnHandle(0x%x)."
                                 : "CRemoteDecoderReqProc::ProcMsg, socket closed.when receive message body. release "
                                   "DecoderConnHandle(0x%x).",
                           pConn->ConnNo());
        return false;
    }
    // The bit tells what held when the work was noted, so the connection is asked again whether
    // its stage is still due.
    if ((work & DECODER_CONN_STAGE_DUE) && pConn->IsStageDue()) {
        // The holder is a connection other than the event's own, which the event loop would not
        // drop, so it is logged and disconnected on the spot. The false from ProcConnTimeOut is of
        // no use here.
        if (const DecoderConn pHolder = m_reqProc.SilentHolder(pConn)) {
            ProcConnTimeOut(*pHolder);
            m_reqProc.RemoteDecoderDisConnect(pHolder);
        }
        if (!m_reqProc.ProcStageDue(event)) return false;
    }
    // Without DECODER_CONN_RECV there is nothing to read and the connection stays: a work value of
    // just DECODER_CONN_ACCEPTED ends here with true. Otherwise ProcMsg decides.
    return !(work & DECODER_CONN_RECV) || m_reqProc.ProcMsg(event);
}

bool CRemoteDecoderMgr::ProcSendMsg(const CDecoderMgrEvent& event) const {
    // The event does not own the packet. Locking it keeps the send buffer alive until the send is
    // over, even if the requester gives up meanwhile.
    const auto pPacket = event.m_pRDAPacket.lock();
    CDecoderConnHandle& conn = *event.m_pDecoderConnHandle;
    // Checked ahead of the packet, so a closed connection is dropped even when nobody waits for
    // the request any more.
    if (conn.IsClosed()) {
        // The decoder went after the request was queued.
        LOG_WARNING(
            "CRemoteDecoderMgr::ProcSendMsg, send data fail, pDecoderConnHandle->m_pRemoteDecoder is NULL, maybe "
            "decoder "
            "not registed");
        return false;
    }
    if (!pPacket) return true;  // its requester has given up
    const CNetworkAddr peer = conn.GetPeerAddr();
    LOG_INFO("send req msg, DecoderConnHandle 0x%x, IP %s, Port %d", conn.ConnNo(), peer.IpText().c_str(),
             peer.HostPort());
    if (!conn.SendMsg(pPacket->m_SendBuff)) {
        LOG_ERROR("CRemoteDecoderMgr::ProcSendMsg, send req msg fail, DecoderConnHandle(0x%x).", conn.ConnNo());
        return false;
    }
    LOG_INFO("CRemoteDecoderMgr::ProcSendMsg(Event 0x%x), send req msg(len %zu) success.", event.m_ulEventNo,
             pPacket->m_SendBuff.size());
    return true;
}

// Just writes the log line. The constant false is the verdict that ProcConnEvent passes on to have
// the connection dropped.
bool CRemoteDecoderMgr::ProcConnTimeOut(const CDecoderConnHandle& conn) const {
    static constexpr char TEXT[] =
        "CRemoteDecoderMgr::ProcConnTimeOut, connect timeout(15s) or heartbeat timeout, release DecoderConnHandle "
        "0x%x, IP %s, Port %d";
    const CNetworkAddr peer = conn.GetPeerAddr();
    // Strangers time out as often as they like; a decoder's line is never left out.
    LOG_LIMITED_UNLESS(conn.IsRegistered(), LOG_LEVEL_WARNING, TEXT, conn.ConnNo(), peer.IpText().c_str(),
                       peer.HostPort());
    return false;
}

// Queues one event per decoder that the registry returns, and leaves sending and dropping to the
// event loop, behind the events that already wait.
void CRemoteDecoderMgr::CheckHeartBeat() {
    for (const REMOTE_DECODER_ITEM& decoder : m_registry.CheckHeartBeat()) {
        const bool bLost = decoder.ulHeartBeatCount > MISSED_CHECKS_ALLOWED;
        const DECODER_MGR_EVENT_TYPE type = bLost ? DECODER_MGR_EVENT_CONN_TIMEOUT : DECODER_MGR_EVENT_SEND_HEARTBEAT;
        const uint32_t ulEventNo = m_events.TakeEventNo();
        // After a failed push the remaining decoders get no event in this round.
        if (m_events.pushBackEv({type, decoder.pDecoderConnHandle, {}, 0, ulEventNo}) == ULX_OK) continue;
        // The next check starts from the first decoder again.
        LOG_ERROR(
            "CRemoteDecoderArry::CheckHeartBeat, pushBackEv fail, Event(0x%x), EventType(%d), DecoderConnHandle(0x%x), "
            "HeartBeatCount(%u)",
            ulEventNo, type, decoder.pDecoderConnHandle->ConnNo(), decoder.ulHeartBeatCount);
        return;
    }
}

bool CRemoteDecoderMgr::ProcSendHeartBeat(const CDecoderMgrEvent& event) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    // Supplies the decoder ID that the heartbeat must carry. A connection without a record belongs
    // to no registered decoder and is dropped.
    const auto record = m_registry.RecordOf(pConn);
    if (!record || pConn->IsClosed()) {
        LOG_WARNING(
            "CRemoteDecoderMgr::ProcSendHeartBeat, send heartbeat fail, pDecoderConnHandle->m_pRemoteDecoder is NULL, "
            "maybe decoder not registed");
        return false;
    }
    // Its answer shows life until the check that would drop the decoder.
    const auto life = std::chrono::milliseconds(REMOTE_DECODER_LIMITS::MS_PER_SCALE) * m_limits.ulHeartBeatScales *
                      (MISSED_CHECKS_ALLOWED + 1);
    // `life` covers 3 + 1 check periods: with ulHeartBeatScales at 10, that is 40 scales. The
    // answer is not awaited here; the result says just whether the send worked, and a failed send
    // drops the connection.
    return SendHeartBeat(pConn, record->pszDecoderID, life).has_value();
}

// Serves both the periodic heartbeat and m_reqProc, which calls it through the function given in
// the constructor with the shorter life of ulResponseMs.
std::optional<uint16_t> CRemoteDecoderMgr::SendHeartBeat(const DecoderConn& pConn, std::span<const char> id,
                                                         std::chrono::milliseconds life) {
    CRDAHeartBeatReq request;
    // Tied to this connection, so an answer with this number counts on no other.
    request.m_stMsgHead.PackID = m_transNo.Take(pConn, life);
    // `id` must hold at least RAVO_ID_LEN characters; `first` has undefined behaviour on a shorter
    // span.
    std::ranges::copy(id.first(RAVO_ID_LEN), request.m_szDecoderID);
    const std::vector<uint8_t> packet = m_protStack.EncodeMsg(request);
    PrintFrom(*pConn, request);
    const CNetworkAddr peer = pConn->GetPeerAddr();
    const bool registered = pConn->IsRegistered();
    LOG_LIMITED_UNLESS(registered, LOG_LEVEL_INFO, "send hearbeat req msg, DecoderConnHandle 0x%x, IP %s, Port %d",
                       pConn->ConnNo(), peer.IpText().c_str(), peer.HostPort());
    if (pConn->SendMsg(packet)) return request.m_stMsgHead.PackID;
    // Nothing can answer a heartbeat that was not sent, so its number is freed now instead of
    // staying taken until `life` ends.
    m_transNo.Release(request.m_stMsgHead.PackID);
    LOG_LIMITED_UNLESS(registered, LOG_LEVEL_ERROR,
                       "CRemoteDecoderMgr::ProcSendHeartBeat, send hearbeat req fail,DecoderConnHandle(0x%x).",
                       pConn->ConnNo());
    return std::nullopt;
}
