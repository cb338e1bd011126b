// How the routing hub reduces a business to the key of its stream.

#include <cstring>

#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

namespace {

// Turns a business into the CStreamInfo by which FindIngress recognises a stream that can be
// shared. A table gives each business type its mixed gress type and tells whether a remote
// decoder's channel belongs to the key; ConvertBusiness2StreamInfo then fills in the camera, file
// or time range that the ingress type calls for. GetInnerBusinessID settles the ID under which the
// hub files the business, with a mark for recordings and talk-backs, which lean on a live
// business.
struct ROUTE {
    uint32_t ulBusinessType;
    // Names both ends of the route in one value. GetConcreteGressType draws the ingress type from
    // it, with the console flag as a further input.
    uint32_t ulMixGressType;
    bool bRemote;  ///< the business names a channel of a remote decoder
};

// The search stops at the first match, so a type should stand here once. A business type without a
// row is refused by both lookups below, and no stream key can be made for it.
constexpr ROUTE ROUTES[] = {
    {BUSINESS_TYPE_REAL_VIDEO, 0x01810000, false},
    {BUSINESS_TYPE_PLAY_LOCAL_RECORD, 0x03810000, false},
    {BUSINESS_TYPE_PLAY_NET_RECORD, 0x02810000, false},
    {BUSINESS_TYPE_DOWNLOAD_RECORD, 0x04830000, false},
    {BUSINESS_TYPE_STREAM_CALLBACK, 0x01810000, true},
    {BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO, 0x01810000, true},
    {BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD, 0x02810000, true},
    {BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD, 0x03810000, true},
    // The console relays a wall's stream to its decoder; elsewhere the decoder card would show it.
    {BUSINESS_TYPE_RD_REAL_VIDEO, 0x01850182, true},
    {BUSINESS_TYPE_RD_PLAY_NET_RECORD, 0x02850282, true},
    {BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD, 0x03850282, true},
    {BUSINESS_TYPE_LOCAL_RECORD, 0x01830000, false},
    {BUSINESS_TYPE_REVERSE_AUDIO_CALL, 0x05840000, false},
};

const ROUTE* FindRoute(uint32_t ulBusinessType) {
    const ROUTE* const pRoute = std::ranges::find(ROUTES, ulBusinessType, &ROUTE::ulBusinessType);
    return pRoute == std::end(ROUTES) ? nullptr : pRoute;
}

}  // namespace

// An unknown type gives 0 and a failure, so the caller is not left with an old value.
uint32_t CGressNet::ConvertBusinessType2MixGressType(uint32_t ulBusinessType, uint32_t& ulMixGressType) {
    const ROUTE* const pRoute = FindRoute(ulBusinessType);
    ulMixGressType = pRoute ? pRoute->ulMixGressType : 0;
    return pRoute ? RAVO_OK : RAVO_ERROR_FAILED;
}

// On failure bRemote keeps what it held before, so the result must be checked first.
uint32_t CGressNet::IsRemoteBusiness(uint32_t ulBusinessType, uint32_t& bRemote) {
    const ROUTE* const pRoute = FindRoute(ulBusinessType);
    if (!pRoute) {
        LOG_ERROR("Leave CGressNet::IsRemoteBusiness ulBusinessType: %#x, lRet %#x", ulBusinessType, RAVO_ERROR_PARAM);
        return RAVO_ERROR_PARAM;
    }
    bRemote = pRoute->bRemote;
    return RAVO_OK;
}

