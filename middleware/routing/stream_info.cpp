/*
 * Builds the keys that tell one business's stream from another's, and decides whether the gress
 * behind one key can serve a second. The Fill methods zero a part of the key before they copy the
 * business's bytes in; Compare matches those parts byte for byte and so depends on the zero
 * padding. It first has GetConcreteGressType take the same side's gress type out of both keys,
 * then lets the candidate's business type choose which fields count.
 */
#include "middleware/routing/stream_info.h"

#include <cstring>

#include "middleware/media/egress.h"
#include "middleware/media/ingress.h"
#include "middleware/routing/routing_results.h"
#include "middleware/runtime/log.h"

namespace {

constexpr size_t ID_LENGTH = 20;
constexpr size_t TIME_LENGTH = 15;
constexpr size_t PATH_LENGTH = 256;
constexpr uint32_t BYTE_MASK = 0xFF;

// Leaves the last byte of the target alone and writes no terminator itself, so the caller must
// have zeroed the target. A length of 20 fills 20 of a camera ID's 21 bytes; a length of 15 puts
// only 14 into a 15-byte time.
template <size_t To, size_t From>
void CopyField(char (&to)[To], const char (&from)[From], size_t length) {
    static_assert(To > 0 && From > 0);
    std::memcpy(to, from, std::min({length, To - 1, From}));
}

/// Byte for byte, the terminator and what follows it included.
bool SameField(const char* pLeft, const char* pRight, size_t length) {
    return std::memcmp(pLeft, pRight, length) == 0;
}

}  // namespace

// Picks one byte by its shift. In 0x01020304 the console's ingress is 0x01 and its egress 0x02,
// the other side's are 0x03 and 0x04. A nonzero `bConsole` means the console here, while Compare
// insists on exactly 1.
uint32_t CStreamInfo::GetConcreteGressType(uint32_t bConsole, uint32_t ulMixGressType, uint32_t ulGressBaseType,
                                           uint32_t& ulConcreteType) {
    ulConcreteType = 0;
    uint32_t ulShift = 0;
    if (ulGressBaseType == enIngressBaseType) {
        ulShift = bConsole ? MIX_GRESS_CONSOLE_INGRESS_SHIFT : MIX_GRESS_INGRESS_SHIFT;
    } else if (ulGressBaseType == enEgressBaseType) {
        ulShift = bConsole ? MIX_GRESS_CONSOLE_EGRESS_SHIFT : MIX_GRESS_EGRESS_SHIFT;
    } else {
        LOG_ERROR(
            "CStreamInfo::GetConcreteGressType invalid parameter: lRet %#x, bConsole %d, ulMixGressType %#x, "
            "ulIngressOrEgressType %#x",
            RAVO_ERROR_PARAM, bConsole, ulMixGressType, ulGressBaseType);
        return RAVO_ERROR_PARAM;
    }
    ulConcreteType = (ulMixGressType >> ulShift) & BYTE_MASK;
    if (ulConcreteType == 0) {
        LOG_ERROR("CStreamInfo::GetConcreteGressType get invalid ConcreteGressType");
        return RAVO_ERROR_GRESSNET_GRESS_TYPE;
    }
    return RAVO_OK;
}

