#include "middleware/routing/gress_item.h"

#include "middleware/media/hard_decoder_egress.h"
#include "middleware/media/local_playback_ingress.h"
#include "middleware/media/net_egress.h"
#include "middleware/media/net_playback_ingress.h"
#include "middleware/media/real_time_ingress.h"
#include "middleware/media/record_file_egress.h"
#include "middleware/media/reverse_audio_egress.h"
#include "middleware/media/reverse_audio_ingress.h"
#include "middleware/media/soft_decoder_egress.h"
#include "middleware/routing/routing_results.h"
#include "middleware/runtime/log.h"

namespace {

template <class Gress, class... Arguments>
std::unique_ptr<Gress> Create(const char* pszName, Arguments... arguments) {
    LOG_INFO("in IGressInfoItem::CreateGress create %s", pszName);
    return ULX_NEW<Gress>(arguments...);
}

uint32_t TypeOf(const CIngress& ingress) {
    return ingress.GetIngressType();
}

uint32_t TypeOf(const CEgress& egress) {
    return egress.GetEgressType();
}

/// The other side's codes are not this gress's business.
bool IsEgressCode(uint32_t ulControlCode) {
    return ulControlCode == enPlayAudio || ulControlCode == enSetVolume || ulControlCode == enCaptureImage ||
           ulControlCode == enSetReverseAudioEgressSocketIDAndAudioFormat;
}

/// A call that went wrong is the gress's own failure; the item only says so.
uint32_t WarnOfFailure(const char* pszCall, uint32_t result) {
    if (result != RAVO_OK) LOG_WARNING("in IGressInfoItem::%s failed! ErrorCode is 0x%04X.", pszCall, result);
    return result;
}

/// Calls `call` with the gress as a `Gress`, provided that it has one of `types` (any, when none is given):
/// 0x9002 for another type, 0x2001 for an object of another class.
template <class Gress, class Base>
uint32_t CallAs(Base* pGress, std::initializer_list<uint32_t> types, const char* pszOperation, const char* pszName,
                auto call) {
    if (types.size() > 0) {
        const uint32_t ulType = pGress ? TypeOf(*pGress) : 0;
        if (std::ranges::find(types, ulType) == types.end()) return RAVO_ERROR_GRESSNET_GRESS_TYPE;
    }
    auto* const pConcrete = dynamic_cast<Gress*>(pGress);
    if (!pConcrete) {
        LOG_ERROR("in IGressInfoItem::%s %s = NULL!", pszOperation, pszName);
        return RAVO_ERROR_NULL_POINTER;
    }
    return call(*pConcrete);
}

}  // namespace

void IGressInfoItem::SetStreamInfo(uint32_t bConsole, const CStreamInfo& info) {
    m_bConsole = bConsole;
    m_CStreamInfo = info;
}

bool IGressInfoItem::CompareStreamInfo(const CStreamInfo& candidate) const {
    m_CStreamInfo.PrintStreamInfo();
    return m_CStreamInfo.Compare(candidate, m_bConsole, GetGressBaseType());
}

CIngress* IGressInfoItem::Ingress() const {
    const auto* const pIngress = std::get_if<std::unique_ptr<CIngress>>(&m_pGress);
    return pIngress ? pIngress->get() : nullptr;
}

CEgress* IGressInfoItem::Egress() const {
    const auto* const pEgress = std::get_if<std::unique_ptr<CEgress>>(&m_pGress);
    return pEgress ? pEgress->get() : nullptr;
}

uint32_t IGressInfoItem::GressType() const {
    if (const CIngress* const pIngress = Ingress()) return pIngress->GetIngressType();
    if (const CEgress* const pEgress = Egress()) return pEgress->GetEgressType();
    return 0;
}

