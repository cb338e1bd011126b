#include "middleware/media/decoder_plugin.h"

#include <dlfcn.h>

#include "middleware/media/fail.h"

uint32_t CDecoderPlugin::Load(const std::filesystem::path& path) {
    Unload();
    LOG_INFO("CSoftDecoderEgress::LoadDecoderDll decoder path is:%s", path.c_str());
    m_hDecoderDll = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hDecoderDll) {
        LOG_ERROR("CSoftDecoderEgress::LoadDecoderDll LoadLibraryEx Failed");
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_LOAD_DECODER, "CSoftDecoderEgress::LoadDecoderDll %s", dlerror());
    }
    if (!LoadFunction()) {
        Unload();
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_FUNCTION_MISSING,
                          "CSoftDecoderEgress::LoadDecoderDll Load all function Failed");
    }
    // Without an instance the library stays until it is freed.
    if (const uint32_t ulResult = CreateInstance()) return ulResult;
    LOG_INFO("CSoftDecoderEgress::LoadDecoderDll Execute Successful");
    return RAVO_OK;
}

uint32_t CDecoderPlugin::Free() {
    if (!m_hDecoderDll) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_FUNCTION_MISSING, "CSoftDecoderEgress::FreeDecoderDll %s",
                          ReleaseInstance.pszMissing);
    }
    const uint32_t ulResult = Unload();
    if (ulResult == RAVO_OK) LOG_INFO("CSoftDecoderEgress::FreeDecoderDll Execute Successful");
    return ulResult;
}

bool CDecoderPlugin::LoadFunction() {
    if (!BindFunctions()) return MEDIA_FAIL(false, "CSoftDecoderEgress::LoadFunction Load DLL Failed");
    LOG_INFO("CSoftDecoderEgress::LoadFunction Load DLL Successed");
    return true;
}

bool CDecoderPlugin::BindFunctions() {
    const auto bind = [this](auto& function) {
        function.pfn =
            reinterpret_cast<decltype(function.pfn)>(m_hDecoderDll ? dlsym(m_hDecoderDll, function.pszName) : nullptr);
        return function.pfn || !function.bRequired ? 0 : 1;
    };
    const auto countMissing = [&](auto&... functions) { return (bind(functions) + ...); };
    return countMissing(GetInstance, ReleaseInstance, Start, Stop, InsertBuffer, StartAudio, StopAudio, SetAudioVolume,
                        GetAudioVolume, RefreshImage, CaptureBmpFile, GetFrameRate, GetBitRate, GetTotalFrames,
                        SetDecCBStream, SetDecCallBack, SetVideoSize) == 0;
}

uint32_t CDecoderPlugin::CreateInstance() {
    int32_t lHandle = -1;
    if (!RunGuarded([&] { lHandle = GetInstance.pfn(); })) {
        LOG_CRITICAL("CSoftDecoderEgress::LoadDecoderDll function memory crashed");
        return RAVO_ERROR_IEGRESS_DECODER_CRASHED;
    }
    if (lHandle < 0) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_DECODER_FAILED,
                          "CSoftDecoderEgress::LoadDecoderDll m_pFunGetInstance Execute function failed");
    }
    m_hPlayHandle = lHandle;
    return RAVO_OK;
}

uint32_t CDecoderPlugin::Unload() {
    if (m_hPlayHandle != -1) LOG_INFO("CSoftDecoderEgress::FreeDecoderDll m_hPlayHandle=%d", m_hPlayHandle.load());
    const bool bCrashed = m_hPlayHandle != -1 && Call(ReleaseInstance) == RAVO_ERROR_IEGRESS_DECODER_CRASHED;
    m_hPlayHandle = -1;
    // An instance that crashed on its way out may still have threads in the library, which therefore stays.
    if (m_hDecoderDll && !bCrashed) dlclose(m_hDecoderDll);
    m_hDecoderDll = nullptr;
    BindFunctions();
    return bCrashed ? RAVO_ERROR_IEGRESS_DECODER_CRASHED : RAVO_OK;
}

void CDecoderPlugin::SayFailed(const char* pszOperation, int32_t lResult) {
    LOG_ERROR("CSoftDecoderEgress::%s Execute function failed", pszOperation);
    LOG_DEBUG("CSoftDecoderEgress::%s returned %d", pszOperation, lResult);
}
