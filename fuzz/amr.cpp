// Gorsk's AMR functions: frames of any format to decode, and any samples to encode at any mode.

#include "plugins/decoders/gorsk/amr.h"
#include "fuzz/fuzz.h"

// Drives the AMR encoder and decoder with arbitrary input. The first values choose a format and
// one of two paths: encode samples and decode the result, or decode packed frames directly. Both
// codec states are created once and carried from input to input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static void* decoder = [] {
        void* state = nullptr;
        AMR_Decode_Init(&state);
        return state;
    }();
    static void* encoder = [] {
        void* state = nullptr;
        AMR_Encode_Init(&state, 1);
        return state;
    }();

    FuzzedDataProvider input(data, size);
    const int32_t format = input.ConsumeIntegralInRange<int32_t>(-1, 3);
    if (input.ConsumeBool()) {
        while (input.remaining_bytes() > 0) {
            int16_t speech[AMR_FRAME_SAMPLES];
            input.ConsumeData(speech, sizeof speech);
            uint8_t packed[2 * AMR_MAX_FRAME_BYTES];
            // Reaches beyond both ends of the eight speech modes, 0 to 7.
            const int32_t mode = input.ConsumeIntegralInRange<int32_t>(-1, 9);
            const uint32_t length = AMR_Encode_Frame(encoder, speech, packed, mode, format);
            // Values from AMR_ERR_MODE upwards are errors, not lengths, and leave nothing to
            // decode.
            if (length < AMR_ERR_MODE) AMR_Decode_Frame(decoder, packed, speech, format);
        }
        return 0;
    }
    while (input.remaining_bytes() > 0) {
        uint8_t packed[1 + AMR_MAX_FRAME_BYTES] = {};
        packed[0] = input.ConsumeIntegral<uint8_t>();
        const uint32_t length = AMR_Get_Length(format, packed[0]);
        // The length excludes the header byte, which is already consumed, so the loop still
        // advances.
        if (length > AMR_MAX_FRAME_BYTES) continue;
        input.ConsumeData(packed + 1, length);
        int16_t speech[AMR_FRAME_SAMPLES];
        AMR_Decode_Frame(decoder, packed, speech, format);
    }
    return 0;
}
