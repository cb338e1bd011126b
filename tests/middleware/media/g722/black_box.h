#pragma once

// libavcodec's decoder "siren" reads G.722.1 frames. It synthesises with another phase than the Recommendation,
// so its output is compared as coefficients, not as waveforms.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <vector>

#include "middleware/media/g722/transform.h"

/// What the decoder makes of a coefficient of 1.
constexpr double DECODER_GAIN = 18318 / 32768.0;

/// The samples, on a 16-bit scale, of frames whose words have their high byte first. Empty if one is refused.
inline std::vector<double> DecodeFrames(std::vector<std::vector<uint8_t>> frames) {
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_SIREN));
    AVFrame* decoded = av_frame_alloc();
    avcodec_open2(context, context->codec, nullptr);
    std::vector<double> samples;
    for (auto& frame : frames) {
        const AVPacket packet{.data = frame.data(), .size = static_cast<int>(frame.size())};
        if (avcodec_send_packet(context, &packet) != 0 || avcodec_receive_frame(context, decoded) != 0) {
            samples.clear();
            break;
        }
        for (const float sample : std::span(reinterpret_cast<float*>(decoded->data[0]), decoded->nb_samples)) {
            samples.push_back(sample * 32768.0);
        }
    }
    av_frame_free(&decoded);
    avcodec_free_context(&context);
    return samples;
}

/// Coefficient `m` of the 640 samples from `first` on: of the encoder's input, or of the decoder's output.
inline double Coefficient(const double* first, int m, bool ofOutput) {
    double sum = 0;
    for (int n = 0; n < 2 * MLT_SIZE; ++n) {
        const double phase = ofOutput ? n + 160.5 : n - 159.5;
        sum += std::sin(M_PI / 640 * (n + 0.5)) * std::cos(M_PI / 320 * phase * (m + 0.5)) * first[n];
    }
    return std::sqrt(2.0 / MLT_SIZE) * (ofOutput && m % 2 ? -sum : sum);
}
