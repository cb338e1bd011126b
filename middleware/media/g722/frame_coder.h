#pragma once

#include "middleware/media/g722/transform.h"

/// Fills `words` with one frame: the envelope, the number of the categorisation, the regions' vectors, then 1 bits.
/// Gives the bits that the frame needed, which are more than the words hold only when it had to be cut short.
int CodeFrame(const Spectrum& spectrum, std::span<uint16_t> words);
