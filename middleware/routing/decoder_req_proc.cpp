/*
 * Takes one message at a time from a connection, sorts it by type and answers it or hands it to
 * the request that waits for it. A registration first waits in m_newcomers: ProcRegisterMsg
 * answers it and sends a heartbeat, ProcHeartBeat passes the awaited answer to Proven, and Admit
 * moves the entry to m_registry, at once or, when the ID is held, after the wait that ProcStageDue
 * ends. A handler returns false when the connection is to be dropped; RemoteDecoderDisConnect
 * clears what was kept for it. No lock guards m_newcomers here, so this work belongs on the event
 * thread.
 */
#include "middleware/routing/decoder_req_proc.h"

#include "middleware/routing/rda_log.h"

namespace {

// The ID has to be exactly RAVO_ID_LEN characters long, whereas the names only have to be
// non-empty. A registration without channels passes, since the loop then finds nothing to refuse.
bool CheckValidRDARegisterReq(const CRDARegisteReq& request) {
    if (FieldText(request.m_szDecoderID).size() != RAVO_ID_LEN) {
        LOG_ERROR("CRemoteDecoderReqProc::CheckValidRDARegisterReq,pRDARegisterReq->m_szDecoderID is invalid.");
        return false;
    }
    if (FieldText(request.m_szDecoderName).empty()) {
        LOG_ERROR("CRemoteDecoderReqProc::CheckValidRDARegisterReq,pRDARegisterReq->m_szDecoderName is null.");
        return false;
    }
    for (const auto& channel : request.m_stChannelsInfo.Channels()) {
        if (FieldText(channel.szChannelName).empty()) {
            LOG_ERROR(
                "CRemoteDecoderReqProc::CheckValidRDARegisterReq,pRDARegisterReq->m_stChannelsInfo[%u]."
                "szChannelName is null.",
                channel.usChannelNo);
            return false;
        }
    }
    return true;
}

HARD_DECODE_INFO MakeDecodeInfo(const CRDARegisteReq& request, const CNetworkAddr& peer) {
    HARD_DECODE_INFO info{.ulDecoderType = request.m_ulDecoderType, .ulDecoderStatus = DECODER_STATUS_REGISTERED};
    std::ranges::copy(request.m_szDecoderID, info.pszDecoderID);
    // The address is that of the connection itself, not something the request claims.
    SetField(info.pszDecoderIP, peer.IpText());
    SetField(info.pszDecoderName, FieldText(request.m_szDecoderName));
    for (const auto& channel : request.m_stChannelsInfo.Channels()) {
        // ulChannelNum is the write index and ends as the count: two channels fill entries 0 and 1
        // and leave it at 2. The decoder's own channel number goes into lChannelID and need not
        // match the index.
        DECODER_CHANNEL_INFO& entry = info.stChannelInfo[info.ulChannelNum++];
        entry.lChannelID = channel.usChannelNo;
        SetField(entry.pszChannelName, FieldText(channel.szChannelName));
    }
    return info;
}

}  // namespace

void PrintFrom(const CDecoderConnHandle& conn, CRDAMsg& message) {
    static CLogLimiter strangers;
    if (!CLogCall::IsWanted(LOG_LEVEL_INFO)) return;
    // A registered decoder is tested first, so its messages are printed without using up the
    // allowance that all the other peers share.
    if (conn.IsRegistered() || strangers.Admit(LOG_LEVEL_INFO, __FILE_NAME__, __LINE__)) CRDAProtStack::Print(message);
}

