// How the routing hub takes, shares and gives back its ports, and asks for the platform's channels.

#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

// Takes a business's ports through their life: Get finds or makes a gress and counts a reference,
// Start sets it going, Release counts down and deletes it with the last reference. Ingresses are
// shared between businesses whose streams match, while each call of GetEgress makes an egress of
// its own. The platform's channel is counted apart from the references, by the bHasChannel flag of
// the business records. For a talk-back GetIngress must run before GetEgress, since it leaves the
// socket and the audio format in members that InitEgress uses up. Changes to the ingress array
// take m_DispatchLocker, because the dispatch thread looks ingresses up under it.
uint32_t CGressNet::GetIngress(const CStreamInfo& info, uint32_t& ulIngressPortID, uint32_t ulInnerID) {
    ulIngressPortID = 0;
    uint32_t result = RAVO_OK;
    bool bCreated = false;
    if ((ulInnerID & INNER_ID_LOCAL_RECORD) == INNER_ID_LOCAL_RECORD) {
        // A recording takes the very stream of its business, shared or not.
        uint32_t ulEgressPortID = 0;
        // The live business is filed under its bare ID, so the mark comes off before the search.
        // The egress port found with it is not used: a recording gets an egress of its own.
        result = FindBusinessGressPort(ulInnerID & ~INNER_ID_LOCAL_RECORD, ulIngressPortID, ulEgressPortID);
    } else if (FindIngress(info, ulIngressPortID) != RAVO_OK) {
        if ((result = CreateIngress(info, ulIngressPortID))) {
            LOG_ERROR("CGressNet::GetIngress call CreateIngress failed! ErrorCode is 0x%04X.", result);
            return result;
        }
        // Remembers that this call made the ingress. Only then may a later failure delete it; one
        // that was found belongs to other businesses too.
        bCreated = true;
        if ((result = InitIngress(ulIngressPortID, ulInnerID))) {
            // No reference is counted yet, so the port is given back directly and not through
            // ReleaseIngress, which would count one down.
            DeleteIngress(ulIngressPortID);
            return result;
        }
    }
    if (result == RAVO_OK && (ulInnerID & INNER_ID_AUDIO_CALL) == INNER_ID_AUDIO_CALL) {
        // A talk-back sends the microphone's format on the socket of its live view.
        uint32_t ulLivePortID = 0, ulEgressPortID = 0;
        // The format stays in the hub until InitEgress hands it to the talk-back's egress.
        result = m_CIngressInfoItemArray.At(ulIngressPortID)
                     ->ControlGress(enGetReverseAudioIngressAudioFormat, nullptr, nullptr, &m_stReverseAudioFormat);
        if (result == RAVO_OK) {
            result = FindBusinessGressPort(ulInnerID & ~INNER_ID_AUDIO_CALL, ulLivePortID, ulEgressPortID);
        }
        if (result == RAVO_OK) {
            IGressInfoItem* const pLive = m_CIngressInfoItemArray.At(ulLivePortID);
            if (!pLive) result = RAVO_ERROR_NULL_POINTER;
            // A socket that cannot be had is logged and leaves the result as it is, so the
            // talk-back still gets its ingress. A live view without an ingress does end the
            // request.
            if (pLive &&
                pLive->ControlGress(enGetRealVideoIngressSocketID, nullptr, nullptr, &m_lReverseAudioSocketID)) {
                LOG_WARNING("in CGressNet::GetIngress call GetRealVideoIngressSocketID failed!");
            }
        }
        if (result != RAVO_OK && bCreated) DeleteIngress(ulIngressPortID);
    }
    if (result != RAVO_OK) return result;
    // The reference is counted last, so that none of the failures above has one to give back.
    const int32_t lReferNr = m_CIngressInfoItemArray.At(ulIngressPortID)->AddReferNr();
    LOG_INFO("Leave CGressNet::GetIngress Ingress %u lReferNr %d.", ulIngressPortID, lReferNr);
    return RAVO_OK;
}

