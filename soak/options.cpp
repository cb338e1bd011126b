/*
 * Turns the command line into SoakOptions by writing each number through a pointer to the field
 * that its name selects.
 */
#include "soak/options.h"

#include <charconv>

bool ParseNumber(std::string_view text, uint32_t& number) {
    // "12x" stops before the end, and an empty, signed or too large number sets the error.
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end();
}

std::optional<SoakOptions> ParseSoakOptions(int argc, char** argv) {
    SoakOptions options;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        uint32_t* const number = name == "--minutes" ? &options.minutes
                                 : name == "--kills" ? &options.kills
                                 : name == "--seed"  ? &options.seed
                                                     : nullptr;
        // A trailing "--kills" is refused before its absent value is read.
        if (!number || i + 1 >= argc || !ParseNumber(argv[i + 1], *number)) return std::nullopt;
    }
    return options;
}
