#pragma once

// The Huffman codes of G.722.1. An entry is a 1 bit followed by the code word; 0 marks a value that has none.

#include "middleware/media/g722/categories.h"

constexpr int MIN_LEVEL_STEP = -12, MAX_LEVEL_STEP = 11;

/// For regions 1 to 13, by the step from the level of the region below, counted from MIN_LEVEL_STEP.
extern const uint32_t LEVEL_STEP_CODES[REGION_COUNT - 1][MAX_LEVEL_STEP - MIN_LEVEL_STEP + 1];

/// For each category, by a vector's bins taken as the digits of a number to the base maxBin + 1.
extern const std::span<const uint32_t> VECTOR_CODES[NOISE_CATEGORY];