bool CRemoteDecoderReqProc::ProcMsg(const CDecoderMgrEvent& event) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    const bool registered = pConn->IsRegistered();
    std::vector<uint8_t> packet;
    switch (pConn->ReceiveMsg(packet)) {
    case CDecoderConnHandle::RECV_OK: break;
    case CDecoderConnHandle::RECV_HEAD_CLOSED:
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_ERROR,
                           "CRemoteDecoderReqProc::ProcMsg, socket closed when receive message head. release "
                           "DecoderConnHandle(0x%x).",
                           pConn->ConnNo());
        return false;
    case CDecoderConnHandle::RECV_BAD_LENGTH:
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_CRITICAL,
                           "CRemoteDecoderReqProc::ProcMsg, packet length(%u) is invalid. The length should range "
                           "from %zu to %zu, release DecoderConnHandle(0x%x)",
                           pConn->GetRecvLen(), LEN_RDA_MSG_HEAD, MAX_RDA_MSG_LENGTH, pConn->ConnNo());
        return false;
    case CDecoderConnHandle::RECV_BODY_CLOSED:
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_ERROR,
                           "CRemoteDecoderReqProc::ProcMsg, socket closed.when receive message body. release "
                           "DecoderConnHandle(0x%x).",
                           pConn->ConnNo());
        return false;
    }
    // Only part of a message has arrived. The connection keeps that part, and a later call goes on
    // from there.
    if (packet.empty()) return true;

    const RDA_MSG_HEAD head = *CRDAProtStack::GetMsgHeadFromBuff(packet);
    switch (head.MsgType) {
    case CRDARegisteReq::TYPE: return ProcRegisterMsg(event, packet);
    case CRDAUnregisterReq::TYPE: return ProcUnRegisterMsg(event, packet);
    case CRDAHeartBeatReq::TYPE:
    case CRDAHeartBeatRsp::TYPE: return ProcHeartBeat(event, packet);
    case CRDAInitBusinessRsp::TYPE:
    case CRDAStartBusinessRsp::TYPE:
    case CRDAStopBusinessRsp::TYPE:
    case CRDAAudioCtrolRsp::TYPE:
    case CRDATuneupVolumeRsp::TYPE: return ProcSyncRspMsg(event, head, packet);
    // A message of another type is dropped, but the connection stays.
    default: return true;
    }
}

bool CRemoteDecoderReqProc::SendMsg(const DecoderConn& pConn, CRDAMsg& message) const {
    const std::vector<uint8_t> packet = m_protStack.EncodeMsg(message);
    PrintFrom(*pConn, message);
    return pConn->SendMsg(packet);
}

// The pointer leads into m_newcomers, so it must not be used once an entry has been added or
// erased. A connection has at most one entry, since ProcRegisterMsg refuses a second registration
// from STAGE_PROVING on.
CRemoteDecoderReqProc::NEWCOMER* CRemoteDecoderReqProc::Newcomer(const DecoderConn& pConn) {
    const auto newcomer = std::ranges::find(m_newcomers, pConn, &NEWCOMER::pConn);
    return newcomer == m_newcomers.end() ? nullptr : &*newcomer;
}

bool CRemoteDecoderReqProc::ProcRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    auto pMessage = m_protStack.DecodeMsg(packet);
    // A failed decoding ends here too, as dynamic_cast turns a null pointer into a null pointer.
    auto* const pRequest = dynamic_cast<CRDARegisteReq*>(pMessage.get());
    if (!pRequest) {
        LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_ERROR,
                           "CRemoteDecoderReqProc::ProcRegisterMsg,Fail to decode CRDARegisteReq.");
        return false;
    }
    if (!CheckValidRDARegisterReq(*pRequest)) {
        LOG_ERROR("CRemoteDecoderReqProc::ProcRegisterMsg,CRDARegisteReq is invalid，disconnect it.Event(0x%x)",
                  event.m_ulEventNo);
        return false;
    }
    PrintFrom(*pConn, *pRequest);
    const HARD_DECODE_INFO info = MakeDecodeInfo(*pRequest, pConn->GetPeerAddr());
    // Everything needed later is copied out by now, because pRequest points into the message that
    // is deleted next.
    const uint16_t usPackID = pRequest->m_stMsgHead.PackID;
    CRDAProtStack::DeleteRDAMsg(pMessage);
    // Relies on the order of the enumerators: proving, awaiting the holder and registered all mean
    // that this connection has had its registration answered already.
    if (pConn->Stage() >= STAGE_PROVING) {
        RefuseDuplicate(info, pConn);
        return false;
    }

    CRDARegisteRsp response;
    response.m_stMsgHead.PackID = usPackID;
    std::ranges::copy(info.pszDecoderID, response.m_szDecoderID);
    SetField(response.m_szErrorDescription, "Remote decoder register the console successfully.");
    if (!SendMsg(pConn, response)) {
        LOG_LIMITED(LOG_LEVEL_ERROR,
                    "CRemoteDecoderReqProc::ProcRegisterMsg, send register rsp msg fail, DecoderConnHandle(0x%x)",
                    pConn->ConnNo());
        return false;
    }
    // Neither the stage nor m_newcomers has changed yet, so a failed send leaves nothing to undo.
    // The answer cannot overtake the two lines below, as it is read on this same thread.
    const auto usProof = m_sendHeartBeat(pConn, info.pszDecoderID);
    if (!usProof) return false;
    // With the default limits this is (5000 + 10 - 1) / 10 = 500 scales, or five seconds.
    pConn->EnterStage(STAGE_PROVING, m_limits.ResponseScales());
    m_newcomers.push_back({pConn, info, *usProof});
    return true;
}

