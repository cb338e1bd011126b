// RAVO.ini as the middleware reads it: the reader, the media layer's look-ups, and a save that reads back the same.

#include "fuzz/fuzz.h"
#include "middleware/media/media_config.h"
#include "middleware/runtime/ini_config.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeeds({fuzz::SourceFile("middleware/control/RAVO.ini")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = fuzz::Scratch() / "first.ini", second = fuzz::Scratch() / "second.ini";
    CINIConfig config;
    config.Parse(fuzz::AsText(data, size));
    for (const uint32_t format : {1u, 2u, 3u}) {
        if (const auto type = GetEncoderTypeByVideoEncodeFormat(&config, format)) GetDecoderPath(&config, *type);
    }
    GetRecordLimit(config);

    // Saving sorts and drops comments, and is the same the second time.
    if (config.Save(first) != 0) return 0;
    CINIConfig reread;
    if (reread.Load(first) != 0 || reread.Save(second) != 0) __builtin_trap();
    if (ReadWholeFile(first) != ReadWholeFile(second)) __builtin_trap();
    return 0;
}