uint32_t IGressInfoItem::CreateGress(uint32_t ulPort) {
    m_stamp.ulPort = ulPort;
    uint32_t ulGressType = 0;
    if (const uint32_t result = CStreamInfo::GetConcreteGressType(m_bConsole, m_CStreamInfo.m_ulMixGressType,
                                                                  GetGressBaseType(), ulGressType)) {
        LOG_ERROR("in IGressInfoItem::CreateGress call GetConcreteGressType failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    switch (ulGressType) {
    case enRealTimeIngress: m_pGress = Create<CRealTimeIngress>("enRealTimeIngress"); break;
    case enNetPlaybackIngress: m_pGress = Create<CNetPlaybackIngress>("enNetPlaybackIngress", false); break;
    case enLocalPlaybackIngress: m_pGress = Create<CLocalPlaybackIngress>("enLocalPlaybackIngress"); break;
    case enDownloadIngress: m_pGress = Create<CNetPlaybackIngress>("enDownloadIngress", true); break;
    case enReverseAudioIngress: m_pGress = Create<CReverseAudioIngress>("enReverseAudioIngress"); break;
    case enSoftDecoderEgress: m_pGress = Create<CSoftDecoderEgress>("enSoftDecoderEgress"); break;
    case enHardDecoderEgress: m_pGress = Create<CHardDecoderEgress>("enHardDecoderEgress"); break;
    case enRecordFileEgress: m_pGress = Create<CRecordFileEgress>("enRecordFileEgress"); break;
    case enReverseAudioEgress: m_pGress = Create<CReverseAudioEgress>("enReverseAudioEgress"); break;
    case enNetEgress: m_pGress = Create<CNetEgress>("enNetEgress"); break;
    default: LOG_ERROR("in IGressInfoItem::CreateGress unkown ulGressType: %u", ulGressType);
    }
    if (GressType() == 0) {
        m_pGress = std::monostate{};
        LOG_ERROR("in IGressInfoItem::CreateGress Failed! lRet %#x", RAVO_ERROR_MEMORY_NEW);
        return RAVO_ERROR_MEMORY_NEW;
    }
    return RAVO_OK;
}

uint32_t IGressInfoItem::DeleteGress() {
    if (GressType() == 0) {
        LOG_ERROR("in IGressInfoItem::DeleteGress m_pGress = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    // Either kind goes through its virtual destructor.
    m_pGress = std::monostate{};
    return RAVO_OK;
}

uint32_t IGressInfoItem::ControlGress(uint32_t ulControlCode, const void* pInParam, const void* pInParam2,
                                      void* pOutParam) {
    if (GressType() == 0) {
        LOG_ERROR("in IGressInfoItem::ControlGress m_pGress = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    if (ulControlCode >= enPlayAudio && ulControlCode <= enSetReverseAudioEgressSocketIDAndAudioFormat &&
        IsEgressCode(ulControlCode) != (GetGressBaseType() == enEgressBaseType)) {
        return RAVO_OK;
    }
    switch (ulControlCode) {
    case enPlayAudio: return PlayAudio(*static_cast<const uint32_t*>(pInParam));
    case enSetVolume: return SetVolume(*static_cast<const uint32_t*>(pInParam));
    case enCaptureImage: return CaptureImage(static_cast<const char*>(pInParam));
    case enPlayRecordControl: return PlayRecordControl(*static_cast<const RAVO_PLAYBACK_COMMAND*>(pInParam));
    case enSetVolumeForAudioCall: return SetVolumeForAudioCall(*static_cast<const int32_t*>(pInParam));
    case enGetVolumeForAudioCall: return GetVolumeForAudioCall(*static_cast<int32_t*>(pOutParam));
    case enParseRecordFile:
        return ParseRecordFile(*static_cast<const CBusiness*>(pInParam), *static_cast<RECORD_FILE_INFO*>(pOutParam));
    case enHandleMediaProgressReport:
        return HandleMediaProgressReport(*static_cast<const MEDIA_PROGRESS_INFO*>(pInParam2));
    case enGetRealVideoIngressSocketID:
        return GetRealVideoIngressSocketID(*static_cast<std::shared_ptr<CSocket>*>(pOutParam));
    case enGetReverseAudioIngressAudioFormat:
        return GetReverseAudioIngressAudioFormat(*static_cast<AUDIO_DATA_FORMAT*>(pOutParam));
    case enSetReverseAudioEgressSocketIDAndAudioFormat:
        return SetReverseAudioEgressSocketIDAndAudioFormat(*static_cast<const std::shared_ptr<CSocket>*>(pInParam),
                                                           *static_cast<const AUDIO_DATA_FORMAT*>(pInParam2));
    default:
        LOG_ERROR("in IGressInfoItem::ControlGress ulControlCode %u does not match any switch, lRet %#x", ulControlCode,
                  RAVO_ERROR_GRESSNET_NO_BUSINESS);
        return RAVO_ERROR_GRESSNET_NO_BUSINESS;
    }
}

uint32_t IGressInfoItem::PlayAudio(uint32_t bStart) {
    const auto toggle = [&](auto& decoder) {
        return WarnOfFailure(__func__, bStart ? decoder.StartAudio() : decoder.StopAudio());
    };
    if (GressType() == enHardDecoderEgress) {
        return CallAs<CHardDecoderEgress>(Egress(), {}, __func__, "pHardEgress", toggle);
    }
    return CallAs<CSoftDecoderEgress>(Egress(), {}, __func__, "pSoftEgress", toggle);
}

uint32_t IGressInfoItem::SetVolume(uint32_t ulVolume) {
    const auto set = [&](auto& decoder) { return WarnOfFailure(__func__, decoder.SetAudioVolume(ulVolume)); };
    if (GressType() == enHardDecoderEgress) {
        return CallAs<CHardDecoderEgress>(Egress(), {}, __func__, "pHardEgress", set);
    }
    return CallAs<CSoftDecoderEgress>(Egress(), {}, __func__, "pSoftEgress", set);
}

uint32_t IGressInfoItem::CaptureImage(const char* pszImagePath) {
    return CallAs<CSoftDecoderEgress>(Egress(), {}, __func__, "pSoftEgress", [&](auto& decoder) {
        return WarnOfFailure(__func__, decoder.CaptureBmpFile(pszImagePath));
    });
}

uint32_t IGressInfoItem::PlayRecordControl(const RAVO_PLAYBACK_COMMAND& command) {
    const auto control = [&](auto& playback) { return WarnOfFailure(__func__, playback.PlayRecordControl(command)); };
    if (GressType() == enLocalPlaybackIngress) {
        return CallAs<CLocalPlaybackIngress>(Ingress(), {enLocalPlaybackIngress}, __func__, "pLocalPlaybackIngress",
                                             control);
    }
    return CallAs<CNetPlaybackIngress>(Ingress(), {enNetPlaybackIngress}, __func__, "pNetPlaybackIngress", control);
}

uint32_t IGressInfoItem::SetVolumeForAudioCall(int32_t lVolume) {
    return CallAs<CReverseAudioIngress>(
        Ingress(), {enReverseAudioIngress}, __func__, "pReverseAudioIngress",
        [&](auto& microphone) { return WarnOfFailure(__func__, microphone.SetVolume(lVolume)); });
}

uint32_t IGressInfoItem::GetVolumeForAudioCall(int32_t& lVolume) {
    return CallAs<CReverseAudioIngress>(
        Ingress(), {enReverseAudioIngress}, __func__, "pReverseAudioIngress",
        [&](auto& microphone) { return WarnOfFailure(__func__, microphone.GetVolume(lVolume)); });
}

uint32_t IGressInfoItem::ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo) {
    return CallAs<CLocalPlaybackIngress>(
        Ingress(), {enLocalPlaybackIngress}, __func__, "pLocalPlaybackIngress",
        [&](auto& playback) { return WarnOfFailure(__func__, playback.ParseRecordFile(business, fileInfo)); });
}

uint32_t IGressInfoItem::HandleMediaProgressReport(const MEDIA_PROGRESS_INFO& progress) {
    return CallAs<CNetPlaybackIngress>(
        Ingress(), {enNetPlaybackIngress, enDownloadIngress}, __func__, "pNetPlaybackIngress",
        [&](auto& playback) { return WarnOfFailure(__func__, playback.HandleMediaProgressReport(progress)); });
}

uint32_t IGressInfoItem::GetRealVideoIngressSocketID(std::shared_ptr<CSocket>& pSocket) {
    return CallAs<CRealTimeIngress>(Ingress(), {enRealTimeIngress}, __func__, "pRealTimeIngress", [&](auto& live) {
        pSocket = live.GetSocketID();
        return RAVO_OK;
    });
}

uint32_t IGressInfoItem::GetReverseAudioIngressAudioFormat(AUDIO_DATA_FORMAT& format) {
    return CallAs<CReverseAudioIngress>(
        Ingress(), {enReverseAudioIngress}, __func__, "pReverseAudioIngress",
        [&](auto& microphone) { return WarnOfFailure(__func__, microphone.GetAudioFormat(format)); });
}

uint32_t IGressInfoItem::SetReverseAudioEgressSocketIDAndAudioFormat(const std::shared_ptr<CSocket>& pSocket,
                                                                     const AUDIO_DATA_FORMAT& format) {
    return CallAs<CReverseAudioEgress>(Egress(), {enReverseAudioEgress}, __func__, "pReverseAudioEgress",
                                       [&](auto& sender) {
                                           // Without a socket the egress refuses its start by itself.
                                           WarnOfFailure("SetSocket", sender.SetSocket(pSocket));
                                           return WarnOfFailure(__func__, sender.SetAudioFormat(format));
                                       });
}

uint32_t CEgressInfoItem::InitEgress(const CBusiness& business, const INIT_PARAM_INFO& param,
                                     const CALLBACK_FUN_INFO& callBackInfo) {
    CEgress* const pEgress = GetGress();
    if (!pEgress) {
        LOG_ERROR("in CEgressInfoItem::InitEgress GetGress() = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    pEgress->SetEgressID(m_stamp.ulPort);
    pEgress->RegisterCallBack(callBackInfo);
    if (const uint32_t result = pEgress->Init(business, param)) {
        LOG_ERROR("CEgressInfoItem::InitEgress call Init failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    return RAVO_OK;
}

uint32_t CEgressInfoItem::StartEgress(uint32_t ulEgressPortID, const CBusiness& business) {
    if (ulEgressPortID != m_stamp.ulPort) {
        LOG_ERROR("in CEgressInfoItem::StartEgress ulEgressPortID %u != m_ulGressPortID %u", ulEgressPortID,
                  m_stamp.ulPort);
        return RAVO_ERROR_PARAM;
    }
    CEgress* const pEgress = GetGress();
    return pEgress ? pEgress->StartEgress(business) : RAVO_ERROR_NULL_POINTER;
}

uint32_t CEgressInfoItem::StopEgress() {
    CEgress* const pEgress = GetGress();
    if (!pEgress) return RAVO_ERROR_NULL_POINTER;
    WarnOfFailure("StopEgress", pEgress->StopEgress());
    return WarnOfFailure("Release", pEgress->Release());
}

uint32_t CIngressInfoItem::InitIngress(const INIT_PARAM_INFO& param, const CALLBACK_FUN_INFO& callBackInfo) {
    CIngress* const pIngress = GetGress();
    if (!pIngress) {
        LOG_ERROR("in CIngressInfoItem::InitIngress GetGress() = NULL!");
        return RAVO_ERROR_NULL_POINTER;
    }
    pIngress->SetIngressID(m_stamp.ulPort);
    pIngress->RegisterCallBack(callBackInfo);
    if (const uint32_t result = pIngress->Init(param)) {
        LOG_ERROR("in CIngressInfoItem::InitIngress call Init failed! ErrorCode is 0x%04X.", result);
        return result;
    }
    // The cache needs no setting up: it takes memory as frames come.
    m_ulStreamRequestState = IsNeedStream(m_bConsole, m_CStreamInfo.m_ulMixGressType, enIngressBaseType)
                                 ? STREAM_REQUEST_STATE_NEEDED
                                 : STREAM_REQUEST_STATE_NONE;
    return RAVO_OK;
}

bool CIngressInfoItem::IsNeedStream(uint32_t bConsole, uint32_t ulMixGressType, uint32_t ulGressBaseType) const {
    uint32_t ulType = 0;
    if (const uint32_t result = CStreamInfo::GetConcreteGressType(bConsole, ulMixGressType, ulGressBaseType, ulType)) {
        LOG_ERROR("in CIngressInfoItem::IsNeedStream call GetConcreteGressType failed! ErrorCode is 0x%04X.", result);
        return false;
    }
    const bool bNeedStream =
        bConsole && (ulType == enRealTimeIngress || ulType == enNetPlaybackIngress || ulType == enDownloadIngress);
    LOG_DEBUG("in CIngressInfoItem::IsNeedStream ulGressType %u, bNeedStream %d", ulType, bNeedStream);
    return bNeedStream;
}

uint32_t CIngressInfoItem::StartIngress(uint32_t ulIngressPortID, const CBusiness& business) {
    CIngress* const pIngress = GetGress();
    if (!pIngress) return RAVO_ERROR_NULL_POINTER;
    if (ulIngressPortID != m_stamp.ulPort) {
        LOG_ERROR("CIngressInfoItem::StartIngress ulIngressPortID %u != m_ulGressPortID %u", ulIngressPortID,
                  m_stamp.ulPort);
        return RAVO_ERROR_PARAM;
    }
    const uint32_t result = pIngress->StartIngress(business);
    m_bStarted = result == RAVO_OK;
    return result;
}

uint32_t CIngressInfoItem::StopIngress() {
    CIngress* const pIngress = GetGress();
    if (!pIngress) return RAVO_ERROR_NULL_POINTER;
    m_bStarted = false;
    WarnOfFailure("StopIngress", pIngress->StopIngress());
    return WarnOfFailure("Release", pIngress->Release());
}
