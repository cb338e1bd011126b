#include "simulator/h264.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace sim {
namespace {

AvPointer<AVCodecContext> NewContext(const AVCodec* codec) {
    if (!codec) throw std::runtime_error("libavcodec lacks H.264");
    AvPointer<AVCodecContext> context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    // Silences this context alone: the log level belongs to the whole process, and so to the client under test.
    context->log_level_offset = AV_LOG_TRACE;
    return context;
}

void Open(AVCodecContext& context) {
    // Opening an encoder fills tables that all of them share.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    if (avcodec_open2(&context, nullptr, nullptr) < 0) throw std::runtime_error("cannot open the H.264 codec");
}

}  // namespace

void AvDeleter::operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
}

void AvDeleter::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

void AvDeleter::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

CH264Encoder::CH264Encoder(int width, int height) : m_context(NewContext(avcodec_find_encoder_by_name("libx264"))) {
    AVCodecContext& context = *m_context;
    context.width = width;
    context.height = height;
    context.pix_fmt = AV_PIX_FMT_YUV420P;
    context.time_base = {1, FRAME_RATE};
    context.framerate = {FRAME_RATE, 1};
    context.bit_rate = std::max(int64_t{1'500'000} * width * height / (704 * 576), int64_t{200'000});
    context.rc_max_rate = context.bit_rate;
    context.rc_buffer_size = static_cast<int>(context.bit_rate / 3);
    av_opt_set(context.priv_data, "preset", "ultrafast", 0);
    av_opt_set(context.priv_data, "tune", "zerolatency", 0);
    av_opt_set(context.priv_data, "forced-idr", "1", 0);
    av_opt_set(context.priv_data, "x264-params", "keyint=infinite:deblock=0,0", 0);
    Open(context);
}

Bytes CH264Encoder::Encode(Picture& picture, bool key) {
    const AvPointer<AVFrame> frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->pts = m_count++;
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = picture.Plane(plane);
        frame->linesize[plane] = picture.Stride(plane);
    }
    const AvPointer<AVPacket> packet(av_packet_alloc());
    if (avcodec_send_frame(m_context.get(), frame.get()) < 0 ||
        avcodec_receive_packet(m_context.get(), packet.get()) < 0) {
        throw std::runtime_error("cannot encode a picture");
    }
    return {packet->data, packet->data + packet->size};
}

CH264Decoder::CH264Decoder() : m_context(NewContext(avcodec_find_decoder(AV_CODEC_ID_H264))) {
    Open(*m_context);
}

void CH264Decoder::Decode(ByteView annexB, const std::function<void(int, int, const Brightness&)>& look) {
    const AvPointer<AVPacket> packet(av_packet_alloc());
    if (annexB.empty() || av_new_packet(packet.get(), static_cast<int>(annexB.size())) < 0) return;
    std::ranges::copy(annexB, packet->data);
    avcodec_send_packet(m_context.get(), packet.get());
    const AvPointer<AVFrame> frame(av_frame_alloc());
    while (avcodec_receive_frame(m_context.get(), frame.get()) == 0) {
        look(frame->width, frame->height, [&](int x, int y) { return frame->data[0][y * frame->linesize[0] + x]; });
    }
}

}  // namespace sim
