#pragma once

#include "middleware/media/g722/transform.h"

/// Fills `words` with one frame: the envelope, the number of the categorisation, the regions' vectors, then 1 bits.
void CodeFrame(const Spectrum& spectrum, std::span<uint16_t> words);
