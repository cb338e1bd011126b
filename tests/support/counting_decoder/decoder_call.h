#pragma once

#include <span>
#include <string_view>

#include "plugins/decoders/decoder_interface.h"

/// One call into the counting plug-in. The fields that the function lacks are empty.
struct DECODER_CALL {
    std::string_view name;
    int32_t handle = 0;
    uint32_t value = 0;  ///< window, volume or selector
    std::span<const uint8_t> payload;
    const char* path = nullptr;
    uint32_t* pOut = nullptr;
    DECODE_CALLBACK callback = nullptr;
    void* user = nullptr;
};

/// The plug-in has no behaviour of its own: this gets every call and gives its result.
using DECODER_OBSERVER = int32_t (*)(void* pContext, const DECODER_CALL& call);

extern "C" [[gnu::visibility("default")]] void SetDecoderObserver(DECODER_OBSERVER observer, void* pContext);
