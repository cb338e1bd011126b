#pragma once

#include "platform/surface/picture.h"

/// A YuvConverter with Gorsk's own fixed-point form of ITU-R BT.601, which its pictures and snapshots are made with.
void ConvertGorskColours(const CYuvView& picture, uint8_t* pixels, int stride);
