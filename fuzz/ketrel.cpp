// Ketrel's payloads: H.264 for the player and the IMA ADPCM sound that Ketrel decodes itself.

#include "fuzz/plugin.h"

namespace {

// Builds payloads of a 16-byte header and video, followed, if there is sound, by a second 16-byte
// header and the ADPCM bytes. With no video, the sound header starts at offset 16. Inputs go to
// the one instance started in the initialiser.
fuzz::Bytes Payload(const fuzz::Bytes& video, const fuzz::Bytes& adpcm) {
    fuzz::Bytes payload;
    CByteWriter writer(payload);
    writer.Zeros(4).U32(uint32_t(video.size())).U32(40).U16(adpcm.empty() ? 0 : 1).Zeros(2).Bytes(video);
    if (!adpcm.empty()) writer.Zeros(4).U32(uint32_t(adpcm.size())).Zeros(2).U16(0x1234).U8(20).Zeros(3).Bytes(adpcm);
    return payload;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPlugin();
    const fuzz::Bytes h264{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    fuzz::WriteSeeds({fuzz::Payloads({Payload(h264, fuzz::Bytes(256, 0x9C)), Payload({}, fuzz::Bytes(64, 0x71))})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InsertPayloads(data, size);
    return 0;
}
