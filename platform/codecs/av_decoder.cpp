#include "platform/codecs/av_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

bool CAvDecoder::Open(int codecId, const std::function<void(AVCodecContext&)>& configure) {
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    m_context.reset(avcodec_alloc_context3(codec), [](AVCodecContext* context) { avcodec_free_context(&context); });
    if (!m_context) return false;
    m_context->thread_count = 1;
    m_context->log_level_offset = AV_LOG_TRACE;  // lost packets are routine, and the global level is not ours to set
    configure(*m_context);
    if (!codec || avcodec_open2(m_context.get(), codec, nullptr) != 0) m_context.reset();
    return m_context != nullptr;
}

void CAvDecoder::Send(ByteView packet) {
    if (!m_context || packet.empty()) return;  // an empty packet would end the stream
    // Without a reference of its own the packet is copied, which also adds the padding that the decoders read.
    AVPacket borrowed{.pts = AV_NOPTS_VALUE,
                      .dts = AV_NOPTS_VALUE,
                      .data = const_cast<uint8_t*>(packet.data()),
                      .size = static_cast<int>(packet.size())};
    avcodec_send_packet(m_context.get(), &borrowed);
}

std::shared_ptr<AVFrame> CAvDecoder::Receive() {
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* unused) { av_frame_free(&unused); });
    return m_context && frame && avcodec_receive_frame(m_context.get(), frame.get()) == 0 ? frame : nullptr;
}
