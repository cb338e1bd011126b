#include "middleware/media/soft_decoder_egress.h"

#include <set>
#include <utility>

#include "middleware/media/decoder_plugin.h"
#include "middleware/media/fail.h"
#include "middleware/media/frame.h"
#include "middleware/media/media_config.h"

namespace {

/// Numbers up to this one name no pane.
constexpr uint32_t LAST_PSEUDO_WINDOW = 100;

/// The egresses that have asked for decoded frames. What a plug-in hands back as the user pointer is looked up
/// here before it is followed.
class CCallBackUsers {
public:
    void Add(void* pUser) {
        const std::lock_guard lock(m_mutex);
        m_users.insert(pUser);
    }
    void Remove(void* pUser) {
        const std::lock_guard lock(m_mutex);
        m_users.erase(pUser);
    }
    CSoftDecoderEgress* Find(void* pUser) {
        const std::lock_guard lock(m_mutex);
        return m_users.contains(pUser) ? static_cast<CSoftDecoderEgress*>(pUser) : nullptr;
    }

private:
    std::mutex m_mutex;
    std::set<void*> m_users;
};

CCallBackUsers g_callBackUsers;

}  // namespace

CSoftDecoderEgress::CSoftDecoderEgress()
    : CEgress(enSoftDecoderEgress), m_pPlugin(std::make_unique<CDecoderPlugin>()) {}

CSoftDecoderEgress::~CSoftDecoderEgress() {
    if (m_pPlugin->Handle() != -1) Release();
    JoinThread();
    if (m_streamCallBackType) g_callBackUsers.Remove(this);
}

bool CSoftDecoderEgress::HasWindow() const {
    return m_hWnd > LAST_PSEUDO_WINDOW;
}

uint32_t CSoftDecoderEgress::Init(const CBusiness& business, const INIT_PARAM_INFO& param) {
    if (!dynamic_cast<const CVideoBusiness*>(&business)) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CSoftDecoderEgress::Init pVideoBusiness is NULL");
    }
    if (business.m_lWnd == 0) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NO_WINDOW, "CSoftDecoderEgress::Init m_hWnd is NULL");
    }
    m_hWnd = business.m_lWnd;
    m_pINIConfig = param.pINIConfig;
    return StartThread("decoder feed", {});
}

uint32_t CSoftDecoderEgress::StartEgress(const CBusiness& business) {
    const auto* pVideoBusiness = dynamic_cast<const CVideoBusiness*>(&business);
    if (!pVideoBusiness) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CSoftDecoderEgress::StartEgress pVideoBusiness is NULL");
    }
    if (!HasWindow() || m_bIsRunning) return RAVO_OK;

    const std::lock_guard lock(m_pluginMutex);
    m_ulBusinessID = business.m_lBusinessID;
    if (business.m_lBusinessType == BUSINESS_TYPE_STREAM_CALLBACK) {
        m_streamCallBackType = pVideoBusiness->m_ulStreamCallBackType;
    }
    if (const uint32_t ulResult = LoadDecoderDll(business.m_ulEncodeType)) {
        return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::StartEgress LoadDecoderDll Error");
    }
    LOG_INFO("CSoftDecoderEgress::StartEgress Execute Successed m_hPlayHandle=%d", m_pPlugin->Handle());
    if (m_streamCallBackType) {
        if (const uint32_t ulResult = InitStreamCallBack()) {
            return MEDIA_FAIL(ulResult, "StartEgress End. InitStreamCallBack Error. ErrCode is 0x%04X", ulResult);
        }
    }
    SetVideoFormat(business.m_ulVideoFormat);
    if (const uint32_t ulResult = StartDecoder()) {
        return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::StartEgress StartDecoder Error");
    }
    m_bFirstFrameChecked = m_bKeyFrameArrived = false;
    m_bIsRunning = true;
    LOG_INFO("CSoftDecoderEgress::StartEgress Execute Successed");
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::StopEgress() {
    m_bIsRunning = false;
    StopThread();
    if (!HasWindow()) return RAVO_OK;
    const std::lock_guard lock(m_pluginMutex);
    if (const uint32_t ulResult = StopDecoder()) {
        return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::StopEgress StopDecoder Error");
    }
    LOG_INFO("CSoftDecoderEgress::StopEgress Execute Successed");
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::Release() {
    m_bIsRunning = false;
    JoinThread();
    if (!HasWindow()) return RAVO_OK;
    const std::lock_guard lock(m_pluginMutex);
    if (m_bDecoding) StopDecoder();
    if (const uint32_t ulResult = m_pPlugin->Free()) {
        return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::Release FreeDecoderDll Error");
    }
    LOG_INFO("CSoftDecoderEgress::Release Execute Successed");
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::InsertBuffer(ByteView frame) {
    if (!HasWindow()) return RAVO_OK;
    if (!m_bIsRunning)
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_STARTED, "CSoftDecoderEgress::InsertBuffer isn't Start!");
    const std::lock_guard lock(m_pluginMutex);
    if (!m_pPlugin->InsertBuffer.pfn) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_FUNCTION_MISSING,
                          "CSoftDecoderEgress::InsertBuffer Function Pointer is NULL");
    }
    const auto header = KRO_MEDIA_FRAME_HEADER::Read(frame);
    if (header.Length() != frame.size()) {
        LOG_WARNING("CSoftDecoderEgress::InsertBuffer Length is incorrect");
        return RAVO_ERROR_IEGRESS_FRAME_LENGTH;
    }
    if (!std::exchange(m_bFirstFrameChecked, true)) {
        if (const uint32_t ulResult =
                UpdateVideoFormat({header.usWidth, header.usHeight}, header.usVideoEncodeFormat)) {
            return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::InsertBuffer UpdateVideoSize Error");
        }
    }
    m_bKeyFrameArrived |= header.IsKeyFrame();
    if (!m_bKeyFrameArrived) return RAVO_OK;
    const ByteView payload = frame.subspan(FRAME_HEADER_SIZE);
    return m_pPlugin->Call(m_pPlugin->InsertBuffer, payload.data(), static_cast<uint32_t>(payload.size()));
}

