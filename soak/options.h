#pragma once

// The soak's command line.

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr char SOAK_USAGE[] = "usage: soak_wendrel [--minutes N] [--kills N] [--seed N]\n";

struct SoakOptions {
    uint32_t minutes = 30;
    uint32_t kills = 100;
    uint32_t seed = 1;
};

/// A whole decimal number, and nothing after it.
bool ParseNumber(std::string_view text, uint32_t& number);

/// None if the arguments are not `--minutes N`, `--kills N` and `--seed N`, each at most once, in any order.
std::optional<SoakOptions> ParseSoakOptions(int argc, char** argv);
