// Gorsk's payloads: H.264 and the voice codecs behind its 32-byte header.

#include "fuzz/plugin.h"

namespace {

// Puts a 32-byte header before the data and hands such payloads to one plug-in instance, started
// in the initialiser and shared by all inputs. Type 1 seeds carry H.264 bytes as they are; type 3
// seeds carry a list that Voice has built.
fuzz::Bytes Payload(uint8_t type, uint8_t codec, uint8_t packing, const fuzz::Bytes& data) {
    fuzz::Bytes payload;
    CByteWriter writer(payload);
    writer.Zeros(4).U32(uint32_t(data.size())).U32(1).U8(packing).U8(type).U8(25).U8(codec).U32(10).U32(0);
    writer.Zeros(8).Bytes(data);
    return payload;
}

/// A voice frame list: count, then each frame's length and bytes.
fuzz::Bytes Voice(std::initializer_list<fuzz::Bytes> frames) {
    fuzz::Bytes data;
    CByteWriter writer(data);
    // Two 32-byte frames give 4 + 2 * (4 + 32) = 76 bytes.
    writer.U32(uint32_t(frames.size()));
    for (const auto& frame : frames) writer.U32(uint32_t(frame.size())).Bytes(frame);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Must come first: until it has run, g_instance is -1 and InsertPayloads has no instance to
    // feed.
    fuzz::StartPlugin();
    const fuzz::Bytes amr{0x3C, 0x48, 0xF5, 0x1F, 0x96, 0x66, 0x79, 0xE1, 0xE0, 0x01, 0xE7,
                          0x8A, 0xF0, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const fuzz::Bytes h264{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    fuzz::WriteSeeds({
        fuzz::Payloads({Payload(1, 1, 0, h264), Payload(3, 8, 0, Voice({amr, amr}))}),
        fuzz::Payloads(
            {Payload(3, 1, 0, Voice({fuzz::Bytes(160, 0x55)})), Payload(3, 3, 0, Voice({fuzz::Bytes(80, 7)}))}),
        fuzz::Payloads({Payload(3, 6, 0, Voice({fuzz::Bytes(60, 0x33)})), Payload(3, 9, 2, Voice({amr}))}),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InsertPayloads(data, size);
    return 0;
}