CSoftDecoderEgress::PICTURE_SIZE CSoftDecoderEgress::SizeOfVideoFormat(uint32_t ulVideoFormat) {
    // clang-format off
    switch (ulVideoFormat) {
    case 0x04: case 0x40: case 0x400: return {176, 144};
    case 0x10: case 0x100: case 0x1000: return {704, 288};
    case 0x20: case 0x200: case 0x2000: return {704, 576};
    default: return {352, 288};
    }
    // clang-format on
}

uint32_t CSoftDecoderEgress::LoadDecoderDll(uint32_t ulEncoderType) {
    const auto path = GetDecoderPath(m_pINIConfig, ulEncoderType);
    if (!path) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_DECODER_PATH,
                          "CSoftDecoderEgress::LoadDecoderDll Get decoder path Failed");
    }
    if (const uint32_t ulResult = m_pPlugin->Load(*path)) return ulResult;
    m_ulEncoderType = ulEncoderType;
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::InitStreamCallBack() {
    const uint32_t ulType = *m_streamCallBackType;
    LOG_INFO("InitStreamCallBack Start. ulType is %d.", ulType);
    if (ulType < STREAM_VIDEO_ONLY || ulType > STREAM_VIDEO_AND_AUDIO) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "InitStreamCallBack End. StreamCallBackType(%d) invalidate.", ulType);
    }
    g_callBackUsers.Add(this);
    if (const uint32_t ulResult = m_pPlugin->Call(m_pPlugin->SetDecCBStream, ulType)) {
        return MEDIA_FAIL(ulResult, "InitStreamCallBack End. SetDecCBStream Error. ErrCode is 0x%04X", ulResult);
    }
    if (const uint32_t ulResult = m_pPlugin->Call(m_pPlugin->SetDecCallBack, HandleStreamCallBack, this)) {
        return MEDIA_FAIL(ulResult, "InitStreamCallBack End. SetDecCallBack Error. ErrCode is 0x%04X", ulResult);
    }
    LOG_INFO("InitStreamCallBack End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::SetVideoFormat(uint32_t ulVideoFormat) {
    if (SetVideoSize(SizeOfVideoFormat(ulVideoFormat)))
        LOG_WARNING("CSoftDecoderEgress::SetVideoFormat SetVideoSize Error");
    LOG_INFO("CSoftDecoderEgress::SetVideoFormat Successful");
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::SetVideoSize(PICTURE_SIZE size) {
    m_size = size;
    // None of our plug-ins takes a size: they find it in the stream, and the log says so.
    return m_pPlugin->Call(m_pPlugin->SetVideoSize, size.ulWidth, size.ulHeight);
}

uint32_t CSoftDecoderEgress::StartDecoder() {
    CDecoderPlugin& plugin = *m_pPlugin;
    if (const uint32_t ulResult = plugin.Call(plugin.Start, static_cast<int32_t>(m_hWnd))) return ulResult;
    m_bDecoding = true;

    // The operator may have chosen these before the first frame restarted the decoder. Some plug-ins take
    // a volume only while their sound is on.
    if (m_bAudioOn) plugin.Call(plugin.StartAudio);
    if (m_volume) plugin.Call(plugin.SetAudioVolume, *m_volume);
    return RAVO_OK;
}

uint32_t CSoftDecoderEgress::StopDecoder() {
    m_bDecoding = false;
    return m_pPlugin->Call(m_pPlugin->Stop);
}

void CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat(uint32_t ulVideoEncodeFormat,
                                                           uint32_t& ulEncoderType) const {
    LOG_INFO("CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat Start,ulVideoEncodeFormat=0x%x",
             ulVideoEncodeFormat);
    if (!m_pINIConfig) return LOG_ERROR("CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat m_pINIConfig is NULL");
    const ENCODER_TYPE_ENTRY entry = ReadEncoderType(*m_pINIConfig, ulVideoEncodeFormat);
    LOG_INFO("CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat Formatted szVideoFormat is :%s", entry.key.c_str());
    if (!entry.ulEncoderType) return LOG_ERROR("CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat Read Failed");
    LOG_INFO("CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat strEncoderType=%s", entry.value.c_str());
    ulEncoderType = *entry.ulEncoderType;
    LOG_INFO("CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat Finished,ulEncoderType=0x%x", ulEncoderType);
}

uint32_t CSoftDecoderEgress::UpdateVideoFormat(PICTURE_SIZE size, uint32_t ulVideoEncodeFormat) {
    uint32_t ulType = m_ulEncoderType;
    GetEncoderTypeByVideoEncodeFormat(ulVideoEncodeFormat, ulType);
    const bool bSwap = ulType != m_ulEncoderType;
    if (!bSwap && size == m_size) return RAVO_OK;

    if (bSwap) {
        LOG_INFO("CSoftDecoderEgress::UpdateVideoFormat ulEncoderType UnCorrect");
    } else {
        LOG_INFO("CSoftDecoderEgress::UpdateVideoFormat VideoSize UnCorrect");
    }
    if (const uint32_t ulResult = StopDecoder()) {
        return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::UpdateVideoFormat StopDecoder Error");
    }
    if (bSwap) {
        if (const uint32_t ulResult = m_pPlugin->Free()) {
            return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::UpdateVideoFormat FreeDecoderDll Error");
        }
        if (const uint32_t ulResult = LoadDecoderDll(ulType)) {
            return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::UpdateVideoFormat LoadDecoderDll Error");
        }
    }
    // A new plug-in has no callback yet, and Ketrel forgets its own when it is stopped.
    if (m_streamCallBackType) {
        if (const uint32_t ulResult = InitStreamCallBack()) return ulResult;
    }
    if (SetVideoSize(size)) LOG_WARNING("CSoftDecoderEgress::UpdateVideoFormat SetVideoSize Error");
    if (const uint32_t ulResult = StartDecoder()) {
        return MEDIA_FAIL(ulResult, "CSoftDecoderEgress::UpdateVideoFormat StartDecoder Error");
    }
    if (bSwap) {
        LOG_INFO("CSoftDecoderEgress::UpdateVideoFormat ReloadDll Successful");
    } else {
        LOG_INFO("CSoftDecoderEgress::UpdateVideoFormat UpdateSize Successful");
    }
    return RAVO_OK;
}

template <class Call>
uint32_t CSoftDecoderEgress::Request(Call call) {
    if (!HasWindow()) return RAVO_OK;
    const std::lock_guard lock(m_pluginMutex);
    return call(*m_pPlugin);
}

uint32_t CSoftDecoderEgress::StartAudio() {
    return Request([&](CDecoderPlugin& plugin) {
        const uint32_t ulResult = plugin.Call(plugin.StartAudio);
        m_bAudioOn |= ulResult == RAVO_OK;
        return ulResult;
    });
}

uint32_t CSoftDecoderEgress::StopAudio() {
    return Request([&](CDecoderPlugin& plugin) {
        m_bAudioOn = false;
        return plugin.Call(plugin.StopAudio);
    });
}

uint32_t CSoftDecoderEgress::SetAudioVolume(uint32_t ulVolume) {
    return Request([&](CDecoderPlugin& plugin) {
        const uint32_t ulResult = plugin.CallSaying(
            plugin.SetAudioVolume,
            [&](int32_t) { LOG_ERROR("CSoftDecoderEgress::SetAudioVolume Execute function failed:%d", ulVolume); },
            ulVolume);
        if (ulResult == RAVO_OK) m_volume = ulVolume;
        return ulResult;
    });
}

uint32_t CSoftDecoderEgress::GetAudioVolume(uint32_t& ulVolume) {
    return Request([&](CDecoderPlugin& plugin) { return plugin.Call(plugin.GetAudioVolume, &ulVolume); });
}

uint32_t CSoftDecoderEgress::RefreshImage() {
    return Request([&](CDecoderPlugin& plugin) { return plugin.Call(plugin.RefreshImage); });
}

uint32_t CSoftDecoderEgress::CaptureBmpFile(const std::string& path) {
    return Request([&](CDecoderPlugin& plugin) {
        return plugin.CallSaying(
            plugin.CaptureBmpFile,
            [&](int32_t lResult) {
                LOG_ERROR("CSoftDecoderEgress::CaptureBmpFile Execute Function Failed:%s. ErrorCode is 0x%04X",
                          path.c_str(), lResult);
            },
            path.c_str());
    });
}

uint32_t CSoftDecoderEgress::GetFrameRate(uint32_t& ulFrameRate) {
    return Request([&](CDecoderPlugin& plugin) { return plugin.Call(plugin.GetFrameRate, &ulFrameRate); });
}

uint32_t CSoftDecoderEgress::GetBitRate(uint32_t& ulBitRate) {
    return Request([&](CDecoderPlugin& plugin) { return plugin.Call(plugin.GetBitRate, &ulBitRate); });
}

uint32_t CSoftDecoderEgress::GetTotalFrames(uint32_t& ulTotalFrames) {
    return Request([&](CDecoderPlugin& plugin) { return plugin.Call(plugin.GetTotalFrames, &ulTotalFrames); });
}

void CSoftDecoderEgress::HandleStreamCallBack(int32_t lPort, const uint8_t* pBuf, int32_t lSize,
                                              const FRAME_INFO* pFrameInfo, void* pUser, void* pReserved2) {
    LOG_INFO(
        "HandleStreamCallBack Start. lPort is 0x%04X. pBuf is %p. lSize is %d. pFrameInfo us %p. lUser is %p. "
        "lReserved2 is %p.",
        lPort, static_cast<const void*>(pBuf), lSize, static_cast<const void*>(pFrameInfo), pUser, pReserved2);
    if (!pBuf || !pFrameInfo || lSize < 0) {
        return LOG_ERROR("HandleStreamCallBack End. pBuf is %p. pFrameInfo is %p.", static_cast<const void*>(pBuf),
                         static_cast<const void*>(pFrameInfo));
    }
    CSoftDecoderEgress* pEgress = g_callBackUsers.Find(pUser);
    if (!pEgress) pEgress = g_callBackUsers.Find(pReserved2);
    if (!pEgress) return LOG_ERROR("HandleStreamCallBack End. lUser is Not UserData.");
    if (const int32_t lHandle = pEgress->m_pPlugin->Handle(); lPort != lHandle) {
        return LOG_ERROR("HandleStreamCallBack End. lPort is 0x%04X. Must be 0x%04X.", lPort, lHandle);
    }
    const bool bVideo = pFrameInfo->nType == DECODED_TYPE_VIDEO;
    if (!bVideo && pFrameInfo->nType != DECODED_TYPE_AUDIO) {
        return LOG_ERROR("HandleStreamCallBack End. FrameInfo->nType(%d) is Not Support.", pFrameInfo->nType);
    }

    const uint32_t ulResult = pEgress->UnifyCallBack(
        NOTIFY_TYPE_STREAM_CALLBACK,
        STREAM_CALLBACK_INFO{.BusinessID = pEgress->m_ulBusinessID,
                             .EncodeType = pEgress->m_ulEncoderType,
                             .DataBufAddr = pBuf,
                             .DataBufLen = static_cast<uint32_t>(lSize),
                             .Width = static_cast<uint32_t>(pFrameInfo->nWidth),
                             .Height = static_cast<uint32_t>(pFrameInfo->nHeight),
                             .Stamp = static_cast<uint32_t>(pFrameInfo->nStamp),
                             .Type = bVideo ? STREAM_CALLBACK_FRAME_VIDEO : STREAM_CALLBACK_FRAME_AUDIO,
                             .FrameRate = static_cast<uint32_t>(pFrameInfo->nFrameRate),
                             .FrameNum = pEgress->m_ulFrameNum++});
    LOG_INFO("HandleStreamCallBack End. Result is 0x%04X.", ulResult);
}
