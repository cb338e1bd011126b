#pragma once

// Our H.264 decoder, in place of the chip vendor's library qo_h264dec_w.

#include <optional>

#include "platform/codecs/av_decoder.h"
#include "platform/surface/picture.h"

enum PICTURE_STRUCTURE { PICTURE_FRAME, PICTURE_FIRST_FIELD, PICTURE_SECOND_FIELD };

struct QO_H264_PICTURE {
    CPicture picture;
    PICTURE_STRUCTURE structure = PICTURE_FRAME;
};

/// Decodes Annex B access units of 8-bit 4:2:0 video without delay. For one thread at a time.
class CQo264Decoder {
public:
    /// With `splitFields` an interlaced picture comes out as its two fields, the upper one first.
    bool Qo264DecCreate(bool splitFields);

    /// Takes one frame's data and gives its first picture, if any. Call it without data for each further one.
    std::optional<QO_H264_PICTURE> Qo264DecFrame(ByteView data = {});

    void Qo264DecDestroy() { *this = {}; }

private:
    CAvDecoder m_decoder;
    bool m_splitFields = false;
    std::optional<QO_H264_PICTURE> m_secondField;
};
