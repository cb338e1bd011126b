#include "middleware/routing/gress_item.h"

#include "middleware/media/local_playback_ingress.h"
#include "middleware/media/net_egress.h"
#include "middleware/media/net_playback_ingress.h"
#include "middleware/media/real_time_ingress.h"
#include "middleware/media/record_file_egress.h"
#include "middleware/media/reverse_audio_egress.h"
#include "middleware/media/reverse_audio_ingress.h"
#include "middleware/media/soft_decoder_egress.h"
#include "middleware/runtime/log.h"

namespace {

std::unique_ptr<CIngress> CreateIngress(uint32_t ulType) {
    switch (ulType) {
    case enRealTimeIngress: return std::make_unique<CRealTimeIngress>();
    case enNetPlaybackIngress: return std::make_unique<CNetPlaybackIngress>(false);
    case enDownloadIngress: return std::make_unique<CNetPlaybackIngress>(true);
    case enLocalPlaybackIngress: return std::make_unique<CLocalPlaybackIngress>();
    default: return std::make_unique<CReverseAudioIngress>();
    }
}

std::unique_ptr<CEgress> CreateEgress(uint32_t ulType) {
    switch (ulType) {
    case enSoftDecoderEgress: return std::make_unique<CSoftDecoderEgress>();
    case enRecordFileEgress: return std::make_unique<CRecordFileEgress>();
    case enReverseAudioEgress: return std::make_unique<CReverseAudioEgress>();
    default: return std::make_unique<CNetEgress>();
    }
}

/// A gress is given up whatever its last steps say.
void WarnOfFailure(const char* pszStep, uint32_t ulPort, uint32_t result) {
    if (result != RAVO_OK) LOG_WARNING("call %s failed! Port %u, ErrorCode is 0x%04X.", pszStep, ulPort, result);
}

}  // namespace

CEgressInfoItem::CEgressInfoItem(CGressNet& hub, GRESS_STAMP stamp, uint32_t ulEgressType, uint32_t ulInnerBusinessID)
    : IGressInfoItem(hub, stamp), m_ulInnerBusinessID(ulInnerBusinessID), m_pGress(CreateEgress(ulEgressType)) {}

CEgressInfoItem::~CEgressInfoItem() {
    WarnOfFailure("StopEgress", m_stamp.ulPort, m_pGress->StopEgress());
    WarnOfFailure("CEgress::Release", m_stamp.ulPort, m_pGress->Release());
}

uint32_t CEgressInfoItem::InitEgress(const CBusiness& business, const INIT_PARAM_INFO& param,
                                     PCALLBACK_UNIFY pCallBackFun) {
    m_pGress->SetEgressID(m_stamp.ulPort);
    m_pGress->RegisterCallBack({CALLBACK_TYPE_UNIFY, pCallBackFun, AsUserData()});
    return m_pGress->Init(business, param);
}

CIngressInfoItem::CIngressInfoItem(CGressNet& hub, GRESS_STAMP stamp, const CStreamInfo& info)
    : IGressInfoItem(hub, stamp), m_CStreamInfo(info), m_pGress(CreateIngress(info.m_ulIngressType)) {}

CIngressInfoItem::~CIngressInfoItem() {
    StopIngress();
    WarnOfFailure("CIngress::Release", m_stamp.ulPort, m_pGress->Release());
}

uint32_t CIngressInfoItem::InitIngress(const INIT_PARAM_INFO& param, PCALLBACK_UNIFY pCallBackFun) {
    m_pGress->SetIngressID(m_stamp.ulPort);
    m_pGress->RegisterCallBack({CALLBACK_TYPE_UNIFY, pCallBackFun, AsUserData()});
    return m_pGress->Init(param);
}

void CIngressInfoItem::StopIngress() {
    WarnOfFailure("StopIngress", m_stamp.ulPort, m_pGress->StopIngress());
    m_bStarted = false;
}

bool CIngressInfoItem::IsNeedStream() const {
    const uint32_t ulType = m_CStreamInfo.m_ulIngressType;
    return ulType == enRealTimeIngress || ulType == enNetPlaybackIngress || ulType == enDownloadIngress;
}
