#pragma once

// Tells a test which camera a picture, a sound or a frame came from.

#include <functional>

#include "simulator/state.h"

namespace sim {

/// The scene repeats after so many pictures; every second begins with a key frame.
inline constexpr int SCENE_PICTURES = 4 * FRAME_RATE;

/// Every picture carries this in a row of black and white cells along its bottom eighteenth.
struct Mark {
    int camera = 0;
    /// Counts up to SCENE_PICTURES and starts again; a key-frame request sets it back to a whole second.
    int picture = 0;
    /// The camera looks elsewhere than at first.
    bool steered = false;
    bool operator==(const Mark&) const = default;
};

/// Reads a picture scaled to any size from about 100x40. `brightness` gives 0 to 255; green serves.
/// Nothing if the pixels hold no mark.
std::optional<Mark> ReadMark(int width, int height, const std::function<int(int x, int y)>& brightness);

/// Decodes frames (frame header first) of any encoder type: the marks of the pictures that come out.
std::vector<Mark> DecodeMarks(const std::vector<Bytes>& frames);

/// A camera's tone is a sine of this frequency and amplitude, sampled at 8000 Hz.
int ToneHertz(int camera);
inline constexpr int TONE_AMPLITUDE = 8000;

struct Tone {
    /// The nearest frequency that ToneHertz can give; 0 for silence.
    int hertz = 0;
    double amplitude = 0;
};

/// Measures one channel's samples, passing over the stretches of silence among them.
Tone MeasureTone(std::span<const int16_t> samples, int sampleRate = 8000);

struct SyntheticFrame {
    int camera = 0;
    /// Counts from 0; in a recording, from the start of the span.
    uint32_t number = 0;
    Clock::time_point sentAt;
};

/// Reads what follows the frame header of a synthetic frame. Nothing if a byte of its filling is wrong.
std::optional<SyntheticFrame> ReadSynthetic(ByteView payload);

}  // namespace sim
