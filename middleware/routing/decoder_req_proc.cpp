#include "middleware/routing/decoder_req_proc.h"

#include "middleware/routing/rda_log.h"

namespace {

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
    SetField(info.pszDecoderIP, peer.IpText());
    SetField(info.pszDecoderName, FieldText(request.m_szDecoderName));
    for (const auto& channel : request.m_stChannelsInfo.Channels()) {
        DECODER_CHANNEL_INFO& entry = info.stChannelInfo[info.ulChannelNum++];
        entry.lChannelID = channel.usChannelNo;
        SetField(entry.pszChannelName, FieldText(channel.szChannelName));
    }
    return info;
}

}  // namespace

bool CRemoteDecoderReqProc::ProcMsg(const CDecoderMgrEvent& event) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    std::vector<uint8_t> packet;
    switch (pConn->ReceiveMsg(packet)) {
    case CDecoderConnHandle::RECV_OK: break;
    case CDecoderConnHandle::RECV_HEAD_CLOSED:
        LOG_LIMITED(LOG_LEVEL_ERROR,
                    "CRemoteDecoderReqProc::ProcMsg, socket closed when receive message head. release "
                    "DecoderConnHandle(0x%x).",
                    pConn->ConnNo());
        return false;
    case CDecoderConnHandle::RECV_BAD_LENGTH:
        LOG_LIMITED(LOG_LEVEL_CRITICAL,
                    "CRemoteDecoderReqProc::ProcMsg, packet length(%u) is invalid. The length should range from %zu "
                    "to %zu, release DecoderConnHandle(0x%x)",
                    pConn->GetRecvLen(), LEN_RDA_MSG_HEAD, MAX_RDA_MSG_LENGTH, pConn->ConnNo());
        return false;
    case CDecoderConnHandle::RECV_BODY_CLOSED:
        LOG_LIMITED(LOG_LEVEL_ERROR,
                    "CRemoteDecoderReqProc::ProcMsg, socket closed.when receive message body. release "
                    "DecoderConnHandle(0x%x).",
                    pConn->ConnNo());
        return false;
    }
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
    default: return true;
    }
}

bool CRemoteDecoderReqProc::SendMsg(const DecoderConn& pConn, CRDAMsg& message) const {
    const std::vector<uint8_t> packet = m_protStack.EncodeMsg(message);
    CRDAProtStack::Print(message);
    return pConn->SendMsg(packet);
}

bool CRemoteDecoderReqProc::ProcRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    auto pMessage = m_protStack.DecodeMsg(packet);
    auto* const pRequest = dynamic_cast<CRDARegisteReq*>(pMessage.get());
    if (!pRequest) {
        LOG_LIMITED(LOG_LEVEL_ERROR, "CRemoteDecoderReqProc::ProcRegisterMsg,Fail to decode CRDARegisteReq.");
        return false;
    }
    if (!CheckValidRDARegisterReq(*pRequest)) {
        LOG_ERROR("CRemoteDecoderReqProc::ProcRegisterMsg,CRDARegisteReq is invalid，disconnect it.Event(0x%x)",
                  event.m_ulEventNo);
        return false;
    }
    CRDAProtStack::Print(*pRequest);
    const HARD_DECODE_INFO info = MakeDecodeInfo(*pRequest, pConn->GetPeerAddr());
    const uint16_t usPackID = pRequest->m_stMsgHead.PackID;
    CRDAProtStack::DeleteRDAMsg(pMessage);

    const std::string_view id = FieldText(info.pszDecoderID);
    const auto held = m_registry.GetDecoderInfo(id);
    const bool claimed = std::ranges::any_of(
        m_claims, [&](const CLAIM& claim) { return claim.pConn == pConn || FieldText(claim.info.pszDecoderID) == id; });
    if (pConn->IsRegistered() || claimed) {
        RefuseDuplicate(info, pConn);
        return false;
    }
    const DecoderConn pHolder = held ? m_registry.GetConnHandle(id) : nullptr;
    if (!pHolder) return Admit(pConn, info, usPackID, event.m_ulEventNo);

    // The holder is asked at once; the newcomer has its answer in ProcClaimDue or HolderLives.
    m_claims.push_back({pConn, pHolder, info, usPackID});
    pConn->AwaitHolder();
    if (!m_sendHeartBeat({*held, pHolder})) RemoteDecoderDisConnect(pHolder);
    return true;
}

