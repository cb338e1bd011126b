#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int MLT_SIZE = 320;
/// Only the lowest 7 kHz are coded, as regions of 500 Hz.
constexpr int REGION_COUNT = 14, REGION_SIZE = 20;

/// Coefficients are in units of 2^-MLT_FRACTION_BITS of a sample.
constexpr int MLT_FRACTION_BITS = 8;
using Spectrum = std::array<std::array<int32_t, REGION_SIZE>, REGION_COUNT>;

/// The orthonormal modulated lapped transform of two consecutive frames.
Spectrum Transform(std::span<const int16_t, MLT_SIZE> previous, std::span<const int16_t, MLT_SIZE> current);
