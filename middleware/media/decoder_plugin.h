#pragma once

#include <atomic>
#include <filesystem>

#include "middleware/media/fault_guard.h"
#include "middleware/media/media_errors.h"
#include "plugins/decoders/decoder_interface.h"

/// One loaded decoder plug-in with one instance. Every call into it runs under the fault guard.
/// For one thread at a time, except Handle.
class CDecoderPlugin {
public:
    template <class Function>
    struct EXPORT {
        const char* pszName;
        bool bRequired = true;
        Function* pfn = nullptr;
    };

    CDecoderPlugin() = default;
    CDecoderPlugin(const CDecoderPlugin&) = delete;
    ~CDecoderPlugin() { Unload(); }

    /// Frees what was loaded before. After a failure nothing is loaded.
    uint32_t Load(const std::filesystem::path& path);
    /// RAVO_ERROR_IEGRESS_FUNCTION_MISSING if nothing is loaded.
    uint32_t Free();

    /// -1 without an instance.
    int32_t Handle() const { return m_hPlayHandle; }

    /// Calls one of the functions below for the instance, and logs what goes wrong.
    template <class Function, class... Arguments>
    uint32_t Call(const EXPORT<Function>& function, Arguments... arguments) const {
        if (!function.pfn) return Missing(function.pszName, function.bRequired);
        int32_t lResult = 0;
        const bool bReturned = RunGuarded([&] { lResult = function.pfn(m_hPlayHandle, arguments...); });
        return bReturned && lResult == 0 ? RAVO_OK : Failed(function.pszName, bReturned, lResult);
    }

    EXPORT<decltype(::Start)> Start{"Start"};
    EXPORT<decltype(::Stop)> Stop{"Stop"};
    EXPORT<decltype(::InsertBuffer)> InsertBuffer{"InsertBuffer"};
    EXPORT<decltype(::StartAudio)> StartAudio{"StartAudio"};
    EXPORT<decltype(::StopAudio)> StopAudio{"StopAudio"};
    EXPORT<decltype(::SetAudioVolume)> SetAudioVolume{"SetAudioVolume"};
    EXPORT<decltype(::GetAudioVolume)> GetAudioVolume{"GetAudioVolume"};
    EXPORT<decltype(::RefreshImage)> RefreshImage{"RefreshImage"};
    EXPORT<decltype(::CaptureBmpFile)> CaptureBmpFile{"CaptureBmpFile"};
    EXPORT<decltype(::GetFrameRate)> GetFrameRate{"GetFrameRate", false};
    EXPORT<decltype(::GetBitRate)> GetBitRate{"GetBitRate", false};
    EXPORT<decltype(::GetTotalFrames)> GetTotalFrames{"GetTotalFrames", false};
    EXPORT<decltype(::SetDecCBStream)> SetDecCBStream{"SetDecCBStream", false};
    EXPORT<decltype(::SetDecCallBack)> SetDecCallBack{"SetDecCallBack", false};
    EXPORT<decltype(::SetVideoSize)> SetVideoSize{"SetVideoSize", false};

private:
    static uint32_t Missing(const char* pszName, bool bRequired);
    static uint32_t Failed(const char* pszName, bool bReturned, int32_t lResult);

    /// Binds every function to the library, or to nothing without one. False if a required one is missing.
    bool LoadFunction();
    uint32_t CreateInstance();
    uint32_t Unload();

    EXPORT<decltype(::GetInstance)> GetInstance{"GetInstance"};
    EXPORT<decltype(::ReleaseInstance)> ReleaseInstance{"ReleaseInstance"};
    void* m_hDecoderDll = nullptr;
    std::atomic<int32_t> m_hPlayHandle = -1;
};
