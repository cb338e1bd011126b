/*
 * Bundles the host's callback with its handle and user pointer, so that a thread can take a copy
 * and call it later; a sink must test true before anything is delivered through it.
 */
#pragma once

#include <span>

#include "platform/sound/sound.h"
#include "plugins/decoders/decoder_interface.h"

/// The host's decode callback with what it is called with, as a value.
struct CDecodeSink {
    int32_t handle = 0;
    DECODE_CALLBACK callback = nullptr;
    void* user = nullptr;

    explicit operator bool() const { return callback != nullptr; }

    void Deliver(std::span<const uint8_t> data, const FRAME_INFO& info) const {
        callback(handle, data.data(), static_cast<int32_t>(data.size()), &info, user, nullptr);
    }

    void DeliverSound(std::span<const int16_t> samples, uint32_t stamp) const {
        // The callback's size is in bytes: 160 samples go out as 320.
        Deliver({reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()},
                {0, 0, static_cast<int32_t>(stamp), DECODED_TYPE_AUDIO, CSoundOutput::SAMPLE_RATE});
    }
};
