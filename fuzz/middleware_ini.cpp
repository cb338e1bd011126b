// RAVO.ini as the middleware reads it: the reader, the media layer's look-ups, and a save that reads back alike.

#include <sstream>

#include "fuzz/fuzz.h"
#include "middleware/media/media_config.h"
#include "middleware/runtime/ini_config.h"
#include "platform/files/files.h"

namespace {

/// The file's lines but the blank ones.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadWholeFile(path).value_or(""));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeeds({fuzz::SourceFile("middleware/control/RAVO.ini")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = fuzz::Scratch() / "first.ini", second = fuzz::Scratch() / "second.ini";
    CINIConfig config;
    config.Parse(fuzz::AsText(data, size));
    for (const uint32_t format : {1u, 2u, 3u}) {
        if (const auto type = ReadEncoderType(config, format).ulEncoderType) GetDecoderPath(&config, *type);
    }
    GetRecordLimit(config);

    // Saving sorts and drops comments, and keeps every entry: saved again, it gives the same lines. An empty section
    // without a name, as "[]" makes, shows only as a blank line, which the second reading has no reason to keep.
    if (config.Save(first) != 0) return 0;
    CINIConfig reread;
    if (reread.Load(first) != 0 || reread.Save(second) != 0) __builtin_trap();
    if (Lines(first) != Lines(second)) __builtin_trap();
    return 0;
}
