// Sabrel's payloads, which the playback library splits into H.264 and G.711 sound.

#include "fuzz/plugin.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPlugin();
    fuzz::Bytes unit{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80, 0, 0, 0, 1, 0x18};
    unit.insert(unit.end(), 160, 0xFF);
    fuzz::WriteSeeds({fuzz::Payloads({unit, fuzz::Bytes(unit.begin(), unit.begin() + 16)})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InsertPayloads(data, size);
    return 0;
}
