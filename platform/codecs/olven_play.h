#pragma once

// Our stand-in for the playback library OlvenPlay, which decodes, draws and sounds by itself. A stream is known by
// its port. Its payload is our own choice: one Annex B H.264 access unit a call, which may end in a NAL unit of the
// unspecified type 24 that holds G.711 mu-law sound. Any thread may call; results are 0 or an OP_ERROR.

#include <functional>

#include "platform/text/bytes.h"

enum OP_ERROR : int32_t {
    OP_ERR_PORT = -1,   ///< no such port
    OP_ERR_ORDER = -2,  ///< not started, started twice, ended with ports open, or not playing
    OP_ERR_ARGUMENT = -3,
    OP_ERR_RESOURCE = -4,  ///< no decoder or no sound device
    OP_ERR_FULL = -5,      ///< the frame was dropped
    OP_ERR_SNAPSHOT = -6,  ///< no picture yet, or the file cannot be written
};

/// Bits of OP_SetDecCBStream's selector; both are set at first.
constexpr uint32_t OP_STREAM_VIDEO = 1, OP_STREAM_AUDIO = 2;

/// A planar YUV 4:2:0 picture, or with a width of 0 samples; valid during the callback.
struct OP_DECODED {
    ByteView data;
    int32_t width, height;
    int32_t stampMs;  ///< since the port was opened
    int32_t rate;     ///< pictures or samples a second
};
using OP_DECODE_CALLBACK = std::function<void(const OP_DECODED&)>;

int32_t OP_Initial();
int32_t OP_Free();
/// Leaves `port` alone on failure.
int32_t OP_OpenStream(int32_t& port);
int32_t OP_CloseStream(int32_t port);

int32_t OP_Play(int32_t port, int32_t window);
int32_t OP_InputData(int32_t port, ByteView payload);
int32_t OP_RefreshSurface(int32_t port);
int32_t OP_CapPic(int32_t port, const char* path);

int32_t OP_SoundPlay(int32_t port);
int32_t OP_StopSound(int32_t port);
/// 0 to 65535.
int32_t OP_SetVolume(int32_t port, uint32_t volume);
int32_t OP_GetVolume(int32_t port, uint32_t& volume);

/// The last second's pictures and bits; 0 for an unknown port.
uint32_t OP_GetPlayFrameRate(int32_t port);
uint32_t OP_GetPlayFluxRate(int32_t port);
/// The count, or an OP_ERROR.
int32_t OP_GetPlayedFrames(int32_t port);

int32_t OP_SetDecCBStream(int32_t port, uint32_t selector);
/// What goes to the callback, on the port's thread, is still drawn but no longer sounded.
int32_t OP_SetDecodeCallBack2(int32_t port, OP_DECODE_CALLBACK callback);