uint32_t CGressNet::ConvertBusiness2StreamInfo(const CBusiness& business, CStreamInfo& info) const {
    // Starts from an empty key: fields that a kind of business does not fill are then equal in all
    // keys of that kind, and nothing is left over from an earlier use of `info`.
    info = {};
    if (const uint32_t result = ConvertBusinessType2MixGressType(business.m_lBusinessType, info.m_ulMixGressType)) {
        LOG_ERROR(
            "CGressNet::ConvertBusiness2StreamInfo call ConvertBusinessType2MixGressType failed! ErrorCode is "
            "0x%04X.",
            result);
        return result;
    }
    uint32_t ulIngressType = 0;
    if (const uint32_t result =
            CStreamInfo::GetConcreteGressType(m_bConsole, info.m_ulMixGressType, enIngressBaseType, ulIngressType)) {
        LOG_ERROR("CGressNet::ConvertBusiness2StreamInfo call GetConcreteGressType failed! ErrorCode is 0x%04X.",
                  result);
        return result;
    }
    switch (ulIngressType) {
    case enRealTimeIngress:
        // The cast only checks that this is a video business; FillCameraKey takes the base class.
        if (!dynamic_cast<const CVideoBusiness*>(&business)) {
            LOG_ERROR("CGressNet::ConvertBusiness2StreamInfo pCVideoBusiness = NULL!");
            return RAVO_ERROR_NULL_POINTER;
        }
        info.FillCameraKey(business);
        break;
    case enLocalPlaybackIngress:
        if (const auto* pCPlayLocalRecordBusiness = dynamic_cast<const CPlayLocalRecordBusiness*>(&business)) {
            info.FillRecordFileKey(*pCPlayLocalRecordBusiness);
            break;
        }
        LOG_ERROR("CGressNet::ConvertBusiness2StreamInfo pCPlayLocalRecordBusiness = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    case enNetPlaybackIngress:
        if (const auto* pCPlayNetRecordBusiness = dynamic_cast<const CPlayNetRecordBusiness*>(&business)) {
            info.FillRecordTimeKey(*pCPlayNetRecordBusiness);
            break;
        }
        LOG_ERROR("CGressNet::ConvertBusiness2StreamInfo pCPlayNetRecordBusiness = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    default: break;  // a download or the microphone: nothing to tell apart
    }
    uint32_t bRemote = 0;
    if (const uint32_t result = IsRemoteBusiness(business.m_lBusinessType, bRemote)) return result;
    if (bRemote) {
        // The decoder and its channel become part of the key. The ID is copied at the full width
        // of the key's field and not up to a terminator, so the source must be at least that long.
        std::memcpy(info.m_szDecoderID, business.m_pszDecoderID, sizeof info.m_szDecoderID);
        info.m_ulChannelID = business.m_ulChannelID;
    }
    info.m_ulBusinessType = business.m_lBusinessType;
    return RAVO_OK;
}

// A recording or talk-back comes with the ID of the live business it belongs to. The mark gives it
// an entry of its own in the map, beside that business.
uint32_t CGressNet::GetInnerBusinessID(const CBusiness& business, uint32_t& ulInnerID) const {
    ulInnerID = business.m_lBusinessID;
    uint32_t ulMark = 0;
    if (business.m_lBusinessType == BUSINESS_TYPE_LOCAL_RECORD) ulMark = INNER_ID_LOCAL_RECORD;
    if (business.m_lBusinessType == BUSINESS_TYPE_REVERSE_AUDIO_CALL) ulMark = INNER_ID_AUDIO_CALL;
    if (ulMark == 0) return RAVO_OK;

    uint32_t ulIngressPortID = 0, ulEgressPortID = 0;
    // The live business must already have its ports, or there is no stream to record and no socket
    // to talk back on.
    if (const uint32_t result = FindBusinessGressPort(business.m_lBusinessID, ulIngressPortID, ulEgressPortID)) {
        LOG_ERROR("in CGressNet::GetInnerBusinessID not find corresponding RealTime ulBusinessID %#x, lRet %#x",
                  business.m_lBusinessID, result);
        return RAVO_ERROR_GRESSNET_NO_BUSINESS;
    }
    // GetIngress takes the mark off again to find the live business. That gives back the old ID
    // only if business IDs leave the bits of the mark unused.
    ulInnerID |= ulMark;
    return RAVO_OK;
}
