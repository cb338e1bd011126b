#pragma once

#include "simulator/state.h"

namespace sim {

/// One picture's time of a camera's tone, in the form that the encoder gives its sound:
/// Gorsk's list of voice frames (A-law), Ketrel's ADPCM block, or Sabrel's NAL unit of type 24 (mu-law).
Bytes SoundBlock(int camera, Encoder encoder);

}  // namespace sim
