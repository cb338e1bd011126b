#include "middleware/routing/stream_info.h"

#include <optional>

#include "middleware/media/egress.h"
#include "middleware/media/ingress.h"
#include "platform/text/text.h"

namespace {

struct ROUTE {
    uint32_t ulBusinessType;
    uint32_t ulIngressType;
    uint32_t ulEgressType;
    bool bRemote = false;  ///< the business names a channel of a remote decoder
};

constexpr ROUTE ROUTES[] = {
    {BUSINESS_TYPE_REAL_VIDEO, enRealTimeIngress, enSoftDecoderEgress},
    {BUSINESS_TYPE_PLAY_LOCAL_RECORD, enLocalPlaybackIngress, enSoftDecoderEgress},
    {BUSINESS_TYPE_PLAY_NET_RECORD, enNetPlaybackIngress, enSoftDecoderEgress},
    {BUSINESS_TYPE_DOWNLOAD_RECORD, enDownloadIngress, enRecordFileEgress},
    {BUSINESS_TYPE_STREAM_CALLBACK, enRealTimeIngress, enSoftDecoderEgress},
    {BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO, enRealTimeIngress, enSoftDecoderEgress, true},
    {BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD, enNetPlaybackIngress, enSoftDecoderEgress, true},
    {BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD, enLocalPlaybackIngress, enSoftDecoderEgress, true},
    {BUSINESS_TYPE_RD_REAL_VIDEO, enRealTimeIngress, enNetEgress, true},
    {BUSINESS_TYPE_RD_PLAY_NET_RECORD, enNetPlaybackIngress, enNetEgress, true},
    {BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD, enLocalPlaybackIngress, enNetEgress, true},
    {BUSINESS_TYPE_LOCAL_RECORD, enIngressBaseType, enRecordFileEgress},  // on the ingress of what it records
    {BUSINESS_TYPE_REVERSE_AUDIO_CALL, enReverseAudioIngress, enReverseAudioEgress},
};

/// Nothing when the record is not of the class that the ingress reads.
std::optional<std::string> SourceOf(const CBusiness& business, uint32_t ulIngressType) {
    switch (ulIngressType) {
    case enRealTimeIngress:
        if (!dynamic_cast<const CVideoBusiness*>(&business)) return std::nullopt;
        return Format("%.20s", business.m_pszCameraID);
    case enNetPlaybackIngress:
        if (const auto* pRecord = dynamic_cast<const CPlayNetRecordBusiness*>(&business)) {
            return Format("%.20s %.14s %.14s", pRecord->m_pszCameraID, pRecord->m_pszStartTime, pRecord->m_pszEndTime);
        }
        return std::nullopt;
    case enLocalPlaybackIngress:
        if (const auto* pRecord = dynamic_cast<const CPlayLocalRecordBusiness*>(&business)) {
            return std::string(FieldText(pRecord->m_pszLocalFileName));
        }
        return std::nullopt;
    default: return "";
    }
}

}  // namespace

uint32_t CStreamInfo::FromBusiness(const CBusiness& business, CStreamInfo& info) {
    const ROUTE* const pRoute = std::ranges::find(ROUTES, business.m_lBusinessType, &ROUTE::ulBusinessType);
    if (pRoute == std::end(ROUTES)) return RAVO_ERROR_FAILED;
    const auto source = SourceOf(business, pRoute->ulIngressType);
    if (!source) return RAVO_ERROR_NULL_POINTER;

    info = {pRoute->ulBusinessType, pRoute->ulIngressType, pRoute->ulEgressType, *source};
    if (pRoute->bRemote) {
        info.m_szDecoderID = FieldText(business.m_pszDecoderID);
        info.m_ulChannelID = business.m_ulChannelID;
    }
    return RAVO_OK;
}

bool CStreamInfo::Compare(const CStreamInfo& candidate) const {
    if (candidate.m_ulIngressType != m_ulIngressType) return false;
    const bool bSameSource = candidate.m_strSource == m_strSource;
    const bool bSameChannel = candidate.m_szDecoderID == m_szDecoderID && candidate.m_ulChannelID == m_ulChannelID;
    switch (candidate.m_ulBusinessType) {
    case BUSINESS_TYPE_REAL_VIDEO:
    case BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO:
    case BUSINESS_TYPE_RD_REAL_VIDEO: return bSameSource;
    // A preview shows whatever its channel plays.
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD: return bSameChannel;
    case BUSINESS_TYPE_RD_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD: return bSameChannel && bSameSource;
    // There is one microphone.
    case BUSINESS_TYPE_REVERSE_AUDIO_CALL: return true;
    default: return false;
    }
}
