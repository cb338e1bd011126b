#pragma once

#include <atomic>
#include <filesystem>

#include "middleware/media/fault_guard.h"
#include "middleware/media/media_results.h"
#include "middleware/runtime/log.h"
#include "plugins/decoders/decoder_interface.h"

/// One loaded decoder plug-in with one instance. Every call into it runs under the fault guard.
/// For one thread at a time, except Handle.
class CDecoderPlugin {
public:
    template <class Function>
    struct EXPORT {
        const char* pszName;
        bool bRequired = true;
        const char* pszOperation = pszName;  ///< what the log calls it
        const char* pszSucceeded = nullptr;  ///< the end of a success line; none without
        LOG_LEVEL eSucceededLevel = LOG_LEVEL_INFO;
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
        if (!bReturned || lResult != 0) return Failed(function.pszOperation, bReturned, lResult);
        if (function.pszSucceeded) {
            LOG_AT(function.eSucceededLevel, "CSoftDecoderEgress::%s %s", function.pszOperation, function.pszSucceeded);
        }
        return RAVO_OK;
    }

    static constexpr char SUCCEEDED[] = "Execute Successed";
    static constexpr char SUCCESSFUL[] = "Execute Successful";

    EXPORT<decltype(::Start)> Start{.pszName = "Start", .pszOperation = "StartDecoder", .pszSucceeded = SUCCESSFUL};
    EXPORT<decltype(::Stop)> Stop{.pszName = "Stop", .pszOperation = "StopDecoder", .pszSucceeded = SUCCESSFUL};
    EXPORT<decltype(::InsertBuffer)> InsertBuffer{
        .pszName = "InsertBuffer", .pszSucceeded = SUCCEEDED, .eSucceededLevel = LOG_LEVEL_DEBUG};
    EXPORT<decltype(::StartAudio)> StartAudio{.pszName = "StartAudio", .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::StopAudio)> StopAudio{.pszName = "StopAudio", .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::SetAudioVolume)> SetAudioVolume{.pszName = "SetAudioVolume", .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::GetAudioVolume)> GetAudioVolume{.pszName = "GetAudioVolume", .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::RefreshImage)> RefreshImage{.pszName = "RefreshImage", .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::CaptureBmpFile)> CaptureBmpFile{.pszName = "CaptureBmpFile", .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::GetFrameRate)> GetFrameRate{
        .pszName = "GetFrameRate", .bRequired = false, .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::GetBitRate)> GetBitRate{.pszName = "GetBitRate", .bRequired = false, .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::GetTotalFrames)> GetTotalFrames{
        .pszName = "GetTotalFrames", .bRequired = false, .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::SetDecCBStream)> SetDecCBStream{
        .pszName = "SetDecCBStream", .bRequired = false, .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::SetDecCallBack)> SetDecCallBack{
        .pszName = "SetDecCallBack", .bRequired = false, .pszSucceeded = SUCCEEDED};
    EXPORT<decltype(::SetVideoSize)> SetVideoSize{
        .pszName = "SetVideoSize", .bRequired = false, .pszSucceeded = SUCCESSFUL};

private:
    static uint32_t Missing(const char* pszName, bool bRequired);
    static uint32_t Failed(const char* pszName, bool bReturned, int32_t lResult);

    /// Binds every function to the library, or to nothing without one. False if a required one is missing.
    bool BindFunctions();
    bool LoadFunction();
    uint32_t CreateInstance();
    uint32_t Unload();

    EXPORT<decltype(::GetInstance)> GetInstance{"GetInstance"};
    EXPORT<decltype(::ReleaseInstance)> ReleaseInstance{.pszName = "ReleaseInstance", .pszOperation = "FreeDecoderDll"};
    void* m_hDecoderDll = nullptr;
    std::atomic<int32_t> m_hPlayHandle = -1;
};
