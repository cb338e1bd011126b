#pragma once

#include <cstdint>
#include <span>

#include "platform/sound/sound.h"

/// A two-tone chime of just under a second, at CSoundOutput's rate.
std::span<const int16_t> AlarmSound();

/// Rings the chime. The sound card is opened at the first alarm and kept; where there is none, that is learnt
/// then, once, so that a control room's stream of alarms neither retries it nor fills the output with the sound
/// system's complaints.
class CAlarmBell {
public:
    void Ring();

private:
    /// Holds one chime, so that a burst of alarms does not ring on afterwards.
    CSoundOutput m_speaker{1};
    bool m_triedToOpen = false;
};
