/*
 * Keeps the registered decoders in one vector, searched from front to back either by decoder ID or
 * by connection. Lookups, additions, withdrawals and heartbeat counting hold m_mutex from the
 * search to the last use of the entry, and what they give back is a copy, so no caller keeps a
 * reference into the vector. Between an entry's addition and its release, CheckHeartBeat raises
 * its count and ClearHeartBeatCount sets it back to zero.
 */
#include "middleware/routing/decoder_registry.h"

#include "middleware/routing/rda_log.h"

namespace {

/// The largest channel count whose channels are printed; a larger one is no count that a registration gives.
constexpr uint32_t MAX_PRINTED_CHANNELS = 32;

// The projection for the searches by ID. The view points into the item, so it is good only while
// the item stays in place.
std::string_view IdOf(const REMOTE_DECODER_ITEM& item) {
    return FieldText(item.stDecodeInfo.pszDecoderID);
}

}  // namespace

std::optional<HARD_DECODE_INFO> CRemoteDecoderArry::GetDecoderInfo(std::string_view decoderID) const {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, decoderID, IdOf);
    if (item == m_WorkList.end()) {
        LOG_INFO("CRemoteDecoderArry::GetDecoderInfo, can not find any DecoderInfo by DecoderID(%.20s)",
                 PeerText(decoderID).c_str());
        return std::nullopt;
    }
    PrintDecoderInfo(*item);
    return item->stDecodeInfo;
}

bool CRemoteDecoderArry::AddRemoteDecoder(const HARD_DECODE_INFO& info, const DecoderConn& pConn) {
    REMOTE_DECODER_ITEM added{info, pConn};
    const std::lock_guard lock(m_mutex);
    // Either half of the pair is enough to refuse: with ID A registered on connection 1, neither A
    // on connection 2 nor B on connection 1 gets in. The test and the push_back share one lock, so
    // two threads cannot both find the same ID free.
    const auto clashes = [&](const auto& item) {
        return item.pDecoderConnHandle == pConn || IdOf(item) == IdOf(added);
    };
    if (std::ranges::any_of(m_WorkList, clashes)) return false;
    m_WorkList.push_back(std::move(added));
    return true;
}

std::optional<HARD_DECODE_INFO> CRemoteDecoderArry::RecordOf(const DecoderConn& pConn) const {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, pConn, &REMOTE_DECODER_ITEM::pDecoderConnHandle);
    if (item == m_WorkList.end()) return std::nullopt;
    return item->stDecodeInfo;
}

void CRemoteDecoderArry::ReleaseRemoteDecoder(const DecoderConn& pConn) {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, pConn, &REMOTE_DECODER_ITEM::pDecoderConnHandle);
    if (item == m_WorkList.end()) return;
    // Logged before the erase, after which the iterator no longer leads to this entry and its ID.
    LOG_INFO("release RemoteDecoder(0x%x, DecoderID %.20s) success.", pConn->ConnNo(),
             PeerText(item->stDecodeInfo.pszDecoderID).c_str());
    m_WorkList.erase(item);
}

DecoderConn CRemoteDecoderArry::GetConnHandle(std::string_view decoderID) const {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, decoderID, IdOf);
    return item == m_WorkList.end() ? nullptr : item->pDecoderConnHandle;
}

void CRemoteDecoderArry::ClearHeartBeatCount(const DecoderConn& pConn, std::string_view carriedID) {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, pConn, &REMOTE_DECODER_ITEM::pDecoderConnHandle);
    if (item == m_WorkList.end()) {
        // Anyone may send heartbeat responses before he registers.
        LOG_LIMITED(LOG_LEVEL_WARNING,
                    "CRemoteDecoderArry::ClearHeartBeatCount, can not find any DecoderInfo by DecoderID(%.20s)",
                    PeerText(carriedID).c_str());
        return;
    }
    item->ulHeartBeatCount = 0;
    LOG_INFO("clear heartbeat count success DecoderID(%.20s)", PeerText(item->stDecodeInfo.pszDecoderID).c_str());
}

std::vector<REMOTE_DECODER_ITEM> CRemoteDecoderArry::CheckHeartBeat() {
    const std::lock_guard lock(m_mutex);
    LOG_INFO("check heartbeat, now %zu RemoteDecoder in work list ", m_WorkList.size());
    for (REMOTE_DECODER_ITEM& item : m_WorkList) {
        PrintDecoderInfo(item);
        // A decoder heard from since the last check goes from 0 to 1, one silent since then from 1
        // to 2. The copy returned already includes this check.
        ++item.ulHeartBeatCount;
    }
    return m_WorkList;
}

// Takes no lock, because GetDecoderInfo and CheckHeartBeat call it with m_mutex held, and one
// thread cannot lock a std::mutex twice.
void CRemoteDecoderArry::PrintDecoderInfo(const REMOTE_DECODER_ITEM& item, std::source_location where) {
    if (!CLogCall::IsWanted(LOG_LEVEL_INFO)) return;
    const HARD_DECODE_INFO& info = item.stDecodeInfo;
    LOG_FROM(where, LOG_LEVEL_INFO,
             "decoder info: pszDecoderName %.32s, pszDecoderID %.20s, DecoderConnHandle  0x%x, ulDecoderType %u, "
             "pszDecoderIP %s, ulDecoderStatus %u, ulChannelNum %u",
             PeerText(info.pszDecoderName).c_str(), PeerText(info.pszDecoderID).c_str(),
             item.pDecoderConnHandle ? item.pDecoderConnHandle->ConnNo() : 0, info.ulDecoderType, info.pszDecoderIP,
             info.ulDecoderStatus, info.ulChannelNum);
    // A count of 33 prints no channel at all, rather than the first 32.
    if (info.ulChannelNum > MAX_PRINTED_CHANNELS) return;
    for (const DECODER_CHANNEL_INFO& channel : std::span(info.stChannelInfo).first(info.ulChannelNum)) {
        LOG_FROM(where, LOG_LEVEL_INFO, "channel info: lChannelID %d, pszChannelName %.32s", channel.lChannelID,
                 PeerText(channel.pszChannelName).c_str());
    }
}
