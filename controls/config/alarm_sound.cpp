#include "controls/config/alarm_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double RATE = CSoundOutput::SAMPLE_RATE;
constexpr double NOTE_SECONDS = 0.24;
constexpr double FADE_SECONDS = 0.01;  // An abrupt edge would click.
constexpr double LOUDNESS = 18000;

std::vector<int16_t> Compose() {
    std::vector<int16_t> samples;
    for (const double hertz : {988, 740, 988, 740}) {
        for (int i = 0; i < NOTE_SECONDS * RATE; ++i) {
            const double time = i / RATE;
            const double envelope = std::min({time / FADE_SECONDS, (NOTE_SECONDS - time) / FADE_SECONDS, 1.0});
            const double wave = std::sin(2 * std::numbers::pi * hertz * time);
            samples.push_back(static_cast<int16_t>(LOUDNESS * envelope * std::exp(-3 * time) * wave));
        }
    }
    return samples;
}

}  // namespace

std::span<const int16_t> AlarmSound() {
    static const std::vector<int16_t> samples = Compose();
    return samples;
}

void CAlarmBell::Ring() {
    if (!std::exchange(m_triedToOpen, true)) m_speaker.Open();
    m_speaker.Play(AlarmSound());
}
