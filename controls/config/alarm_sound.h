#pragma once

#include <cstdint>
#include <span>

/// A two-tone chime of just under a second, at CSoundOutput's rate.
std::span<const int16_t> AlarmSound();