// Only the console's side can share a gress; for the other side the answer is false before the
// keys are even read.
bool CStreamInfo::Compare(const CStreamInfo& candidate, uint32_t bConsole, uint32_t ulGressBaseType) const {
    if (bConsole != 1) return false;
    uint32_t ulCandidateType = 0, ulOwnType = 0;
    uint32_t result = GetConcreteGressType(bConsole, candidate.m_ulMixGressType, ulGressBaseType, ulCandidateType);
    // Skipped if the candidate's type could not be read, so `result` holds the first failure. A
    // side without a gress in either key thus ends in false.
    if (result == RAVO_OK) result = GetConcreteGressType(bConsole, m_ulMixGressType, ulGressBaseType, ulOwnType);
    if (result != RAVO_OK) {
        LOG_ERROR("in CStreamInfo::Compare call GetConcreteGressType failed! ErrorCode is 0x%04X.", result);
        return false;
    }
    // The same camera is not enough: a gress of type 0x01 cannot stand in for one of type 0x02.
    if (ulCandidateType != ulOwnType) return false;

    const bool bSameCamera = SameField(candidate.m_szCameraID, m_szCameraID, ID_LENGTH);
    // Channel numbers repeat from decoder to decoder, so channel 1 matches only together with the
    // decoder's ID.
    const bool bSameChannel =
        SameField(candidate.m_szDecoderID, m_szDecoderID, ID_LENGTH) && candidate.m_ulChannelID == m_ulChannelID;
    // A wall's channel that is told to play another recording or file needs a stream of its own.
    const bool bSameRecording =
        SameField(candidate.m_RecordTime.m_szCameraID, m_RecordTime.m_szCameraID, ID_LENGTH) &&
        SameField(candidate.m_RecordTime.m_szBeginTime, m_RecordTime.m_szBeginTime, TIME_LENGTH) &&
        SameField(candidate.m_RecordTime.m_szEndTime, m_RecordTime.m_szEndTime, TIME_LENGTH);
    const bool bSameFile = SameField(candidate.m_szRecordFileName, m_szRecordFileName, PATH_LENGTH);
    bool bCompareRet = false;
    // This key's own business type is not looked at. A key made for real video therefore also
    // serves a local record of the same camera, if the gress types agree.
    switch (candidate.m_ulBusinessType) {
    case BUSINESS_TYPE_REAL_VIDEO:
    case BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO:
    case BUSINESS_TYPE_RD_REAL_VIDEO:
    case BUSINESS_TYPE_LOCAL_RECORD: bCompareRet = bSameCamera; break;
    // A preview shows whatever its channel plays.
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD: bCompareRet = bSameChannel; break;
    case BUSINESS_TYPE_RD_PLAY_NET_RECORD: bCompareRet = bSameChannel && bSameRecording; break;
    case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD: bCompareRet = bSameChannel && bSameFile; break;
    // There is one microphone.
    case BUSINESS_TYPE_REVERSE_AUDIO_CALL: bCompareRet = true; break;
    // Playing or downloading a record outside the wall ends here, so such a business does not
    // share a gress.
    default: bCompareRet = false;
    }
    LOG_DEBUG("in CStreamInfo::Compare bCompareRet %d", bCompareRet);
    return bCompareRet;
}

// The precisions in the formats, such as %.20s, bound how far each text is read, whether or not it
// is terminated.
void CStreamInfo::PrintStreamInfo() const {
    switch (m_ulBusinessType) {
    case BUSINESS_TYPE_PLAY_NET_RECORD:
    case BUSINESS_TYPE_DOWNLOAD_RECORD:
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PLAY_NET_RECORD:
        LOG_DEBUG(
            "CStreamInfo::PrintStreamInfo ulBusinessType %#x, ulMixGressType %#x, CameraID %.20s, BeginTime "
            "%.14s, EndTime %.14s, DecoderID %.20s, ChannelID %u",
            m_ulBusinessType, m_ulMixGressType, m_RecordTime.m_szCameraID, m_RecordTime.m_szBeginTime,
            m_RecordTime.m_szEndTime, m_szDecoderID, m_ulChannelID);
        break;
    case BUSINESS_TYPE_PLAY_LOCAL_RECORD:
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD:
    case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD:
        LOG_DEBUG(
            "CStreamInfo::PrintStreamInfo ulBusinessType %#x, ulMixGressType %#x, RecordFileName %.256s, "
            "DecoderID %.20s, ChannelID %u",
            m_ulBusinessType, m_ulMixGressType, m_szRecordFileName, m_szDecoderID, m_ulChannelID);
        break;
    default:
        LOG_DEBUG(
            "CStreamInfo::PrintStreamInfo ulBusinessType %#x, ulMixGressType %#x, CameraID %.20s, DecoderID "
            "%.20s, ChannelID %u",
            m_ulBusinessType, m_ulMixGressType, m_szCameraID, m_szDecoderID, m_ulChannelID);
    }
}

void CStreamInfo::FillCameraKey(const CBusiness& business) {
    // Bytes left from an earlier, longer ID would make SameField tell equal cameras apart.
    std::memset(m_szCameraID, 0, sizeof m_szCameraID);
    CopyField(m_szCameraID, business.m_pszCameraID, ID_LENGTH);
}

void CStreamInfo::FillRecordTimeKey(const CPlayNetRecordBusiness& business) {
    // Clears the camera and both times together, so the last byte of each stays 0 as its
    // terminator.
    m_RecordTime = {};
    CopyField(m_RecordTime.m_szCameraID, business.m_pszCameraID, ID_LENGTH);
    CopyField(m_RecordTime.m_szBeginTime, business.m_pszStartTime, TIME_LENGTH);
    CopyField(m_RecordTime.m_szEndTime, business.m_pszEndTime, TIME_LENGTH);
}

void CStreamInfo::FillRecordFileKey(const CPlayLocalRecordBusiness& business) {
    std::memset(m_szRecordFileName, 0, sizeof m_szRecordFileName);
    CopyField(m_szRecordFileName, business.m_pszLocalFileName, PATH_LENGTH);
}
