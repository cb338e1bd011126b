#pragma once

#include "middleware/runtime/log.h"
#include "platform/text/text.h"

/// A text field that a decoder filled, made unable to break or forge a log line.
inline std::string PeerText(std::span<const char> field) {
    std::string text = GbkToUtf8(FieldText(field));
    std::ranges::replace_if(
        text, [](unsigned char c) { return c < ' '; }, '?');
    return text;
}
