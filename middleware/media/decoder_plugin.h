#pragma once

#include <atomic>
#include <filesystem>

#include "middleware/media/fail.h"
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
        /// The ends of the lines for a missing function and a crash; by default as a request's.
        const char* pszMissing = bRequired ? "Function Pointer is NULL" : "Function not support";
        const char* pszCrashed = "function memory crashed";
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
        return CallSaying(
            function, [&](int32_t lResult) { SayFailed(function.pszOperation, lResult); }, arguments...);
    }

    /// The same, with the operation's own words for a failure that the plug-in answers.
    template <class Function, class SayFailed, class... Arguments>
    uint32_t CallSaying(const EXPORT<Function>& function, SayFailed sayFailed, Arguments... arguments) const {
        if (!function.pfn) {
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_FUNCTION_MISSING, "CSoftDecoderEgress::%s %s", function.pszOperation,
                              function.pszMissing);
        }
        int32_t lResult = 0;
        if (!RunGuarded([&] { lResult = function.pfn(m_hPlayHandle, arguments...); })) {
            LOG_CRITICAL("CSoftDecoderEgress::%s %s", function.pszOperation, function.pszCrashed);
            return RAVO_ERROR_IEGRESS_DECODER_CRASHED;
        }
        if (lResult != 0) {
            sayFailed(lResult);
            return RAVO_ERROR_IEGRESS_DECODER_FAILED;
        }
        if (function.pszSucceeded) {
            LOG_AT(function.eSucceededLevel, "CSoftDecoderEgress::%s %s", function.pszOperation, function.pszSucceeded);
        }
        return RAVO_OK;
    }

    static constexpr char SUCCEEDED[] = "Execute Successed";
    static constexpr char SUCCESSFUL[] = "Execute Successful";
    /// How the decoder's own steps, unlike the requests, end a crash line.
    static constexpr char EXECUTE_CRASHED[] = "Execute function memory crashed";

    EXPORT<decltype(::Start)> Start{
        .pszName = "Start", .pszOperation = "StartDecoder", .pszSucceeded = SUCCESSFUL, .pszCrashed = EXECUTE_CRASHED};
    EXPORT<decltype(::Stop)> Stop{
        .pszName = "Stop", .pszOperation = "StopDecoder", .pszSucceeded = SUCCESSFUL, .pszCrashed = EXECUTE_CRASHED};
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
    EXPORT<decltype(::SetVideoSize)> SetVideoSize{.pszName = "SetVideoSize",
                                                  .bRequired = false,
                                                  .pszSucceeded = SUCCESSFUL,
                                                  .pszMissing = "Function Pointer is NULL",
                                                  .pszCrashed = EXECUTE_CRASHED};

private:
    static void SayFailed(const char* pszOperation, int32_t lResult);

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
