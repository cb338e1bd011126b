// The decoder interface, as Gorsk exports it.

#include <cstring>

#include "platform/codecs/handle_table.h"
#include "plugins/decoders/gorsk/engine.h"

namespace {

enum GORSK_ERROR { GORSK_ERR_START = 3, GORSK_ERR_STOP, GORSK_ERR_CAPTURE };

constexpr size_t MAX_CAPTURE_PATH = 255;

struct CInstance {
    explicit CInstance(int32_t handle) : engine(handle) {}

    std::atomic<int32_t> lastError = 0;
    CGorskEngine engine;
};

CHandleTable<CInstance> g_instances;

int32_t Do(int32_t handle, auto action) {
    return g_instances.With(handle, [&](CInstance& instance) {
        action(instance.engine);
        return 0;
    });
}

/// Keeps `error` as the last one when `action` answers false.
int32_t Try(int32_t handle, GORSK_ERROR error, auto action) {
    return g_instances.With(handle, [&](CInstance& instance) {
        if (action(instance.engine)) return 0;
        instance.lastError = error;
        return -1;
    });
}

int32_t Query(int32_t handle, uint32_t* pOut, auto value) {
    return pOut ? Do(handle, [&](CGorskEngine& engine) { *pOut = std::invoke(value, engine); }) : -1;
}

}  // namespace

int32_t GetInstance() {
    return g_instances.Add();
}

int32_t ReleaseInstance(int32_t handle) {
    const auto instance = g_instances.Remove(handle);
    if (instance) instance->engine.Stop();
    return instance ? 0 : -1;
}

int32_t Start(int32_t handle, int32_t window) {
    return Try(handle, GORSK_ERR_START, [&](CGorskEngine& engine) { return engine.Start(window); });
}

int32_t Stop(int32_t handle) {
    return Try(handle, GORSK_ERR_STOP, [](CGorskEngine& engine) { return engine.Stop(); });
}

int32_t InsertBuffer(int32_t handle, const uint8_t* pBuf, uint32_t length) {
    return Do(handle, [&](CGorskEngine& engine) { engine.Insert({pBuf, pBuf ? length : 0}); });
}

int32_t StartAudio(int32_t handle) {
    return Do(handle, [](CGorskEngine& engine) { engine.SetAudioOn(true); });
}

int32_t StopAudio(int32_t handle) {
    return Do(handle, [](CGorskEngine& engine) { engine.SetAudioOn(false); });
}

int32_t SetAudioVolume(int32_t handle, uint32_t volume) {
    return Do(handle, [&](CGorskEngine& engine) { engine.Output().SetVolume(VolumeFromPercent(volume)); });
}

int32_t GetAudioVolume(int32_t handle, uint32_t* pVolume) {
    return Query(handle, pVolume, [](CGorskEngine& engine) { return VolumeToPercent(engine.Output().GetVolume()); });
}

int32_t RefreshImage(int32_t handle) {
    return Do(handle, [](CGorskEngine& engine) { engine.Refresh(); });
}

int32_t CaptureBmpFile(int32_t handle, const char* path) {
    return Try(handle, GORSK_ERR_CAPTURE,
               [&](CGorskEngine& engine) { return path && strlen(path) <= MAX_CAPTURE_PATH && engine.Capture(path); });
}

int32_t GetFrameRate(int32_t handle, uint32_t* pRate) {
    return Query(handle, pRate, &CGorskEngine::FrameRate);
}

int32_t GetBitRate(int32_t handle, uint32_t* pBitsPerSecond) {
    return Query(handle, pBitsPerSecond, &CGorskEngine::BitRate);
}

int32_t GetTotalFrames(int32_t handle, uint32_t* pCount) {
    return Query(handle, pCount, &CGorskEngine::FrameCount);
}

int32_t SetDecCBStream(int32_t handle, uint32_t selector) {
    return Do(handle, [&](CGorskEngine& engine) { engine.SetSelector(selector); });
}

int32_t SetDecCallBack(int32_t handle, DECODE_CALLBACK callback, void* user) {
    return Do(handle, [&](CGorskEngine& engine) { engine.SetCallback(callback, user); });
}

int32_t GetDecoderError(int32_t handle) {
    return g_instances.With(handle, [](CInstance& instance) -> int32_t { return instance.lastError; });
}
