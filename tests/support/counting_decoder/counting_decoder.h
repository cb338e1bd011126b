#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/counting_decoder/decoder_call.h"

/// How [EncoderType_SoftDecoder] names the plug-in at `path`: from the folder of the middleware, which is the
/// program's own where the program links it.
std::string PlugInSetting(const std::string& path);

/// Watches a decoder plug-in that decodes nothing. Make it before the middleware loads the plug-in, put Path() into
/// [EncoderType_SoftDecoder], and keep it until the last stream has stopped. Any thread may call it.
///
/// COUNTING_DECODER_FIRST and _SECOND are two such plug-ins; _MINIMAL has only the required functions and
/// _INCOMPLETE lacks one of those. A snapshot is a file that holds "BM".
class CCountingDecoder {
public:
    using Payload = std::vector<uint8_t>;
    /// Runs first in every call, on the caller's thread and under no lock; `window` is 0 before Start. A result
    /// other than 0 becomes the call's. It may block, throw or crash.
    using Hook = std::function<int32_t(const DECODER_CALL& call, uint32_t window)>;

    explicit CCountingDecoder(std::string path = COUNTING_DECODER_FIRST, bool keepPayloads = true);
    ~CCountingDecoder();

    const std::string& Path() const { return m_path; }
    /// Path() as [EncoderType_SoftDecoder] gives it.
    std::string Setting() const { return PlugInSetting(m_path); }
    void SetHook(Hook hook);

    /// What InsertBuffer got, from all instances that were ever started on this window.
    size_t Frames(uint32_t window) const;
    std::vector<Payload> Payloads(uint32_t window) const;
    /// Every call but InsertBuffer, with its number if it has one: "GetInstance", "Start 65536", "SetAudioVolume 40".
    std::vector<std::string> Calls() const;
    /// Made and not yet released.
    size_t Instances() const;

    /// Calls the decode callback of the instance on this window, on the caller's thread. False if there is none.
    bool EmitDecoded(uint32_t window, const FRAME_INFO& info, std::span<const uint8_t> data) const;

private:
    struct CInstance {
        uint32_t window = 0;
        uint32_t volume = 0;
        DECODE_CALLBACK callback = nullptr;
        void* user = nullptr;
    };
    struct CWindow {
        size_t frames = 0;
        std::vector<Payload> payloads;
    };

    void Observe(DECODER_OBSERVER observer);
    int32_t OnCall(const DECODER_CALL& call);
    int32_t Record(const DECODER_CALL& call);

    const std::string m_path;
    const bool m_keepPayloads;
    void* const m_library;

    mutable std::mutex m_mutex;
    Hook m_hook;
    int32_t m_lastHandle = 0;
    std::map<int32_t, CInstance> m_instances;
    mutable std::map<uint32_t, CWindow> m_windows;
    std::vector<std::string> m_calls;
};
