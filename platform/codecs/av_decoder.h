#pragma once

#include <functional>
#include <memory>

#include "platform/text/bytes.h"

struct AVCodecContext;
struct AVFrame;

/// One libavcodec decoder, for one thread at a time. It decodes on that thread and prints nothing.
class CAvDecoder {
public:
    /// `configure` fills in what the codec needs to know. False when libavcodec lacks or refuses it.
    bool Open(int codecId, const std::function<void(AVCodecContext&)>& configure);

    /// Damaged input only yields nothing, or a damaged frame.
    void Send(ByteView packet);
    /// The next decoded frame, which stays valid for as long as it is held; null when there is none.
    std::shared_ptr<AVFrame> Receive();

private:
    std::shared_ptr<AVCodecContext> m_context;
};
