#pragma once

// The times of recordings: YYYYMMDDhhmmss in local time, and seconds since 1970.

#include <cstdint>
#include <string>
#include <string_view>

/// A field that is missing or no number counts as 0.
uint32_t str2time(std::string_view text);

std::string time2str(uint32_t ulSeconds);

/// The local time now.
std::string NowText();
