/*
 * Breaks the trimmed text into lines of at most 100 bytes and drops what exceeds the height, then
 * derives the box's measurements from the longest line and the number of lines. The text area
 * comes first, because the width follows from it and the buttons stand directly below it.
 */
#include "controls/info_box/box_layout.h"

#include <algorithm>

namespace {

constexpr int MAX_LINE_BYTES = 100;
constexpr int TEXT_TOP = 20;
constexpr int AROUND_TEXT = 80;
constexpr int LINE_HEIGHT = 10;
constexpr int TEXT_BELOW_LINES = 40;
constexpr QSize BUTTON(70, 20);

/// As in GBK. A surrogate pair is counted at its first half, so that no break comes between the two.
int Bytes(QChar character) {
    return character.isLowSurrogate() ? 0 : character.unicode() < 0x80 ? 1 : 2;
}

}  // namespace

CBoxLayout LayOutBox(const QString& text, int buttons, int maxHeight) {
    // A screen 1080 high leaves (1080 - 80 - 40) / 10 = 96 lines.
    const int maxLines = (maxHeight - AROUND_TEXT - TEXT_BELOW_LINES) / LINE_HEIGHT;
    CBoxLayout layout;
    int lines = 0, longest = 0, length = 0;
    for (const QChar character : text.trimmed()) {
        const bool endsLine = character == '\n';
        // Fifty two-byte characters fill a line; the fifty-first starts a new one. A line break
        // itself is exempt, so a full line that ends there gains no empty one.
        if (!endsLine && Bytes(character) > 0 && length + Bytes(character) > MAX_LINE_BYTES) {
            layout.text += '\n';
            longest = MAX_LINE_BYTES;
            length = 0;
        }
        if (length == 0 && lines >= maxLines) break;
        if (length == 0) ++lines;
        layout.text += character;
        length += Bytes(character);
        longest = std::clamp(length, longest, MAX_LINE_BYTES);
        if (endsLine) length = 0;
    }

    const QSize area(8 * longest + 8, LINE_HEIGHT * lines + TEXT_BELOW_LINES);
    // The minimum holds up to 19 bytes (8 * 19 + 91 = 243); 20 bytes already give 251.
    const int width = std::max(250, 8 * longest + 91);
    layout.size = {width, area.height() + AROUND_TEXT};
    layout.textArea = {QPoint((width - area.width()) / 2, TEXT_TOP), area};
    const int y = TEXT_TOP + area.height();
    if (buttons == 1) {
        layout.ok = {QPoint((width - BUTTON.width()) / 2, y), BUTTON};
    } else if (buttons != 0) {
        layout.ok = {QPoint(width / 2 - 80, y), BUTTON};
        layout.cancel = {QPoint(width / 2, y), BUTTON};
    }
    return layout;
}