DecoderConn CRemoteDecoderReqProc::SilentHolder(const DecoderConn& pConn) const {
    const auto claim = std::ranges::find(m_claims, pConn, &CLAIM::pConn);
    if (claim == m_claims.end()) return nullptr;
    const DecoderConn pHolder = m_registry.GetConnHandle(FieldText(claim->info.pszDecoderID));
    return pHolder == claim->pHolder ? pHolder : nullptr;
}

bool CRemoteDecoderReqProc::ProcClaimDue(const CDecoderMgrEvent& event) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    const auto claim = std::ranges::find(m_claims, pConn, &CLAIM::pConn);
    if (claim == m_claims.end()) return true;
    const CLAIM claimed = *claim;
    m_claims.erase(claim);
    if (m_registry.GetConnHandle(FieldText(claimed.info.pszDecoderID))) {
        RefuseDuplicate(claimed.info, pConn);
        return false;
    }
    return Admit(pConn, claimed.info, claimed.usPackID, event.m_ulEventNo);
}

void CRemoteDecoderReqProc::HolderLives(const DecoderConn& pHolder) {
    for (auto claim = m_claims.begin(); claim != m_claims.end();) {
        if (claim->pHolder != pHolder) {
            ++claim;
            continue;
        }
        const CLAIM refused = *claim;
        claim = m_claims.erase(claim);
        RefuseDuplicate(refused.info, refused.pConn);
        RemoteDecoderDisConnect(refused.pConn);
    }
}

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

bool CRemoteDecoderReqProc::Admit(const DecoderConn& pConn, const HARD_DECODE_INFO& info, uint16_t usPackID,
                                  uint32_t ulEventNo) {
    // Registered before the answer, which the peer may take as its cue to be asked for something. Nothing else
    // registers meanwhile: the ID and the connection were found free on this thread.
    m_registry.AddRemoteDecoder(info, pConn);
    pConn->CancelTimeOut();
    CRDARegisteRsp response;
    response.m_stMsgHead.PackID = usPackID;
    std::ranges::copy(info.pszDecoderID, response.m_szDecoderID);
    SetField(response.m_szErrorDescription, "Remote decoder register the console successfully.");
    if (!SendMsg(pConn, response)) {
        LOG_ERROR("CRemoteDecoderReqProc::ProcRegisterMsg, send register rsp msg fail, DecoderConnHandle(0x%x)",
                  pConn->ConnNo());
        m_registry.ReleaseRemoteDecoder(pConn);  // never announced, so not to be reported as gone
        return false;
    }
    m_callback.Raise(NOTIFY_TYPE_DECODER_STATUS, info);
    LOG_INFO("CRemoteDecoderReqProc::ProcRegisterMsg, proc register msg success EventRecv(0x%x).", ulEventNo);
    CRemoteDecoderArry::PrintDecoderInfo({info, pConn});
    return true;
}

bool CRemoteDecoderReqProc::ProcUnRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) const {
    auto pMessage = m_protStack.DecodeMsg(packet);
    if (!pMessage) {
        LOG_LIMITED(LOG_LEVEL_ERROR,
                    " CRemoteDecoderReqProc::ProcUnRegisterMsg,Fail to decode CRDAUnregisterReq.EventRecv(0x%x)",
                    event.m_ulEventNo);
        return false;
    }
    CRDAProtStack::Print(*pMessage);
    // Whoever once saw an unregistration can send it again, before registering, as often as he likes.
    LOG_LIMITED_UNLESS(
        event.m_pDecoderConnHandle->IsRegistered(), LOG_LEVEL_WARNING,
        " CRemoteDecoderReqProc::ProcUnRegisterMsg,release DecoderConnHandle(0x%x), pszDecoderID(%.20s), "
        "EventRecv(0x%x).",
        event.m_pDecoderConnHandle->ConnNo(), PeerText(dynamic_cast<rda::DecoderID&>(*pMessage).m_szDecoderID).c_str(),
        event.m_ulEventNo);
    CRDAProtStack::DeleteRDAMsg(pMessage);
    return false;
}

