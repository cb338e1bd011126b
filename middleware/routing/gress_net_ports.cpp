// How the routing hub takes, shares and gives back its ports, and asks for the platform's channels.

#include "middleware/media/real_time_ingress.h"
#include "middleware/media/reverse_audio_egress.h"
#include "middleware/media/reverse_audio_ingress.h"
#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

uint32_t CGressNet::GetIngress(const CStreamInfo& info, const CBusiness& business, CIngressInfoItem*& pIngress) {
    if (business.m_lBusinessType == BUSINESS_TYPE_LOCAL_RECORD) {
        pIngress = m_BusinessGressMap.at(business.m_lBusinessID).pIngress;
    } else {
        pIngress = m_CIngressInfoItemArray.FindIf(
            [&](const CIngressInfoItem& item) { return item.m_bCanBeShared && item.m_CStreamInfo.Compare(info); });
    }
    if (!pIngress) {
        if (const uint32_t result = CreateIngress(info, pIngress)) return result;
    }
    ++pIngress->m_lReferNr;
    LOG_INFO("Leave CGressNet::GetIngress Ingress %u lReferNr %d.", pIngress->m_stamp.ulPort, pIngress->m_lReferNr);
    return RAVO_OK;
}

uint32_t CGressNet::CreateIngress(const CStreamInfo& info, CIngressInfoItem*& pIngress) {
    const auto stamp = m_CIngressInfoItemArray.NextStamp();
    if (!stamp) {
        LOG_ERROR("in CGressNet::CreateIngress no enough port");
        return RAVO_ERROR_GRESSNET_NO_INGRESS_PORT;
    }
    auto pItem = ULX_NEW<CIngressInfoItem>(*this, *stamp, info);
    if (!pItem) return RAVO_ERROR_MEMORY_NEW;
    if (const uint32_t result = pItem->InitIngress(m_InitParam, UnifyCallBack)) {
        LOG_ERROR("in CIngressInfoItem::InitIngress call Init failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    const std::lock_guard dispatch(m_DispatchLocker);
    pIngress = m_CIngressInfoItemArray.Insert(std::move(pItem));
    return RAVO_OK;
}

uint32_t CGressNet::GetEgress(const CStreamInfo& info, const CBusiness& business, uint32_t ulInnerID,
                              BusinessItem& item) {
    const auto stamp = m_CEgressInfoItemArray.NextStamp();
    if (!stamp) {
        LOG_ERROR("in CGressNet::CreateEgress no enough port");
        return RAVO_ERROR_GRESSNET_NO_EGRESS_PORT;
    }
    auto pEgress = ULX_NEW<CEgressInfoItem>(*this, *stamp, info.m_ulEgressType, ulInnerID);
    if (!pEgress) return RAVO_ERROR_MEMORY_NEW;
    if (info.m_ulEgressType == enReverseAudioEgress) {
        if (const uint32_t result = HandOverAudioCall(business, *item.pIngress->m_pGress, *pEgress->m_pGress)) {
            return result;
        }
    }
    if (const uint32_t result = pEgress->InitEgress(business, m_InitParam, UnifyCallBack)) {
        LOG_ERROR("CEgressInfoItem::InitEgress call Init failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    item.pEgress = m_CEgressInfoItemArray.Insert(std::move(pEgress));
    return RAVO_OK;
}

/// A talk-back sends the microphone's format on the socket of its live view.
uint32_t CGressNet::HandOverAudioCall(const CBusiness& business, const CIngress& microphone, CEgress& egress) const {
    AUDIO_DATA_FORMAT format{};
    if (const uint32_t result = static_cast<const CReverseAudioIngress&>(microphone).GetAudioFormat(format)) {
        return result;
    }
    auto& sender = static_cast<CReverseAudioEgress&>(egress);
    const CIngress* const pView = m_BusinessGressMap.at(business.m_lBusinessID).pIngress->m_pGress.get();
    // Without a socket the egress refuses by itself, with its own code.
    if (const auto* pLive = dynamic_cast<const CRealTimeIngress*>(pView)) sender.SetSocket(pLive->GetSocketID());
    return sender.SetAudioFormat(format);
}

uint32_t CGressNet::StartIngress(BusinessItem& item, const CBusiness& business) {
    CIngressInfoItem& ingress = *item.pIngress;
    if (ingress.IsNeedStream() && !item.bHasChannel) {
        if (const uint32_t result = RequestStreamByBusinessID(item, business.m_lBusinessID)) {
            LOG_ERROR("Leave CGressNet::StartIngress call RequestStreamByBusinessID failed!  ErrorCode is 0x%04X.",
                      result);
            return result;
        }
    }
    if (ingress.m_bStarted) return RAVO_OK;
    const uint32_t result = ingress.m_pGress->StartIngress(business);
    ingress.m_bStarted = result == RAVO_OK;
    return result;
}

/// A business that is merely prepared, or was refused its channel, does not count.
std::optional<uint32_t> CGressNet::FindChannelHolder(const CIngressInfoItem& ingress) const {
    for (const auto& [ulInnerID, item] : m_BusinessGressMap) {
        if (item.pIngress == &ingress && item.bHasChannel) return ulInnerID;
    }
    return std::nullopt;
}

uint32_t CGressNet::RequestStreamByBusinessID(BusinessItem& item, uint32_t ulBusinessID) {
    const auto holder = FindChannelHolder(*item.pIngress);
    LOG_INFO("CGressNet::RequestStreamByBusinessID ulBusinessID %#x, %s", ulBusinessID,
             holder ? "share stream" : "request new stream");
    const uint32_t result = holder ? RaiseStreamRequest({ulBusinessID, STREAM_REQUEST_SHARE, *holder})
                                   : RaiseStreamRequest({ulBusinessID, STREAM_REQUEST_NEW});
    item.bHasChannel = result == RAVO_OK;
    return result;
}

uint32_t CGressNet::RaiseStreamRequest(const STREAM_REQUEST& request) const {
    if (!m_callback.IsRegistered()) return RAVO_ERROR_REGISTER_CALLBACK;
    return m_callback.Raise(NOTIFY_TYPE_STREAM_REQUEST, request);
}

/// `item` is no longer, or not yet, in the map.
void CGressNet::ReleaseIngress(const BusinessItem& item, uint32_t ulBusinessID) {
    CIngressInfoItem& ingress = *item.pIngress;
    // Only a record that holds the channel can close it, so it closes with the last such business.
    const bool bClosesChannel = item.bHasChannel && !FindChannelHolder(ingress);
    if (--ingress.m_lReferNr == 0) {
        std::unique_lock dispatch(m_DispatchLocker);
        const auto pRemoved = m_CIngressInfoItemArray.Remove(ingress);
        dispatch.unlock();  // its end joins threads, for which the other streams must not wait
    } else if (bClosesChannel) {
        ingress.StopIngress();
    }

    if (!bClosesChannel) return;
    if (const uint32_t result = RaiseStreamRequest({ulBusinessID, STREAM_REQUEST_STOP})) {
        LOG_WARNING("in CGressNet::StopIngress call RequestStreamByBusinessID failed! ErrorCode is 0x%04X.", result);
    }
}

void CGressNet::ReleaseEgress(CEgressInfoItem& egress) {
    // The dispatch thread reaches an egress only through a dispatch list, which this one has left.
    m_CEgressInfoItemArray.Remove(egress);
}
