/*
 * Adapts the C functions for AMR speech to the two codec classes, whose objects travel through the
 * caller's opaque state pointer. Init creates and resets an object, each frame call casts the
 * pointer back, and Exit deletes the object. Arguments are checked before the codec runs.
 */
#include "plugins/decoders/gorsk/amr.h"

#include <algorithm>
#include <span>
#include <utility>

#include "plugins/decoders/gorsk/amr_codec.h"

namespace {

constexpr int32_t LAST_MODE = 8;

bool IsFormat(int32_t format) {
    return format >= AMR_FORMAT_STORAGE && format <= AMR_FORMAT_IF2;
}

uint32_t CheckPointers(const void* pState, const void* pInput, const void* pOutput) {
    return !pState ? AMR_ERR_NULL_STATE : !pInput ? AMR_ERR_NULL_INPUT : !pOutput ? AMR_ERR_NULL_OUTPUT : 0;
}

template <class Codec>
uint32_t Init(void** ppState, auto... arguments) {
    std::unique_ptr<Codec> codec(new (std::nothrow) Codec(arguments...));
    // When Reset fails, the unique_ptr frees the codec and the caller's pointer stays as it was.
    if (!ppState || !codec || !codec->Reset()) return AMR_ERR_INIT;
    *ppState = codec.release();
    return 0;
}

template <class Codec>
void Exit(void** ppState) {
    // The caller's pointer becomes null, so a second Exit deletes nothing.
    if (ppState) delete static_cast<Codec*>(std::exchange(*ppState, nullptr));
}

}  // namespace

uint32_t AMR_Encode_Init(void** ppState, int32_t dtx) {
    return Init<CAmrEncoder>(ppState, dtx != 0);
}

uint32_t AMR_Encode_Frame(void* pState, int16_t* pSpeech, uint8_t* pPacked, int32_t mode, int32_t format) {
    if (const uint32_t error = CheckPointers(pState, pSpeech, pPacked)) return error;
    if (mode < 0 || mode > LAST_MODE) return AMR_ERR_MODE;
    if (!IsFormat(format)) return AMR_ERR_FORMAT;

    AmrSpeech speech;
    std::copy_n(pSpeech, speech.size(), speech.begin());
    // Must come before the low bits are cleared: a frame full of 9s would otherwise turn into 8s
    // and pass for the homing frame.
    const bool isHoming = CAmrEncoder::IsHoming(speech);
    for (int16_t& sample : speech) sample &= ~7;
    std::ranges::copy(speech, pSpeech);
    return static_cast<CAmrEncoder*>(pState)->Encode(speech, mode, isHoming).Pack(AMR_FORMAT(format), mode, pPacked);
}

void AMR_Encode_Exit(void** ppState) {
    Exit<CAmrEncoder>(ppState);
}

uint32_t AMR_Decode_Init(void** ppState) {
    return Init<CAmrDecoder>(ppState);
}

uint32_t AMR_Decode_Frame(void* pState, const uint8_t* pPacked, int16_t* pSpeech, int32_t format) {
    if (const uint32_t error = CheckPointers(pState, pPacked, pSpeech)) return error;
    // This also turns away types 9 to 14, which Unpack must not be given.
    if (AMR_Get_Length(format, pPacked[0]) == AMR_ERR_FORMAT) return AMR_ERR_FORMAT;
    std::ranges::copy(static_cast<CAmrDecoder*>(pState)->Decode(AMR_FRAME::Unpack(AMR_FORMAT(format), pPacked)),
                      pSpeech);
    return 0;
}

void AMR_Decode_Exit(void** ppState) {
    Exit<CAmrDecoder>(ppState);
}

uint32_t AMR_Get_Length(int32_t format, uint8_t firstByte) {
    if (!IsFormat(format)) return AMR_ERR_FORMAT;
    const size_t size = AMR_FRAME::PackedSize(AMR_FORMAT(format), AMR_FRAME::TypeOf(AMR_FORMAT(format), firstByte));
    // Size 0 marks a type that does not exist, whereas NO_DATA has size 1 and validly answers 0.
    // Storage type 7 takes (8 + 244 + 7) / 8 = 32 bytes and answers 31.
    return size ? size - 1 : AMR_ERR_FORMAT;
}