bool CRemoteDecoderReqProc::Proven(NEWCOMER& newcomer, uint32_t ulEventNo) {
    const std::string_view id = FieldText(newcomer.info.pszDecoderID);
    // Nobody holds the ID in the usual case, and the newcomer is admitted at once. Admit erases
    // the entry, so neither newcomer nor id may be used after it.
    const DecoderConn pHolder = m_registry.GetDecoderInfo(id) ? m_registry.GetConnHandle(id) : nullptr;
    if (!pHolder) return Admit(newcomer.pConn, ulEventNo);
    // The holder is asked once, however many newcomers have proven that they have the key meanwhile.
    const bool asked = std::ranges::any_of(m_newcomers, [&](const NEWCOMER& other) {
        return other.pHolder == pHolder && other.pConn->Stage() == STAGE_AWAITING_HOLDER;
    });
    // Holder and stage are set only after the search above; otherwise the newcomer would find
    // itself and the holder would never be asked. If A and then B prove themselves for the same
    // ID, A finds nobody waiting and has the heartbeat sent, while B finds A and only waits.
    newcomer.pHolder = pHolder;
    newcomer.pConn->EnterStage(STAGE_AWAITING_HOLDER, m_limits.ResponseScales());
    // A holder that cannot even be sent a heartbeat is dropped right away. The newcomer still
    // waits out its stage, and ProcStageDue then finds the ID free unless another has taken it.
    if (!asked && !m_sendHeartBeat(pHolder, newcomer.info.pszDecoderID)) RemoteDecoderDisConnect(pHolder);
    return true;
}

// Gives the holder that this newcomer waits for, or null when the connection is no newcomer or
// waits for nobody.
DecoderConn CRemoteDecoderReqProc::SilentHolder(const DecoderConn& pConn) const {
    const auto newcomer = std::ranges::find(m_newcomers, pConn, &NEWCOMER::pConn);
    if (newcomer == m_newcomers.end() || !newcomer->pHolder) return nullptr;
    const DecoderConn pHolder = m_registry.GetConnHandle(FieldText(newcomer->info.pszDecoderID));
    // The ID is looked up afresh, since during the wait the holder may have gone and another
    // connection may have registered under the ID. That one was never asked, so it is not given as
    // silent.
    return pHolder == newcomer->pHolder ? pHolder : nullptr;
}

bool CRemoteDecoderReqProc::ProcStageDue(const CDecoderMgrEvent& event) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    const std::string ip = pConn->GetPeerAddr().IpText();
    switch (pConn->Stage()) {
    case STAGE_REGISTERING:
        LOG_LIMITED(LOG_LEVEL_WARNING,
                    "CDecoderConnHandle, remote decoder(ip %s) did not send its registration whole in time.",
                    ip.c_str());
        return false;
    case STAGE_PROVING:
        LOG_LIMITED(LOG_LEVEL_WARNING,
                    "CRemoteDecoderReqProc, remote decoder(ip %s) did not answer the heartbeat that proves its "
                    "registration.",
                    ip.c_str());
        return false;
    case STAGE_AWAITING_HOLDER: {
        const NEWCOMER* const pNewcomer = Newcomer(pConn);
        if (!pNewcomer) return false;
        // Whoever is registered under the ID at this moment keeps it. When two newcomers have
        // waited for a holder that is gone, the first whose time is up gets the ID, and the second
        // finds it taken and is refused.
        if (m_registry.GetConnHandle(FieldText(pNewcomer->info.pszDecoderID))) {
            RefuseDuplicate(pNewcomer->info, pConn);
            return false;
        }
        return Admit(pConn, event.m_ulEventNo);
    }
    // The remaining stages, connected and registered, have nothing to end here.
    default: return true;
    }
}

// The holder has shown life, so each newcomer that waits for its ID is refused and disconnected.
// Newcomers still proving themselves have no pHolder yet and are passed over.
void CRemoteDecoderReqProc::HolderLives(const DecoderConn& pHolder) {
    for (auto newcomer = m_newcomers.begin(); newcomer != m_newcomers.end();) {
        if (newcomer->pHolder != pHolder) {
            ++newcomer;
            continue;
        }
        // A copy, because the entry goes before its last use. It is erased first so that
        // RemoteDecoderDisConnect finds no entry of this connection to remove from m_newcomers,
        // which would upset the iterator of this loop.
        const NEWCOMER refused = *newcomer;
        newcomer = m_newcomers.erase(newcomer);
        RefuseDuplicate(refused.info, refused.pConn);
        RemoteDecoderDisConnect(refused.pConn);
    }
}

