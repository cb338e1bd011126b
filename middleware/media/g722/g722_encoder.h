#pragma once

// An ITU-T G.722.1 encoder for talk-back: 16 kHz mono in frames of 20 ms, at 16, 24 or 32 kbit/s.
// It allocates nothing, and a state belongs to one thread at a time. Complaints go to standard output.

#include <cstdint>

constexpr uint32_t G722_STATE_SIZE = 928;
/// Of one frame of input.
constexpr int32_t G722_FRAME_BYTES = 640;

struct G722_ENCODER_PARAM {
    uint32_t ulBitRate = 0;
    uint32_t ulCpuCaps = 0;  ///< bits 0 to 3: MMX, SSE, SSE2, 3DNow!
    uint32_t ulStateSize = 0;
    void* pState = nullptr;  ///< the caller's, aligned for 16-bit words
    uint32_t ulReserved = 0;
};

/// Fills in the processor's capabilities and the size of the state.
void G722_EncoderQuery(G722_ENCODER_PARAM* pParam);

/// Starts a state with a history of silence. The handle is the state's address; null for a bad size or rate.
void* G722_EncoderInit(const G722_ENCODER_PARAM* pParam);

/// Codes `length` bytes, which must be whole frames, into (bit rate / 400) bytes a frame: 16-bit words, filled from
/// their highest bit. 1 on success, 0 on failure.
int32_t G722_Encode(void* handle, const int16_t* pPcm, int32_t length, uint16_t* pOut, uint32_t* pOutLength);
