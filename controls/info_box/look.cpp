/*
 * Holds the drawing and window behaviour that the boxes share. CBox sets caption, font and palette
 * and ties the window to its owner; a derived class then calls Centre with its final size. Icons
 * are drawn from shapes in a local coordinate system, and the push button paints its whole face
 * itself from its hover, focus, pressed and enabled states.
 */
#include "controls/info_box/look.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace {

constexpr qsizetype MAX_SHOWN_CHARACTERS = 256;
constexpr int NINE_POINTS = 12;  // In pixels, as the layout is.

// Leaves its font and pen set in the painter; DrawBoxIcon restores the caller's.
void DrawSign(QPainter& painter, const QRect& place, const QString& sign, const QColor& colour) {
    QFont font = painter.font();
    font.setPixelSize(21);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(place, Qt::AlignCenter, sign);
}

void DrawBubble(QPainter& painter, const QString& sign) {
    painter.setBrush(BOX_BLUE);
    painter.drawRoundedRect(QRect(2, 0, 36, 27), 9, 9);
    painter.drawPolygon(QPolygon({{11, 26}, {21, 26}, {10, 34}}));
    DrawSign(painter, {2, 0, 36, 27}, sign, Qt::white);
}

// Bands run from 0 at the top to at most 62, and a higher one is darker. Band 59 without hover or
// focus gives grey 255 - 19 = 236 and blue 255 - 11 = 244; hovering lifts the grey to 241.
QColor FaceColour(int band, bool hover, bool focus) {
    const int grey = 255 - band / (hover ? 4 : 3);
    return {grey, grey, 255 - band / (!focus ? 5 : hover ? 3 : 4)};
}

}  // namespace

void DrawBoxIcon(QPainter& painter, QPoint corner, int16_t type) {
    painter.save();
    painter.translate(corner);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    switch (type) {
    case BOX_ERROR:
        painter.setBrush(QColor(0xD63A32));
        painter.drawEllipse(QRect(1, 2, 32, 32));
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLines(QList{QLine(11, 12, 23, 24), QLine(23, 12, 11, 24)});
        break;
    case BOX_QUESTION: DrawBubble(painter, "?"); break;
    case BOX_INFORMATION: DrawBubble(painter, "i"); break;
    case BOX_WARNING:
        painter.setBrush(QColor(0xF7C52B));
        painter.setPen(QPen(QColor(0xD9A000), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolygon(QPolygon({{18, 1}, {35, 29}, {1, 29}}));
        DrawSign(painter, {0, 7, 36, 23}, "!", Qt::black);
        break;
    }
    painter.restore();
}

QString Shown(const QString& text) {
    return text.left(MAX_SHOWN_CHARACTERS);
}

CBox::CBox(QWidget* owner, const QString& caption, Qt::WindowFlags flags) : QDialog(nullptr, Qt::Dialog | flags) {
    setWindowTitle(Shown(caption));
    QFont arial("Arial");
    arial.setPixelSize(NINE_POINTS);
    setFont(arial);
    QPalette colours;
    colours.setColor(QPalette::Window, BOX_BACKGROUND);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    // windowHandle() is null until the native window exists, so it has to be created before the
    // owner can be set on it.
    create();
    if (owner) windowHandle()->setTransientParent(owner->windowHandle());
}

QSize CBox::ScreenSize() {
    return QGuiApplication::primaryScreen()->size();
}

// The screen's corner is added because the primary screen need not start at the origin. On one of
// 1920 by 1080 at (0, 0), a box of 444 by 96 goes to (738, 492).
void CBox::Centre(QSize size) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setFixedSize(size);
    move(screen.topLeft() + QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));
}

CXPButton::CXPButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover colours
    // depend on.
    setAttribute(Qt::WA_Hover);
}

void CXPButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    // One row at a time: with a height of 20, the last row is band 63 * 19 / 20 = 59.
    for (int y = 0; y < h; ++y) painter.fillRect(0, y, w, 1, FaceColour(63 * y / h, underMouse(), hasFocus()));

    const QRect caption = isDown() ? rect().translated(1, 1) : rect();
    // A white copy one pixel down and to the right, under the grey caption, makes it look
    // engraved.
    if (!isEnabled()) {
        painter.setPen(Qt::white);
        painter.drawText(caption.translated(1, 1), Qt::AlignCenter, text());
    }
    painter.setPen(isEnabled() ? Qt::black : Qt::gray);
    painter.drawText(caption, Qt::AlignCenter, text());

    painter.setPen(Qt::black);
    // With a one-pixel pen, drawRect covers one pixel more than the size given, so this frame
    // reaches the last column and row.
    painter.drawRect(1, 0, w - 2, h - 1);
    if (!hasFocus()) return;
    // The focus frame is dotted by painting every second pixel, three pixels in from the edge.
    for (int x = 3; x < w - 3; x += 2) painter.drawPoints(QPolygon({{x, 3}, {x, h - 3}}));
    for (int y = 3; y < h - 3; y += 2) painter.drawPoint(3, y);
    for (int y = 3; y < h; y += 2) painter.drawPoint(w - 3, y);
}
