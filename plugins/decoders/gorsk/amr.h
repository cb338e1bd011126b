#pragma once

// AMR-NB speech coding (3GPP TS 26.073), which Gorsk exports beside the decoder interface.
// A state belongs to one thread at a time; states share nothing.

#include <cstdint>

/// Of one 20 ms frame.
constexpr int AMR_FRAME_SAMPLES = 160;
constexpr int AMR_MAX_FRAME_BYTES = 34;

enum AMR_FORMAT : int32_t {
    AMR_FORMAT_STORAGE,  ///< RFC 3267, section 5
    AMR_FORMAT_IF1,      ///< the same bits behind three header bytes
    AMR_FORMAT_IF2,      ///< 3GPP TS 26.101
};

constexpr uint32_t AMR_ERR_MODE = 0xB1222001;
constexpr uint32_t AMR_ERR_FORMAT = 0xB1222002;  ///< or a frame type of 9 to 14
constexpr uint32_t AMR_ERR_NULL_STATE = 0xB1222011;
constexpr uint32_t AMR_ERR_NULL_INPUT = 0xB1222012;
constexpr uint32_t AMR_ERR_NULL_OUTPUT = 0xB1222013;
constexpr uint32_t AMR_ERR_INIT = 0xB1222101;

#pragma GCC visibility push(default)
extern "C" {

/// `dtx` switches discontinuous transmission on.
uint32_t AMR_Encode_Init(void** ppState, int32_t dtx);
/// The count of bytes written, or an error. Modes 0 to 7 are 4.75 to 12.2 kbit/s, and 8 is the silence mode.
/// The three lowest bits of the caller's samples are cleared.
uint32_t AMR_Encode_Frame(void* pState, int16_t* pSpeech, uint8_t* pPacked, int32_t mode, int32_t format);
void AMR_Encode_Exit(void** ppState);

uint32_t AMR_Decode_Init(void** ppState);
/// Reads 1 + AMR_Get_Length bytes.
uint32_t AMR_Decode_Frame(void* pState, const uint8_t* pPacked, int16_t* pSpeech, int32_t format);
void AMR_Decode_Exit(void** ppState);

/// How many bytes follow a frame's first, or AMR_ERR_FORMAT.
uint32_t AMR_Get_Length(int32_t format, uint8_t firstByte);
}
#pragma GCC visibility pop
