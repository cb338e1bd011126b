#pragma once

#include <QString>

/// As much of the page's text as could ever be seen; laying out a megabyte would stall the video.
inline QString DisplayText(const QString& text) {
    constexpr qsizetype MAX_LENGTH = 256;
    return text.left(MAX_LENGTH);
}
