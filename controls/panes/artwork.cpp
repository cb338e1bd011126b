/*
 * Draws the small pictures of the panes from vector shapes around a centred origin. Pixmaps and
 * cursors begin as a transparent picture whose painter is moved to the middle, and a callback
 * fills in the shape; strip pictures go straight onto the caller's painter. Shapes use the pen and
 * brush set before them, so the order of calls within a picture matters.
 */
#include "controls/panes/artwork.h"

#include <QPainter>

namespace {

constexpr QColor GREEN(0x2E, 0x9E, 0x4F);
constexpr QColor RED(0xD9, 0x30, 0x25);
constexpr QColor AMBER(0xE8, 0x92, 0x0C);
constexpr QColor BLUE(0x2E, 0x59, 0xEF);
constexpr QColor GREY(0x6B, 0x72, 0x7C);
constexpr QColor INK(0x20, 0x24, 0x2A);

/// Draws on a clear picture whose centre is the origin.
template <class Draw>
QPixmap Picture(QSize size, Draw draw) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    draw(painter);
    return picture;
}

/// White with a dark outline, to be seen on any video.
template <class Draw>
QCursor Cursor(Draw draw) {
    // Without a given hot spot QCursor takes the middle of the pixmap, here (16, 16), which is the
    // origin that the shapes are drawn around.
    return QCursor(Picture({32, 32}, [&](QPainter& painter) {
        painter.setPen(QPen(INK, 1.5));
        painter.setBrush(Qt::white);
        draw(painter);
    }));
}

// Leaves its own pen on the painter, so whatever needs the outline pen has to be drawn first.
void DrawCross(QPainter& painter, const QColor& colour, qreal reach) {
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QLineF(-reach, -reach, reach, reach));
    painter.drawLine(QLineF(-reach, reach, reach, -reach));
}

// Sets no pen: the caller has to have switched it off, or each of the three parts would get an
// outline.
void DrawScreen(QPainter& painter, const QColor& colour) {
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(-7, -6, 14, 9), 1.5, 1.5);
    painter.drawRect(QRectF(-1, 3, 2, 2));
    painter.drawRect(QRectF(-4, 5, 8, 1));
}

}  // namespace

void DrawStripPicture(QPainter& painter, EStripPicture picture, const QRect& square) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The square gives the centre but no scale; the shapes reach at most 7 units from it along
    // either axis. QRectF keeps the half that QRect would round away: a square 18 wide from 0 has
    // its centre at 9, not 8.
    painter.translate(QRectF(square).center());
    painter.setPen(Qt::NoPen);
    // The lamps differ in shape too, for operators who cannot tell red from green.
    switch (picture) {
    case EStripPicture::GREEN_LAMP:
        painter.setBrush(GREEN);
        painter.drawPolygon(QPolygonF({{-4.5, -5.5}, {5.5, 0}, {-4.5, 5.5}}));
        break;
    case EStripPicture::RED_LAMP:
        painter.setBrush(RED);
        painter.drawEllipse(QPointF(), 5.5, 5.5);
        break;
    case EStripPicture::AMBER_LAMP:
        painter.setBrush(AMBER);
        painter.drawRoundedRect(QRectF(-5, -5, 10, 10), 1.5, 1.5);
        break;
    case EStripPicture::GREY_SCREEN: DrawScreen(painter, GREY); break;
    case EStripPicture::BLUE_SCREEN: DrawScreen(painter, BLUE); break;
    case EStripPicture::RED_SCREEN: DrawScreen(painter, RED); break;
    case EStripPicture::INFORMATION:
        painter.setBrush(BLUE);
        painter.drawEllipse(QPointF(), 7, 7);
        painter.fillRect(QRectF(-1, -4, 2, 2), Qt::white);
        painter.fillRect(QRectF(-1, -1, 2, 5), Qt::white);
        break;
    }
    painter.restore();
}

QCursor DragCursor() {
    return Cursor([](QPainter& painter) {
        painter.drawRect(QRectF(-11, -9, 17, 13));
        painter.drawRect(QRectF(-6, -4, 17, 13));
    });
}

QCursor DropOutCursor() {
    return Cursor([](QPainter& painter) {
        painter.drawRect(QRectF(-11, -8, 22, 16));
        DrawCross(painter, RED, 4);
    });
}

QCursor DirectionCursor(int direction) {
    return Cursor([=](QPainter& painter) {
        // Direction 1 points right, and each step turns 45 degrees clockwise because y grows
        // downwards: direction 3 turns 90 degrees and points down.
        painter.rotate(45 * (direction - 1));
        painter.drawPolygon(QPolygonF({{13, 0}, {2, -9}, {2, -4}, {-12, -4}, {-12, 4}, {2, 4}, {2, 9}}));
    });
}

QPixmap CloseButtonPicture() {
    return Picture({64, 24}, [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(BLUE);
        painter.drawRoundedRect(QRectF(-32, -12, 64, 24), 4, 4);
        DrawCross(painter, Qt::white, 4);
    });
}
