/*
 * Checks the caller's parameters, keeps the encoder's state in the caller's memory and turns PCM
 * into frames of 16-bit words. The order is G722_EncoderQuery for the state's size,
 * G722_EncoderInit on a buffer of at least that size, then G722_Encode with the handle. Successive
 * calls to G722_Encode form one stream, because the last frame stays in the state.
 */
#include "middleware/media/g722/g722_encoder.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "middleware/media/g722/frame_coder.h"

namespace {

constexpr uint32_t FRAMES_PER_SECOND = 50;

struct CState {
    uint16_t wordsPerFrame;
    std::array<int16_t, MLT_SIZE> previous;
};
static_assert(sizeof(CState) <= G722_STATE_SIZE);

uint32_t CpuCapabilities() {
    uint32_t capabilities = 0;
#if defined(__x86_64__)
    unsigned unused, edx;
    // EDX bit 23 goes to bit 0, bits 25 and 26 go to bits 1 and 2. They stay 0 where the processor
    // lacks the leaf.
    if (__get_cpuid(1, &unused, &unused, &unused, &edx)) capabilities = (edx >> 23 & 1) | (edx >> 25 & 3) << 1;
    if (__get_cpuid(0x80000001, &unused, &unused, &unused, &edx)) capabilities |= edx >> 31 << 3;
#endif
    return capabilities;
}

}  // namespace

void G722_EncoderQuery(G722_ENCODER_PARAM* pParam) {
    static const uint32_t capabilities = CpuCapabilities();
    if (!pParam) return;
    pParam->ulCpuCaps = capabilities;
    pParam->ulStateSize = G722_STATE_SIZE;
}

void* G722_EncoderInit(const G722_ENCODER_PARAM* pParam) {
    if (!pParam) return nullptr;
    if (pParam->ulStateSize < G722_STATE_SIZE || !pParam->pState) {
        printf("buffer alloced is samll!\n");
        return nullptr;
    }
    if (pParam->ulBitRate != 16000 && pParam->ulBitRate != 24000 && pParam->ulBitRate != 32000) {
        printf("Error: bitrate must be 16000 or 24000 or 32000");
        return nullptr;
    }
    memset(pParam->pState, 0, pParam->ulStateSize);
    // Words a frame: 16000 / 50 / 16 = 20, and 30 or 40 at the higher rates.
    return new (pParam->pState) CState{static_cast<uint16_t>(pParam->ulBitRate / FRAMES_PER_SECOND / 16), {}};
}

int32_t G722_Encode(void* handle, const int16_t* pPcm, int32_t length, uint16_t* pOut, uint32_t* pOutLength) {
    *pOutLength = 0;
    if (!handle) return 0;
    if (length % G722_FRAME_BYTES != 0) {
        printf("input pcm data size (%d) is not allign by audio frame (640 bytes)! \n", length);
        return 0;
    }
    CState& state = *static_cast<CState*>(handle);
    for (int32_t frame = 0; frame < length / G722_FRAME_BYTES; ++frame) {
        const std::span<const int16_t, MLT_SIZE> current(pPcm + frame * MLT_SIZE, MLT_SIZE);
        CodeFrame(Transform(state.previous, current), {pOut + frame * state.wordsPerFrame, state.wordsPerFrame});
        // The next transform spans this frame and the one after it, in this call or a later one.
        // Copied before CodeFrame, the frame would be overlapped with itself.
        std::ranges::copy(current, state.previous.begin());
        *pOutLength += state.wordsPerFrame * sizeof(uint16_t);
    }
    return 1;
}