// Finds a running ingress whose stream equals `info`. One that may no longer be shared is passed
// over even if its key matches, and GetIngress then makes a second ingress for the same stream.
uint32_t CGressNet::FindIngress(const CStreamInfo& info, uint32_t& ulIngressPortID) const {
    ulIngressPortID = 0;
    info.PrintStreamInfo();
    const CIngressInfoItem* const pItem = m_CIngressInfoItemArray.FindIf(
        [&](const CIngressInfoItem& item) { return item.IsCanBeShared() && item.CompareStreamInfo(info); });
    if (!pItem) return RAVO_ERROR_GRESSNET_NO_INGRESS_PORT;
    ulIngressPortID = pItem->m_stamp.ulPort;
    return RAVO_OK;
}

uint32_t CGressNet::CreateIngress(const CStreamInfo& info, uint32_t& ulIngressPortID) {
    ulIngressPortID = 0;
    const auto port = m_CIngressInfoItemArray.FreePort();
    if (!port) {
        LOG_ERROR("in CGressNet::CreateIngress no enough port");
        return RAVO_ERROR_GRESSNET_NO_INGRESS_PORT;
    }
    // The new generation sets this ingress apart from earlier holders of the same port: frames and
    // reports still queued for those carry an older stamp, and the lookup by stamp does not find
    // them.
    auto pItem = ULX_NEW<CIngressInfoItem>(*this, m_CIngressInfoItemArray.NextGeneration());
    if (!pItem) {
        LOG_ERROR("CGressNet::CreateIngress pItem = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    pItem->SetStreamInfo(m_bConsole, info);
    // The gress is created before the item enters the array, so a failure here leaves the port
    // free and nothing to take out again.
    if (const uint32_t result = pItem->CreateGress(*port)) return result;
    // The dispatch thread searches the array under this lock. It is taken this late so that
    // creating the gress does not hold up the frames of other streams.
    const std::lock_guard dispatch(m_DispatchLocker);
    m_CIngressInfoItemArray.Insert(std::move(pItem));
    ulIngressPortID = *port;
    return RAVO_OK;
}

uint32_t CGressNet::InitIngress(uint32_t ulIngressPortID, uint32_t ulInnerID) {
    CIngressInfoItem* const pItem = m_CIngressInfoItemArray.At(ulIngressPortID);
    if (!pItem) return RAVO_ERROR_NULL_POINTER;
    if (const uint32_t result = pItem->InitIngress(m_InitParam, GressCallBack(*pItem))) {
        LOG_WARNING("in CGressNet::InitIngress call InitIngress failed!  ErrorCode is 0x%04X.", result);
        return result;
    }
    LOG_DEBUG("CGressNet::InitIngress ulIngressPortID %u, ulBusinessID %#x", ulIngressPortID, ulInnerID);
    return RAVO_OK;
}

// Makes an egress for this one business; unlike an ingress it is not looked up first. When it
// cannot be initialised the port is given back and its number set to 0, so that the caller is not
// left with the number of a deleted egress.
uint32_t CGressNet::GetEgress(const CStreamInfo& info, const CBusiness& business, uint32_t& ulEgressPortID,
                              uint32_t ulInnerID) {
    ulEgressPortID = 0;
    if (const uint32_t result = CreateEgress(info, ulEgressPortID, ulInnerID)) {
        LOG_ERROR("CGressNet::GetEgress call CreateEgress failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    if (const uint32_t result = InitEgress(ulEgressPortID, business, ulInnerID)) {
        DeleteEgress(ulEgressPortID);
        ulEgressPortID = 0;
        return result;
    }
    m_CEgressInfoItemArray.At(ulEgressPortID)->AddReferNr();
    return RAVO_OK;
}

uint32_t CGressNet::CreateEgress(const CStreamInfo& info, uint32_t& ulEgressPortID, uint32_t ulInnerID) {
    ulEgressPortID = 0;
    const auto port = m_CEgressInfoItemArray.FreePort();
    if (!port) {
        LOG_ERROR("in CGressNet::CreateEgress no enough port");
        return RAVO_ERROR_GRESSNET_NO_EGRESS_PORT;
    }
    auto pItem = ULX_NEW<CEgressInfoItem>(*this, m_CEgressInfoItemArray.NextGeneration(), ulInnerID);
    if (!pItem) {
        LOG_ERROR("CGressNet::CreateEgress pItem = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    pItem->SetStreamInfo(m_bConsole, info);
    if (const uint32_t result = pItem->CreateGress(*port)) return result;
    // No dispatch lock is needed here: the dispatch thread comes to an egress only through an
    // ingress's dispatch list, and the new one is on none until InsertDispatchIngressArray puts it
    // there.
    m_CEgressInfoItemArray.Insert(std::move(pItem));
    ulEgressPortID = *port;
    return RAVO_OK;
}

uint32_t CGressNet::InitEgress(uint32_t ulEgressPortID, const CBusiness& business, uint32_t ulInnerID) {
    CEgressInfoItem* const pItem = m_CEgressInfoItemArray.At(ulEgressPortID);
    if (!pItem) return RAVO_ERROR_NULL_POINTER;
    if ((ulInnerID & INNER_ID_AUDIO_CALL) == INNER_ID_AUDIO_CALL) {
        // The socket and format that GetIngress collected go to the egress before it is
        // initialised. A failure is logged and the initialisation goes on.
        if (const uint32_t result = pItem->ControlGress(enSetReverseAudioEgressSocketIDAndAudioFormat,
                                                        &m_lReverseAudioSocketID, &m_stReverseAudioFormat, nullptr)) {
            LOG_WARNING(
                "in CGressNet::InitEgress call SetReverseAudioEgressSocketIDAndAudioFormat failed! ErrorCode is "
                "0x%04X.",
                result);
        }
        // Used up whether or not the egress took them, so that a later talk-back cannot begin with
        // the socket or format of this one. This has to follow the call above, which gets pointers
        // to both members.
        m_lReverseAudioSocketID.reset();
        m_stReverseAudioFormat = {};
    }
    if (const uint32_t result = pItem->InitEgress(business, m_InitParam, GressCallBack(*pItem))) {
        LOG_WARNING("in CGressNet::InitEgress call InitEgress failed!  ErrorCode is 0x%04X.", result);
        return result;
    }
    return RAVO_OK;
}

uint32_t CGressNet::StartEgress(uint32_t ulEgressPortID, const CBusiness& business) {
    CEgressInfoItem* const pItem = m_CEgressInfoItemArray.At(ulEgressPortID);
    // Tells a port number outside the range (a wrong parameter) from a valid port that nobody
    // holds (a null pointer). The two release methods do the same.
    if (!pItem) return m_CEgressInfoItemArray.InScope(ulEgressPortID) ? RAVO_ERROR_NULL_POINTER : RAVO_ERROR_PARAM;
    // Only the first holder starts the egress; with any other count the call succeeds and does
    // nothing.
    if (pItem->GetReferNr() != 1) {
        LOG_INFO("in CGressNet::StartEgress ReferNr != 1, not call CEgressInfoItem::StartEgress");
        return RAVO_OK;
    }
    if (const uint32_t result = pItem->StartEgress(ulEgressPortID, business)) {
        LOG_WARNING("in CGressNet::StartEgress call CEgressInfoItem::StartEgress failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    return RAVO_OK;
}

// Asks for the platform's channel if this business needs one, then starts the ingress unless it
// runs already. `item` must carry the port that GetIngress gave, as it is used unchecked.
uint32_t CGressNet::StartIngress(BusinessItem& item, const CBusiness& business) {
    CIngressInfoItem& ingress = *m_CIngressInfoItemArray.At(item.ulIngressPortID);
    // A recording looks on at its business's stream: it asks for no channel, and hears of no first frame.
    if (item.ulBusinessType == BUSINESS_TYPE_LOCAL_RECORD) return RAVO_OK;
    // An ingress in state NONE asks for no channel, and a business that has one does not ask
    // twice. After ReleaseIngress has set STOPPED, the next business passes this test and asks
    // anew.
    if (ingress.GetStreamRequestState() != CIngressInfoItem::STREAM_REQUEST_STATE_NONE && !item.bHasChannel) {
        if (const uint32_t result = RequestStreamByBusinessID(item, business.m_lBusinessID)) {
            LOG_ERROR("Leave CGressNet::StartIngress call RequestStreamByBusinessID failed!  ErrorCode is 0x%04X.",
                      result);
            return result;
        }
        ingress.SetStreamRequestState(CIngressInfoItem::STREAM_REQUEST_STATE_REQUESTED);
    }
    if (ingress.m_bStarted) {
        // The shared stream flows already, and would never tell the newcomer of its first frame.
        m_callback.Raise(NOTIFY_TYPE_STREAM_STATUS, STREAM_STATUS_INFO{business.m_lBusinessID, STREAM_STATE_STARTED});
        return RAVO_OK;
    }
    // If the start fails, bHasChannel stays set; ReleaseIngress goes by that flag when it decides
    // whether the channel is to be closed.
    if (const uint32_t result = ingress.StartIngress(item.ulIngressPortID, business)) {
        LOG_WARNING("in CGressNet::StartIngress call CIngressInfoItem::StartIngress failed! ErrorCode is 0x%04X.",
                    result);
        return result;
    }
    return RAVO_OK;
}

/// A business that is merely prepared, or was refused its channel, does not count.
std::optional<uint32_t> CGressNet::FindChannelHolder(uint32_t ulIngressPortID, uint32_t ulExceptID) const {
    const std::scoped_lock map(m_BusinessMapLocker);
    for (const auto& [ulInnerID, item] : m_BusinessGressMap) {
        // ulExceptID leaves out the business that is just going, whose record may still be in the
        // map with its flag set.
        if (item.ulIngressPortID == ulIngressPortID && item.bHasChannel && ulInnerID != ulExceptID) return ulInnerID;
    }
    return std::nullopt;
}

// Asks for a new channel, or for a share in one that another business on the same ingress holds.
// If business 0x11 holds the channel of port 3 and 0x12 comes to that port, the request is {0x12,
// SHARE, 0x11}; without a holder it is {0x12, NEW}.
uint32_t CGressNet::RequestStreamByBusinessID(BusinessItem& item, uint32_t ulBusinessID) {
    const auto holder = FindChannelHolder(item.ulIngressPortID);
    LOG_INFO("CGressNet::RequestStreamByBusinessID ulBusinessID %#x, %s", ulBusinessID,
             holder ? "share stream" : "request new stream");
    const uint32_t result = holder ? RaiseStreamRequest({ulBusinessID, STREAM_REQUEST_SHARE, *holder})
                                   : RaiseStreamRequest({ulBusinessID, STREAM_REQUEST_NEW});
    // A refusal is recorded as well: with the flag false this business is neither offered to
    // others as a holder nor able to close the channel later.
    item.bHasChannel = result == RAVO_OK;
    return result;
}

uint32_t CGressNet::RaiseStreamRequest(const STREAM_REQUEST& request) const {
    // Without a registered callback nobody could open a channel, so the request fails and
    // StartIngress goes no further.
    if (!m_callback.IsRegistered()) return RAVO_ERROR_REGISTER_CALLBACK;
    return m_callback.Raise(NOTIFY_TYPE_STREAM_REQUEST, request);
}

/// `item` may still be in the map, under `ulBusinessID`.
uint32_t CGressNet::ReleaseIngress(const BusinessItem& item, uint32_t ulBusinessID) {
    CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.At(item.ulIngressPortID);
    if (!pIngress)
        return m_CIngressInfoItemArray.InScope(item.ulIngressPortID) ? RAVO_ERROR_NULL_POINTER : RAVO_ERROR_PARAM;
    // Only a record that holds the channel can close it, so it closes with the last such business.
    const bool bClosesChannel = item.bHasChannel && !FindChannelHolder(item.ulIngressPortID, ulBusinessID);
    uint32_t result = RAVO_OK;
    // References and channel can end apart. Take views A and B and a recording on one ingress,
    // three references in all. A leaves: B still holds the channel, so only the count falls, to 2.
    // B leaves: the count is 1, the stream stops and the channel closes, but the ingress stays for
    // the recording. The recording leaves: the count is 0 and the ingress is deleted, with no
    // second stop request, as a recording holds no channel.
    if (pIngress->DecReferNr() == 0) {
        if (const uint32_t stopResult = pIngress->StopIngress()) {
            // A failed stop is only logged, since the port must be given back all the same.
            LOG_WARNING("in CGressNet::ReleaseIngress call StopIngress failed! ErrorCode is 0x%04X.", stopResult);
        }
        if ((result = DeleteIngress(item.ulIngressPortID))) {
            LOG_WARNING("in CGressNet::ReleaseIngress call DeleteIngress failed! ErrorCode is 0x%04X.", result);
        }
    } else if (bClosesChannel) {
        // Those left only look on, and the stream goes with its channel; the next to ask opens both again.
        pIngress->GetGress()->StopIngress();
        // With this flag cleared the next StartIngress really starts the gress instead of merely
        // reporting that the stream flows.
        pIngress->m_bStarted = false;
        pIngress->SetStreamRequestState(CIngressInfoItem::STREAM_REQUEST_STATE_STOPPED);
    }

    // The platform hears of the stop after the gress has been stopped or deleted. If that request
    // fails, the result of the release does not change.
    if (bClosesChannel) {
        if (const uint32_t stopResult = RaiseStreamRequest({ulBusinessID, STREAM_REQUEST_STOP})) {
            LOG_WARNING("in CGressNet::StopIngress call RequestStreamByBusinessID failed! ErrorCode is 0x%04X.",
                        stopResult);
        }
    }
    return result;
}

uint32_t CGressNet::ReleaseEgress(uint32_t ulEgressPortID) {
    CEgressInfoItem* const pEgress = m_CEgressInfoItemArray.At(ulEgressPortID);
    if (!pEgress) return m_CEgressInfoItemArray.InScope(ulEgressPortID) ? RAVO_ERROR_NULL_POINTER : RAVO_ERROR_PARAM;
    // The egress goes with its last reference; until then a release only counts down.
    if (pEgress->DecReferNr() > 0) return RAVO_OK;
    if (const uint32_t result = pEgress->StopEgress()) {
        LOG_WARNING("in CGressNet::StopEgress call CEgressInfoItem::StopEgress failed! ErrorCode is 0x%04X.", result);
    }
    // By now the egress must be off its ingress's dispatch list, since DeleteEgress takes no
    // dispatch lock and the list holds a bare pointer.
    const uint32_t result = DeleteEgress(ulEgressPortID);
    if (result != RAVO_OK)
        LOG_WARNING("in CGressNet::ReleaseEgress call DeleteEgress failed! ErrorCode is 0x%04X.", result);
    return result;
}

uint32_t CGressNet::DeleteIngress(uint32_t ulIngressPortID) {
    if (!m_CIngressInfoItemArray.InScope(ulIngressPortID)) return RAVO_ERROR_PARAM;
    std::unique_lock dispatch(m_DispatchLocker);
    // The dispatch thread holds the lock for as long as it uses an ingress. Once the removal has
    // the lock, no frame is being handed out from this item, and later frames for its stamp find
    // nothing. From here on pItem alone keeps the ingress, until this method returns.
    const auto pItem = m_CIngressInfoItemArray.Remove(ulIngressPortID);
    dispatch.unlock();  // a gress's end joins threads, for which the other streams must not wait
    if (!pItem) return RAVO_ERROR_NULL_POINTER;
    const uint32_t result = pItem->DeleteGress();
    if (result != RAVO_OK) {
        LOG_WARNING("in CGressNet::DeleteIngress call ::DeleteIngress failed! ErrorCode is 0x%04X.", result);
    }
    return result;
}

uint32_t CGressNet::DeleteEgress(uint32_t ulEgressPortID) {
    if (!m_CEgressInfoItemArray.InScope(ulEgressPortID)) return RAVO_ERROR_PARAM;
    // The dispatch thread reaches an egress only through a dispatch list, which this one has left.
    const auto pItem = m_CEgressInfoItemArray.Remove(ulEgressPortID);
    if (!pItem) return RAVO_ERROR_NULL_POINTER;
    // The item is already out of the array, so its port is free even if the gress reports a
    // failure here.
    const uint32_t result = pItem->DeleteGress();
    if (result != RAVO_OK) {
        LOG_WARNING("in CGressNet::DeleteEgress call ::DeleteEgress failed! ErrorCode is 0x%04X.", result);
    }
    return result;
}
