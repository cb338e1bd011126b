#pragma once

#include "platform/text/bytes.h"

/// Decodes one IMA ADPCM block, the high nibble of each byte first. A step index above 88 is taken as 88.
std::vector<int16_t> DecodeImaAdpcm(ByteView codes, int16_t firstPredictor, uint8_t stepIndex);
