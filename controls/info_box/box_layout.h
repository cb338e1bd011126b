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

/// `lineHeight` makes room for a text of many lines; the box never grows beyond `maxHeight`.
CBoxLayout LayOutBox(const QString& text, int buttons, int lineHeight, int maxHeight);