// Only logs. Dropping the connection is left to the callers, which return false or call
// RemoteDecoderDisConnect.
void CRemoteDecoderReqProc::RefuseDuplicate(const HARD_DECODE_INFO& info, const DecoderConn& pConn,
                                            std::source_location where) const {
    // A newcomer may replay a registration as often as he likes; a registered decoder's second one is told.
    static CLogLimiter newcomers;
    if (!CLogCall::IsWanted(LOG_LEVEL_ERROR)) return;
    if (!pConn->IsRegistered() && !newcomers.Admit(LOG_LEVEL_ERROR, where.file_name(), where.line())) return;
    LOG_FROM(where, LOG_LEVEL_ERROR,
             "CRemoteDecoderReqProc::ProcRegisterMsg, RemoteDecoderID: %.20s has already existed,disconnect the "
             "connection,m_pDecoderConnHandle(0x%x)",
             PeerText(info.pszDecoderID).c_str(), pConn->ConnNo());
}

// The connection must have an entry in m_newcomers, as the result of the search is used untested.
// pConn is taken by value because Proven passes the member of that very entry, which is erased
// here while the connection is still needed.
bool CRemoteDecoderReqProc::Admit(DecoderConn pConn, uint32_t ulEventNo) {
    const auto newcomer = std::ranges::find(m_newcomers, pConn, &NEWCOMER::pConn);
    const HARD_DECODE_INFO info = newcomer->info;
    m_newcomers.erase(newcomer);
    // Nothing else registers meanwhile: the ID and the connection were found free on this thread.
    m_registry.AddRemoteDecoder(info, pConn);
    pConn->EnterStage(STAGE_REGISTERED);
    // Raised last, when the decoder can already be found in the registry and its connection counts
    // as registered.
    m_callback.Raise(NOTIFY_TYPE_DECODER_STATUS, info);
    LOG_INFO("CRemoteDecoderReqProc::ProcRegisterMsg, proc register msg success EventRecv(0x%x).", ulEventNo);
    CRemoteDecoderArry::PrintDecoderInfo({info, pConn});
    return true;
}

// Ends in false whether or not the message can be decoded. The registry is not touched here:
// RemoteDecoderDisConnect withdraws the entry by connection, so the ID in the message is only
// logged and cannot unregister another decoder.
bool CRemoteDecoderReqProc::ProcUnRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) const {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    auto pMessage = m_protStack.DecodeMsg(packet);
    if (!pMessage) {
        LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_ERROR,
                           " CRemoteDecoderReqProc::ProcUnRegisterMsg,Fail to decode CRDAUnregisterReq.EventRecv(0x%x)",
                           event.m_ulEventNo);
        return false;
    }
    PrintFrom(*pConn, *pMessage);
    // Whoever once saw an unregistration can send it again, before registering, as often as he likes.
    LOG_LIMITED_UNLESS(
        pConn->IsRegistered(), LOG_LEVEL_WARNING,
        " CRemoteDecoderReqProc::ProcUnRegisterMsg,release DecoderConnHandle(0x%x), pszDecoderID(%.20s), "
        "EventRecv(0x%x).",
        pConn->ConnNo(), PeerText(dynamic_cast<rda::DecoderID&>(*pMessage).m_szDecoderID).c_str(), event.m_ulEventNo);
    CRDAProtStack::DeleteRDAMsg(pMessage);
    return false;
}

