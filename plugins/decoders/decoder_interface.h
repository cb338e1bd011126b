#pragma once

// What every decoder plug-in exports, by these plain names. The middleware drives one instance per stream:
//
//   GetInstance, [SetDecCBStream, SetDecCallBack], Start, InsertBuffer..., Stop, [Start again], ReleaseInstance
//
// Results are 0 or -1. Calls for one instance may come from several threads at once, and the decode callback may
// be running meanwhile. The host only takes the types, `decltype(&Start)`, and finds the functions with dlsym.

#include <cstdint>

/// Which media a plug-in hands to the callback; at first, both.
enum STREAM_SELECTOR : uint32_t { STREAM_VIDEO_ONLY = 1, STREAM_AUDIO_ONLY = 2, STREAM_VIDEO_AND_AUDIO = 3 };

/// A picture as planar YUV 4:2:0 without row padding: Y, then U, then V.
constexpr int32_t DECODED_TYPE_VIDEO = 3;
/// Signed 16-bit samples, one channel.
constexpr int32_t DECODED_TYPE_AUDIO = 101;

struct FRAME_INFO {
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStamp;      ///< milliseconds
    int32_t nType;       ///< DECODED_TYPE_VIDEO or DECODED_TYPE_AUDIO
    int32_t nFrameRate;  ///< pictures or samples a second
    int32_t nReserved;
};

/// Runs on a thread of the plug-in, or inside InsertBuffer, and must not call the plug-in.
/// The data and the description are valid only during the call.
using DECODE_CALLBACK = void (*)(int32_t lPort, const uint8_t* pBuf, int32_t lSize, const FRAME_INFO* pFrameInfo,
                                 void* lUser, void* lReserved2);

#pragma GCC visibility push(default)
extern "C" {

/// A handle, or a negative number.
int32_t GetInstance();
int32_t ReleaseInstance(int32_t handle);
/// `window` is a pane handle. With any other number the stream is decoded but not drawn.
int32_t Start(int32_t handle, int32_t window);
int32_t Stop(int32_t handle);
/// One frame in the plug-in's own form, without the middleware's frame header. The bytes are copied.
int32_t InsertBuffer(int32_t handle, const uint8_t* pBuf, uint32_t length);
int32_t StartAudio(int32_t handle);
int32_t StopAudio(int32_t handle);
/// In percent.
int32_t SetAudioVolume(int32_t handle, uint32_t volume);
int32_t GetAudioVolume(int32_t handle, uint32_t* pVolume);
int32_t RefreshImage(int32_t handle);
int32_t CaptureBmpFile(int32_t handle, const char* path);

// A plug-in may leave these out.
int32_t GetFrameRate(int32_t handle, uint32_t* pRate);
int32_t GetBitRate(int32_t handle, uint32_t* pBitsPerSecond);
int32_t GetTotalFrames(int32_t handle, uint32_t* pCount);
int32_t SetDecCBStream(int32_t handle, uint32_t selector);
int32_t SetDecCallBack(int32_t handle, DECODE_CALLBACK callback, void* user);
/// The last error, in the plug-in's own numbers; -1 for an unknown handle.
int32_t GetDecoderError(int32_t handle);
/// For a decoder that must be told the size before Start. None of ours does.
int32_t SetVideoSize(int32_t handle, uint32_t width, uint32_t height);
}
#pragma GCC visibility pop