bool CRemoteDecoderReqProc::ProcHeartBeat(const CDecoderMgrEvent& event, ByteView packet) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    auto pMessage = m_protStack.DecodeMsg(packet);
    if (!pMessage) {
        LOG_LIMITED(LOG_LEVEL_ERROR, "CRemoteDecoderReqProc::ProcHeartBeat,Fail to decode CRDAHeartBeatReq.");
        return false;
    }
    CRDAProtStack::Print(*pMessage);
    const RDA_MSG_HEAD head = pMessage->m_stMsgHead;
    CRDAHeartBeatRsp response;
    std::ranges::copy(dynamic_cast<rda::DecoderID&>(*pMessage).m_szDecoderID, response.m_szDecoderID);
    CRDAProtStack::DeleteRDAMsg(pMessage);
    // PackType says whether an answer is wanted, even where MsgType disagrees. Only the answer to a heartbeat of
    // ours that waits shows life: anyone who once saw a decoder's heartbeats can send them again.
    if (head.PackType == RDA_PACK_RESPONSE) {
        if (m_registry.ClearHeartBeatCount(pConn, FieldText(response.m_szDecoderID), head.PackID)) HolderLives(pConn);
        LOG_INFO(
            "CRemoteDecoderReqProc::ProcHeartBeat, recv and decode CRDAHeartBeatRsp successfully, need not to "
            "reply.Event(0x%x)",
            event.m_ulEventNo);
        return true;
    }

    response.m_stMsgHead.PackID = head.PackID;
    if (SendMsg(pConn, response)) return true;
    LOG_LIMITED_UNLESS(pConn->IsRegistered(), LOG_LEVEL_ERROR, "send hearbeat rsp msg fail, DecoderConnHandle(0x%x)",
                       pConn->ConnNo());
    return false;
}

bool CRemoteDecoderReqProc::ProcSyncRspMsg(const CDecoderMgrEvent& event, const RDA_MSG_HEAD& head, ByteView packet) {
    const DecoderConn& pConn = event.m_pDecoderConnHandle;
    if (!m_protStack.IsAuthentic(packet)) return false;
    const bool registered = pConn->IsRegistered();
    if (registered) m_registry.ClearHeartBeatCount(pConn, {});
    if (m_packets.DeliverResponse(pConn, head, packet)) {
        if (registered) HolderLives(pConn);
        return true;
    }
    LOG_ERROR("CRemoteDecoderReqProc::ProcSyncRspMsg , find RDAPacket fail, usTransactionNo is %d.", head.PackID);
    return false;
}

void CRemoteDecoderReqProc::RemoteDecoderDisConnect(const DecoderConn& pConn) {
    std::erase_if(m_claims, [&](const CLAIM& claim) { return claim.pConn == pConn; });
    if (auto info = m_registry.RecordOf(pConn)) {
        info->ulDecoderStatus = DECODER_STATUS_DISCONNECTED;
        m_callback.Raise(NOTIFY_TYPE_DECODER_STATUS, *info);
        LOG_WARNING("CRemoteDecoderMgr::RemoteDecoderDisConnect, pDecoderConnHandle(0x%x) pszDecoderID(%.20s).",
                    pConn->ConnNo(), PeerText(info->pszDecoderID).c_str());
        m_registry.ReleaseRemoteDecoder(pConn);
    }
    m_connections.ReleaseConnHandle(pConn);
    m_packets.AbandonRequests(pConn);
}
