/*
 * Loads a counting plug-in and registers itself as its observer, so that each exported call
 * arrives in OnCall on the caller's thread. There the test's hook goes first and may settle the
 * result; otherwise Record logs the call and plays a minimal decoder. One mutex guards the hook,
 * the instances, the counts per window and the log, and it is never held while foreign code runs.
 */
#include "tests/support/counting_decoder/counting_decoder.h"

#include <filesystem>

#include "platform/files/files.h"

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

std::string PlugInSetting(const std::string& path) {
    return std::filesystem::relative(path, ModuleFolder()).native();
}

// The library is opened by m_path, which therefore has to be declared before m_library. When the
// middleware opens the same file later, it gets this same copy, with the observer already in
// place.
CCountingDecoder::CCountingDecoder(std::string path, bool keepPayloads)
    : m_path(std::move(path)), m_keepPayloads(keepPayloads), m_library(dlopen(m_path.c_str(), RTLD_NOW)) {
    if (!m_library) throw std::runtime_error(dlerror());
    Observe([](void* pSelf, const DECODER_CALL& call) { return static_cast<CCountingDecoder*>(pSelf)->OnCall(call); });
}

CCountingDecoder::~CCountingDecoder() {
    // Must come before the object goes: the middleware may keep the library loaded and call it
    // again.
    Observe(nullptr);
    dlclose(m_library);
}

void CCountingDecoder::Observe(DECODER_OBSERVER observer) {
    reinterpret_cast<decltype(&SetDecoderObserver)>(dlsym(m_library, "SetDecoderObserver"))(observer, this);
}

void CCountingDecoder::SetHook(Hook hook) {
    const std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

size_t CCountingDecoder::Frames(uint32_t window) const {
    const std::lock_guard lock(m_mutex);
    // A window that is not known yet gets an empty entry and counts 0, which is why the map is
    // mutable.
    return m_windows[window].frames;
}

std::vector<CCountingDecoder::Payload> CCountingDecoder::Payloads(uint32_t window) const {
    const std::lock_guard lock(m_mutex);
    return m_windows[window].payloads;
}

std::vector<std::string> CCountingDecoder::Calls() const {
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

size_t CCountingDecoder::Instances() const {
    const std::lock_guard lock(m_mutex);
    return m_instances.size();
}

bool CCountingDecoder::EmitDecoded(uint32_t window, const FRAME_INFO& info, std::span<const uint8_t> data) const {
    std::unique_lock lock(m_mutex);
    const auto found = std::ranges::find(m_instances, window, [](const auto& entry) { return entry.second.window; });
    if (found == m_instances.end() || !found->second.callback) return false;
    // Copied so that the callback can run unlocked. It may call the plug-in, which would lock the
    // same mutex again in OnCall.
    const auto [handle, instance] = *found;
    lock.unlock();
    instance.callback(handle, data.data(), static_cast<int32_t>(data.size()), &info, instance.user, nullptr);
    return true;
}

int32_t CCountingDecoder::OnCall(const DECODER_CALL& call) {
    std::unique_lock lock(m_mutex);
    if (const Hook hook = m_hook) {
        const uint32_t window = m_instances.contains(call.handle) ? m_instances[call.handle].window : 0;
        lock.unlock();
        // A call that the hook settles is not recorded: if it returns -1 for Start, the log lacks
        // that Start and the instance keeps its window.
        if (const int32_t result = hook(call, window)) return result;
        lock.lock();
    }
    return Record(call);
}

// Needs m_mutex held. Calls on an unknown handle are logged too, but get -1.
int32_t CCountingDecoder::Record(const DECODER_CALL& call) {
    if (call.name != "InsertBuffer") {
        // Zero counts as no number, so setting the volume to 0 is logged as plain
        // "SetAudioVolume".
        m_calls.push_back(std::string(call.name) + (call.value ? " " + std::to_string(call.value) : ""));
    }
    // Handles count up from 1 and are not used again after a release.
    if (call.name == "GetInstance") return m_instances.try_emplace(++m_lastHandle).first->first;
    if (!m_instances.contains(call.handle)) return -1;

    CInstance& instance = m_instances[call.handle];
    if (call.name == "InsertBuffer") {
        // Counted by window and not by instance, so the frames outlast a release. Those inserted
        // before Start go to window 0.
        CWindow& window = m_windows[instance.window];
        ++window.frames;
        if (m_keepPayloads) window.payloads.emplace_back(call.payload.begin(), call.payload.end());
    } else if (call.name == "Start") {
        instance.window = call.value;
    } else if (call.name == "SetAudioVolume") {
        instance.volume = call.value;
    } else if (call.name == "GetAudioVolume") {
        *call.pOut = instance.volume;
    } else if (call.name == "GetTotalFrames") {
        *call.pOut = static_cast<uint32_t>(m_windows[instance.window].frames);
    } else if (call.name == "SetDecCallBack") {
        instance.callback = call.callback;
        instance.user = call.user;
    } else if (call.name == "CaptureBmpFile") {
        return std::ofstream(call.path) << "BM" ? 0 : -1;
    } else if (call.name == "ReleaseInstance") {
        m_instances.erase(call.handle);
    }
    return 0;
}
