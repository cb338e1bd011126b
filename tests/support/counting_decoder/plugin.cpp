/*
 * Exports the decoder interface as stubs: each function packs its name and arguments into a
 * DECODER_CALL and returns what the observer makes of it. The observer and its context are the
 * only state, shared by all instances, and have to be set before the calls that should be seen.
 */
#include "tests/support/counting_decoder/decoder_call.h"

namespace {

DECODER_OBSERVER g_observer = nullptr;
void* g_pContext = nullptr;

int32_t Observe(const DECODER_CALL& call) {
    // Without an observer every call gives 0, even GetInstance, and results behind pointers stay
    // unwritten.
    return g_observer ? g_observer(g_pContext, call) : 0;
}

}  // namespace

void SetDecoderObserver(DECODER_OBSERVER observer, void* pContext) {
    g_observer = observer;
    g_pContext = pContext;
}

// clang-format off
int32_t GetInstance() { return Observe({__func__}); }
int32_t ReleaseInstance(int32_t handle) { return Observe({__func__, handle}); }
int32_t Start(int32_t handle, int32_t window) { return Observe({__func__, handle, static_cast<uint32_t>(window)}); }
int32_t Stop(int32_t handle) { return Observe({__func__, handle}); }
// The 0 fills the value field, so that the buffer lands in payload.
int32_t InsertBuffer(int32_t handle, const uint8_t* pBuf, uint32_t length) { return Observe({__func__, handle, 0, {pBuf, length}}); }
int32_t StartAudio(int32_t handle) { return Observe({__func__, handle}); }
int32_t StopAudio(int32_t handle) { return Observe({__func__, handle}); }
int32_t SetAudioVolume(int32_t handle, uint32_t volume) { return Observe({__func__, handle, volume}); }
int32_t GetAudioVolume(int32_t handle, uint32_t* pVolume) { return Observe({.name = __func__, .handle = handle, .pOut = pVolume}); }
int32_t RefreshImage(int32_t handle) { return Observe({__func__, handle}); }

#ifndef VARIANT_INCOMPLETE
// Left out of this variant, so looking the function up by name finds nothing.
int32_t CaptureBmpFile(int32_t handle, const char* path) { return Observe({.name = __func__, .handle = handle, .path = path}); }
#endif

#ifndef VARIANT_MINIMAL
int32_t GetTotalFrames(int32_t handle, uint32_t* pCount) { return Observe({.name = __func__, .handle = handle, .pOut = pCount}); }
int32_t SetDecCBStream(int32_t handle, uint32_t selector) { return Observe({__func__, handle, selector}); }
int32_t SetDecCallBack(int32_t handle, DECODE_CALLBACK callback, void* user) { return Observe({.name = __func__, .handle = handle, .callback = callback, .user = user}); }
#endif
// clang-format on
