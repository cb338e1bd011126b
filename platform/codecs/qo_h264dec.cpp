/*
 * Decodes H.264 through libavcodec and gives out one picture per call. A split frame yields its
 * upper field at once and parks the lower one in m_secondField for the next call.
 */
#include "platform/codecs/qo_h264dec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <utility>

namespace {

/// A stream's few header bytes must not be able to claim gigabytes.
constexpr int MAX_PIXELS = 4096 * 2304;

// Copies no pixels: doubled strides skip the other field's rows. With 480 rows and a stride of
// 720, the lower field starts at byte 720, and both have 240 rows 1440 apart.
CPicture FieldOf(CPicture picture, bool lower) {
    picture.view.height /= 2;
    for (size_t i = 0; i < picture.view.planes.size(); ++i) {
        if (lower) picture.view.planes[i] += picture.view.strides[i];
        picture.view.strides[i] *= 2;
    }
    return picture;
}

}  // namespace

bool CQo264Decoder::Qo264DecCreate(bool splitFields) {
    m_splitFields = splitFields;
    return m_decoder.Open(AV_CODEC_ID_H264, [](AVCodecContext& context) {
        context.flags |= AV_CODEC_FLAG_LOW_DELAY;
        context.max_pixels = MAX_PIXELS;
    });
}

std::optional<QO_H264_PICTURE> CQo264Decoder::Qo264DecFrame(ByteView data) {
    m_decoder.Send(data);
    // A parked field goes out before any newer picture, even when this call brought data.
    if (m_secondField) return std::exchange(m_secondField, {});
    while (const auto frame = m_decoder.Receive()) {
        if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) continue;
        const CPicture picture{{frame->width,
                                frame->height,
                                {frame->data[0], frame->data[1], frame->data[2]},
                                {frame->linesize[0], frame->linesize[1], frame->linesize[2]}},
                               frame};
        // Chroma has half the rows: 480 gives 240, or 120 a field, but 482 gives 241, which cannot
        // be halved, so that frame stays whole.
        const bool fieldsHaveWholeChroma = frame->height % 4 == 0;
        if (!m_splitFields || !frame->interlaced_frame || !fieldsHaveWholeChroma) return QO_H264_PICTURE{picture};
        m_secondField = {FieldOf(picture, true), PICTURE_SECOND_FIELD};
        return QO_H264_PICTURE{FieldOf(picture, false), PICTURE_FIRST_FIELD};
    }
    return {};
}
