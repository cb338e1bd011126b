#pragma once

// Drives a decoder plug-in as the middleware does: one started instance, fed the payloads that an input holds.
// The plug-in's threads decode behind it, so what they do wrong is found too, if a little later.

#include <cstdlib>

#include "fuzz/fuzz.h"
#include "platform/text/bytes.h"
#include "plugins/decoders/decoder_interface.h"

namespace fuzz {

/// A number that is no pane: the stream is decoded but not drawn.
constexpr int32_t NO_WINDOW = 1;

inline int32_t g_instance = -1;

inline void StartPlugin() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_instance = GetInstance();
    SetDecCBStream(g_instance, STREAM_VIDEO_AND_AUDIO);
    SetDecCallBack(
        g_instance, [](int32_t, const uint8_t*, int32_t, const FRAME_INFO*, void*, void*) {}, nullptr);
    Start(g_instance, NO_WINDOW);
    StartAudio(g_instance);
}

/// The payloads, each behind two bytes that give its length.
inline void InsertPayloads(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        const auto payload = input.ConsumeBytes<uint8_t>(input.ConsumeIntegral<uint16_t>());
        InsertBuffer(g_instance, payload.data(), uint32_t(payload.size()));
    }
}

/// A seed of these payloads, in the form InsertPayloads reads.
inline Bytes Payloads(std::initializer_list<Bytes> payloads) {
    Bytes seed, lengths;
    for (const Bytes& payload : payloads) {
        seed.insert(seed.end(), payload.begin(), payload.end());
        // The provider takes integers from the end, the last byte as the highest.
        lengths.insert(lengths.begin(), {uint8_t(payload.size()), uint8_t(payload.size() >> 8)});
    }
    seed.insert(seed.end(), lengths.begin(), lengths.end());
    return seed;
}

}  // namespace fuzz