bool CRemoteDecoderReqProc::ProcHeartBeat(const CDecoderMgrEvent& event, ByteView packet) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    const bool registered = pConn->IsRegistered();
    auto pMessage = m_protStack.DecodeMsg(packet);
    if (!pMessage) {
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_ERROR,
                           "CRemoteDecoderReqProc::ProcHeartBeat,Fail to decode CRDAHeartBeatReq.");
        return false;
    }
    PrintFrom(*pConn, *pMessage);
    const RDA_MSG_HEAD head = pMessage->m_stMsgHead;
    CRDAHeartBeatRsp response;
    std::ranges::copy(dynamic_cast<rda::DecoderID&>(*pMessage).m_szDecoderID, response.m_szDecoderID);
    CRDAProtStack::DeleteRDAMsg(pMessage);
    // Views the copy in response rather than the message, which has just been deleted.
    const std::string_view carriedID = FieldText(response.m_szDecoderID);
    // PackType says whether an answer is wanted, even where MsgType disagrees. Only the answer to a heartbeat of
    // ours that is awaited on this connection shows life: anyone who once saw a decoder's answers can send them
    // again.
    if (head.PackType == RDA_PACK_RESPONSE) {
        NEWCOMER* const pNewcomer = Newcomer(pConn);
        const bool bAwaited = m_transNo.Answer(pConn, head.PackID);
        // While proving, the awaited answer is the only response that is accepted, and any other
        // ends the connection. A newcomer that already waits for the holder goes on below instead
        // and keeps its connection.
        if (pNewcomer && pConn->Stage() == STAGE_PROVING) {
            if (bAwaited) return Proven(*pNewcomer, event.m_ulEventNo);
            LOG_LIMITED(LOG_LEVEL_WARNING,
                        "CRemoteDecoderReqProc::ProcHeartBeat, CRDAHeartBeatRsp(PackID %d) answers no heartbeat of "
                        "ours, disconnect DecoderConnHandle(0x%x).",
                        head.PackID, pConn->ConnNo());
            return false;
        }
        // For an unregistered peer this finds no entry and merely logs that, within a limit. For a
        // registered one, an answer that was not awaited leaves the count as it is, so it cannot
        // hide a silence.
        if (!registered || bAwaited) m_registry.ClearHeartBeatCount(pConn, carriedID);
        if (registered && bAwaited) HolderLives(pConn);
        LOG_LIMITED_UNLESS(registered, LOG_LEVEL_INFO,
                           "CRemoteDecoderReqProc::ProcHeartBeat, recv and decode CRDAHeartBeatRsp successfully, need "
                           "not to reply.Event(0x%x)",
                           event.m_ulEventNo);
        return true;
    }
    // Answered, a request of ours sent back to us would be an answer that only the key's holder could make; and
    // answered for a peer that has not proven itself, any number at all.
    if (m_transNo.IsOutstanding(head.PackID) || !registered) {
        LOG_LIMITED_UNLESS(
            registered, LOG_LEVEL_WARNING,
            "CRemoteDecoderReqProc::ProcHeartBeat, CRDAHeartBeatReq(PackID %d) of DecoderConnHandle(0x%x) "
            "is not answered: it is ours, or the peer has not registered.",
            head.PackID, pConn->ConnNo());
        return true;
    }
    // The answer repeats the number of the request, by which the decoder can match the two.
    response.m_stMsgHead.PackID = head.PackID;
    if (SendMsg(pConn, response)) return true;
    LOG_ERROR("send hearbeat rsp msg fail, DecoderConnHandle(0x%x)", pConn->ConnNo());
    return false;
}

bool CRemoteDecoderReqProc::ProcSyncRspMsg(const CDecoderMgrEvent& event, const RDA_MSG_HEAD& head, ByteView packet) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    // The packet is handed on without being decoded here, so it has to be checked before anything
    // is done on the strength of it.
    if (!m_protStack.IsAuthentic(packet)) return false;
    const bool registered = pConn->IsRegistered();
    if (registered) m_registry.ClearHeartBeatCount(pConn, {});
    if (m_packets.DeliverResponse(pConn, head, packet)) {
        // An answer to a waiting request defends the holder's ID just as an awaited heartbeat
        // answer does.
        if (registered) HolderLives(pConn);
        return true;
    }
    LOG_LIMITED_UNLESS(registered, LOG_LEVEL_ERROR,
                       "CRemoteDecoderReqProc::ProcSyncRspMsg , find RDAPacket fail, usTransactionNo is %d.",
                       head.PackID);
    return false;
}

// Safe to repeat: a second call finds no record, so it raises no second notification, and
// releasing a closed connection does no harm. pConn must not refer to an entry of m_newcomers,
// because the first step erases that entry while the reference is still needed; HolderLives passes
// its own copy for this reason.
void CRemoteDecoderReqProc::RemoteDecoderDisConnect(const DecoderConn& pConn) {
    std::erase_if(m_newcomers, [&](const NEWCOMER& newcomer) { return newcomer.pConn == pConn; });
    m_transNo.Forget(pConn);
    if (auto info = m_registry.RecordOf(pConn)) {
        // RecordOf gave a copy, so the new status reaches the callback but not the registry's
        // entry.
        info->ulDecoderStatus = DECODER_STATUS_DISCONNECTED;
        m_callback.Raise(NOTIFY_TYPE_DECODER_STATUS, *info);
        LOG_WARNING("CRemoteDecoderMgr::RemoteDecoderDisConnect, pDecoderConnHandle(0x%x) pszDecoderID(%.20s).",
                    pConn->ConnNo(), PeerText(info->pszDecoderID).c_str());
        m_registry.ReleaseRemoteDecoder(pConn);
    }
    // Done for every connection, registered or not, since a peer that never registered also
    // occupies a place.
    m_connections.ReleaseConnHandle(pConn);
}
