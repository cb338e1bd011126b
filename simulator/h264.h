#pragma once

#include <functional>
#include <memory>

#include "simulator/scene.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace sim {

struct AvDeleter {
    void operator()(AVCodecContext* context) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
};

template <class T>
using AvPointer = std::unique_ptr<T, AvDeleter>;

/// Gives Annex B for each picture at once, at about 1.5 Mbit/s for 704x576. Throws if libavcodec fails.
class CH264Encoder {
public:
    CH264Encoder(int width, int height);

    /// A key frame carries the parameter sets. The first picture is always one.
    Bytes Encode(Picture& picture, bool key);

private:
    AvPointer<AVCodecContext> m_context;
    int64_t m_count = 0;
};

class CH264Decoder {
public:
    using Brightness = std::function<int(int x, int y)>;

    CH264Decoder();

    /// Shows each picture that comes out to `look`. Damaged input gives none.
    void Decode(ByteView annexB, const std::function<void(int width, int height, const Brightness&)>& look);

private:
    AvPointer<AVCodecContext> m_context;
};

}  // namespace sim
