#include "middleware/routing/decoder_registry.h"

#include "middleware/runtime/log.h"
#include "platform/text/text.h"

namespace {

std::string_view IdOf(const REMOTE_DECODER_ITEM& item) {
    return FieldText(item.stDecodeInfo.pszDecoderID);
}

}  // namespace

bool CRemoteDecoderArry::AddRemoteDecoder(const HARD_DECODE_INFO& info, const DecoderConn& pConn) {
    REMOTE_DECODER_ITEM added{info, pConn};
    const std::lock_guard lock(m_mutex);
    const auto clashes = [&](const auto& item) {
        return item.pDecoderConnHandle == pConn || IdOf(item) == IdOf(added);
    };
    if (std::ranges::any_of(m_WorkList, clashes)) return false;
    m_WorkList.push_back(std::move(added));
    return true;
}

std::optional<HARD_DECODE_INFO> CRemoteDecoderArry::ReleaseRemoteDecoder(const DecoderConn& pConn) {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, pConn, &REMOTE_DECODER_ITEM::pDecoderConnHandle);
    if (item == m_WorkList.end()) return std::nullopt;
    const HARD_DECODE_INFO info = item->stDecodeInfo;
    m_WorkList.erase(item);
    return info;
}

DecoderConn CRemoteDecoderArry::GetConnHandle(std::string_view decoderID) const {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, decoderID, IdOf);
    return item == m_WorkList.end() ? nullptr : item->pDecoderConnHandle;
}

void CRemoteDecoderArry::ClearHeartBeatCount(const DecoderConn& pConn) {
    const std::lock_guard lock(m_mutex);
    const auto item = std::ranges::find(m_WorkList, pConn, &REMOTE_DECODER_ITEM::pDecoderConnHandle);
    if (item != m_WorkList.end()) item->ulHeartBeatCount = 0;
}

std::vector<REMOTE_DECODER_ITEM> CRemoteDecoderArry::CheckHeartBeat() {
    const std::lock_guard lock(m_mutex);
    LOG_INFO("check heartbeat, now %zu RemoteDecoder in work list ", m_WorkList.size());
    for (REMOTE_DECODER_ITEM& item : m_WorkList) ++item.ulHeartBeatCount;
    return m_WorkList;
}
