#pragma once

#include "middleware/media/g722/transform.h"

/// How finely a region is quantised. Category c has a step of 2^((c - 3) / 2) times the region's amplitude.
struct CATEGORY {
    int maxBin;
    int dimension;  ///< coefficients that share one code word
    int deadZonePercent;
    int expectedBits;
};

constexpr CATEGORY CATEGORIES[] = {{13, 2, 30, 52}, {9, 2, 33, 47}, {6, 2, 36, 43}, {4, 4, 39, 37},
                                   {3, 4, 42, 29},  {2, 5, 45, 22}, {1, 5, 50, 16}, {}};
/// A region of this category gets no bits; the decoder fills it with noise.
constexpr int NOISE_CATEGORY = 7;
constexpr int CATEGORISATION_COUNT = 16;

/// One number for each region.
using PerRegion = std::array<int, REGION_COUNT>;

/// The choices that a frame has, from most bits to fewest. The decoder derives the same from the envelope, whose
/// level i stands for an amplitude of 2^((i + 2) / 2), and from the bits that are left for the coefficients.
std::array<PerRegion, CATEGORISATION_COUNT> Categorise(const PerRegion& levels, int availableBits);
