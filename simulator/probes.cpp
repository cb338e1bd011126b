/*
 * Recovers the identity that was put into pictures, sound and synthetic frames. Pictures are
 * decoded and sampled at a few points of their bottom strip, sound is matched against the fixed
 * set of camera tones, and a synthetic frame holds plain numbers followed by a filling that can be
 * checked. What cannot be recognised gives an empty result.
 */
#include "simulator/probes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "simulator/frames.h"
#include "simulator/h264.h"

namespace sim {
namespace {

constexpr int TONE_COUNT = 40;

/// The amplitude of one frequency in the samples.
double Strength(std::span<const int16_t> samples, int hertz, int sampleRate) {
    const std::complex<double> turn = std::polar(1.0, 2 * std::numbers::pi * hertz / sampleRate);
    std::complex<double> sum;
    // By Horner's rule each sample is turned once for every sample after it, which builds one term
    // of a Fourier sum. The factor 2 / size below then makes a sine of amplitude 8000 measure
    // about 8000.
    for (const double sample : samples) sum = sum * turn + sample;
    return 2 * std::abs(sum) / samples.size();
}

}  // namespace

std::optional<Mark> ReadMark(int width, int height, const std::function<int(int, int)>& brightness) {
    if (width < MARK_CELLS || height < MARK_HEIGHT_DIVISOR) return {};
    const auto cell = [&](int index) {
        return brightness((2 * index + 1) * width / (2 * MARK_CELLS), height - 1 - height / (2 * MARK_HEIGHT_DIVISOR));
    };
    constexpr int LEAST_CONTRAST = 40;
    // The first two cells are the references for white and black, so the threshold follows the
    // picture's own levels: with 200 and 40, a cell counts as set from 121 up.
    const int white = cell(0), black = cell(1);
    if (white - black < LEAST_CONTRAST) return {};
    uint32_t cells = 0;
    for (int index = 0; index < MARK_CELLS; ++index) cells |= uint32_t{2 * cell(index) > white + black} << index;
    return MarkFromCells(cells);
}

std::vector<Mark> DecodeMarks(const std::vector<Bytes>& frames) {
    CH264Decoder decoder;
    std::vector<Mark> marks;
    for (const Bytes& frame : frames) {
        decoder.Decode(H264Of(frame), [&](int width, int height, const auto& brightness) {
            if (const auto mark = ReadMark(width, height, brightness)) marks.push_back(*mark);
        });
    }
    return marks;
}

int ToneHertz(int camera) {
    // Gives 350 to 2300 Hz. Cameras 40 apart share a tone: 1 and 41 both get 400 Hz.
    return 350 + 50 * (camera % TONE_COUNT);
}

Tone MeasureTone(std::span<const int16_t> samples, int sampleRate) {
    // Each 20 ms votes alone, so that gaps and jumps in phase do no harm. The tones are orthogonal over that time.
    const size_t window = sampleRate / 50;
    constexpr double SILENCE = 8;
    std::map<int, std::vector<double>> votes;
    for (; samples.size() >= window; samples = samples.subspan(window)) {
        const auto part = samples.first(window);
        if (std::ranges::count(part, 0) > std::ssize(part) / 2) continue;
        Tone best{0, SILENCE};
        for (int camera = 0; camera < TONE_COUNT; ++camera) {
            const double amplitude = Strength(part, ToneHertz(camera), sampleRate);
            if (amplitude > best.amplitude) best = {ToneHertz(camera), amplitude};
        }
        if (best.hertz) votes[best.hertz].push_back(best.amplitude);
    }
    if (votes.empty()) return {};
    // The map is ordered, so on equal votes the lowest frequency wins. The median below keeps a
    // few odd windows from shifting the amplitude.
    auto& [hertz, amplitudes] =
        *std::ranges::max_element(votes, {}, [](const auto& vote) { return vote.second.size(); });
    std::ranges::sort(amplitudes);
    return {hertz, amplitudes[amplitudes.size() / 2]};
}

std::optional<SyntheticFrame> ReadSynthetic(ByteView payload) try {
    CReader fields(payload);
    const SyntheticFrame frame{static_cast<int>(fields.Le32()), fields.Le32(),
                               Clock::time_point(Clock::duration(fields.Le64()))};
    // The filling counts up from the low byte of the number and wraps at 256: number 254 is
    // followed by 254, 255, 0.
    auto expected = static_cast<uint8_t>(frame.number);
    for (const uint8_t byte : fields.Raw(fields.Left())) {
        if (byte != expected++) return {};
    }
    return frame;
} catch (const Malformed&) {
    return {};
}

}  // namespace sim
