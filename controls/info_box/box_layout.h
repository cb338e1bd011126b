#pragma once

#include <QRect>
#include <QString>

/// Where the parts of a message box go. It is measured in text bytes and lines, as pages expect, not by the font.
struct CBoxLayout {
    QString text;  ///< Trimmed, with over-long lines broken and those that do not fit left out.
    QSize size;
    QRect textArea;
    QRect ok;      ///< Null if hidden.
    QRect cancel;  ///< The same.
};

/// Ten pixels a line, whatever the font; lines that would make the box taller than `maxHeight` are left out.
CBoxLayout LayOutBox(const QString& text, int buttons, int maxHeight);
