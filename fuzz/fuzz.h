#pragma once

// What the fuzz targets share. Each target is one file that defines LLVMFuzzerTestOneInput and, where it has
// seeds, makes them in code: `./run fuzz` names a folder in WENDREL_FUZZ_SEEDS, and the target fills it at start.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void PutFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), std::streamsize(content.size()));
}

/// Writes the seeds, once, if ./run fuzz asked for them.
inline void WriteSeeds(const std::vector<Bytes>& seeds) {
    const char* folder = std::getenv("WENDREL_FUZZ_SEEDS");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); ++i) {
        PutFile(std::filesystem::path(folder) / ("seed" + std::to_string(i)),
                {reinterpret_cast<const char*>(seeds[i].data()), seeds[i].size()});
    }
}

inline Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

/// A folder of this process's own for targets that read files, emptied at exit.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("wendrel-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] { std::filesystem::remove_all(Scratch()); });
        return path;
    }();
    return folder;
}

/// Cuts the input into pieces at each `separator`, so that one input can fill several texts.
inline std::vector<std::string_view> Split(std::string_view text, char separator, size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const size_t at = text.find(separator);
        if (at == text.npos) break;
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.push_back(text);
    parts.resize(count);
    return parts;
}

}  // namespace fuzz

namespace fuzz {

/// A file of the source tree, as a seed.
inline Bytes SourceFile(const char* relative) {
    std::ifstream file(std::filesystem::path(WENDREL_SOURCE) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace fuzz
