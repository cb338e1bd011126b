#pragma once

#include "middleware/runtime/log.h"
#include "platform/text/text.h"

/// The body codec's failures are the protocol stack's: its lines carry the stack's name where others carry
/// their file's.
#define LOG_CODEC_ERROR(...)                                                                                       \
    (CLogCall::IsWanted(LOG_LEVEL_ERROR) ? CLogCall("CRDAProtStack", __LINE__).Write(LOG_LEVEL_ERROR, __VA_ARGS__) \
                                         : void(errno = 0))

/// LOG_LIMITED under the stack's name, for a line that a stranger can cause.
#define LOG_CODEC_LIMITED(level, ...)                                                                         \
    (CLogCall::IsWanted(level) && []() -> CLogLimiter& {                                                      \
        static CLogLimiter limiter;                                                                           \
        return limiter;                                                                                       \
    }()                                                                                                       \
                                                  .Admit(level, "CRDAProtStack", __LINE__)                    \
                                              ? CLogCall("CRDAProtStack", __LINE__).Write(level, __VA_ARGS__) \
                                              : void(errno = 0))

/// A text field that a decoder filled, made unable to break or forge a log line.
inline std::string PeerText(std::span<const char> field) {
    std::string text = GbkToUtf8(FieldText(field));
    std::ranges::replace_if(
        text, [](unsigned char c) { return c < ' '; }, '?');
    return text;
}
