// Sabrel forwards everything to the playback library OlvenPlay; its handles are that library's ports.

#include <atomic>
#include <mutex>

#include "platform/codecs/olven_play.h"
#include "plugins/decoders/decode_sink.h"

namespace {

std::mutex g_liveMutex;
int g_liveCount = 0;  ///< the library runs while there are ports
std::atomic<int32_t> g_lastError;

int32_t Result(int32_t libraryResult) {
    g_lastError = libraryResult;
    return libraryResult == 0 ? 0 : -1;
}

int32_t Answer(uint32_t* pOut, uint32_t value) {
    if (pOut) *pOut = value;
    return pOut ? 0 : -1;
}

}  // namespace

int32_t GetInstance() {
    const std::lock_guard lock(g_liveMutex);
    if (g_liveCount == 0) OP_Initial();
    int32_t port = -1;
    if (Result(OP_OpenStream(port)) == 0) ++g_liveCount;
    return port;
}

int32_t ReleaseInstance(int32_t port) {
    const std::lock_guard lock(g_liveMutex);
    if (Result(OP_CloseStream(port)) != 0) return -1;
    return --g_liveCount == 0 ? Result(OP_Free()) : 0;
}

int32_t Start(int32_t port, int32_t window) {
    return Result(OP_Play(port, window));
}

/// The library has no way to stop a port short of closing it.
int32_t Stop(int32_t) {
    return 0;
}

int32_t InsertBuffer(int32_t port, const uint8_t* pBuf, uint32_t length) {
    return Result(OP_InputData(port, {pBuf, pBuf ? length : 0}));
}

int32_t StartAudio(int32_t port) {
    return Result(OP_SoundPlay(port));
}

int32_t StopAudio(int32_t port) {
    return Result(OP_StopSound(port));
}

int32_t SetAudioVolume(int32_t port, uint32_t volume) {
    return Result(OP_SetVolume(port, VolumeFromPercent(volume)));
}

int32_t GetAudioVolume(int32_t port, uint32_t* pVolume) {
    uint32_t volume = 0;
    return Result(OP_GetVolume(port, volume)) == 0 ? Answer(pVolume, volume * 100 / FULL_VOLUME) : -1;
}

int32_t RefreshImage(int32_t port) {
    return Result(OP_RefreshSurface(port));
}

int32_t CaptureBmpFile(int32_t port, const char* path) {
    return Result(OP_CapPic(port, path));
}

int32_t GetFrameRate(int32_t port, uint32_t* pRate) {
    return Answer(pRate, OP_GetPlayFrameRate(port));
}

int32_t GetBitRate(int32_t port, uint32_t* pBitsPerSecond) {
    return Answer(pBitsPerSecond, OP_GetPlayFluxRate(port));
}

int32_t GetTotalFrames(int32_t port, uint32_t* pCount) {
    const int32_t count = OP_GetPlayedFrames(port);
    return Result(std::min(count, 0)) == 0 ? Answer(pCount, count) : -1;
}

int32_t SetDecCBStream(int32_t port, uint32_t selector) {
    return Result(OP_SetDecCBStream(port, selector));
}

int32_t SetDecCallBack(int32_t port, DECODE_CALLBACK callback, void* user) {
    const OP_DECODE_CALLBACK forward = [sink = CDecodeSink{port, callback, user}](const OP_DECODED& decoded) {
        const int32_t type = decoded.width ? DECODED_TYPE_VIDEO : DECODED_TYPE_AUDIO;
        sink.Deliver(decoded.data, {decoded.width, decoded.height, decoded.stampMs, type, decoded.rate});
    };
    return Result(OP_SetDecodeCallBack2(port, callback ? forward : nullptr));
}

int32_t GetDecoderError(int32_t) {
    return g_lastError;
}
