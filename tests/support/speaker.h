#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/files.h"

/// Makes this process, and those that it starts, play their sound into a file, through SDL's disk driver.
class CSpeaker {
public:
    CSpeaker() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_file.c_str(), 1);
    }

    /// The `count` samples before the final silence; none while there are fewer.
    std::vector<int16_t> Heard(size_t count) const {
        const std::string bytes = FileContent(m_file);
        std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
        if (!samples.empty()) memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
        while (!samples.empty() && samples.back() == 0) samples.pop_back();
        if (samples.size() < count) return {};
        return {samples.end() - count, samples.end()};
    }

private:
    const CTempDir m_folder;
    const std::filesystem::path m_file = m_folder / "speaker.raw";
};
