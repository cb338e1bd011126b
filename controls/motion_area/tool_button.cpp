/*
 * Paints a small square tool button: a frame whose colours show its state, and on top of it a
 * symbol drawn from a few shapes. Clicking and checking are left to QAbstractButton; painting
 * reads the resulting state afresh each time.
 */
#include "controls/motion_area/tool_button.h"

#include <QPainter>

namespace {

constexpr int SIDE = 18;
// These colours carry no alpha; QColor's constructor from a QRgb ignores it and makes them opaque.
constexpr QRgb INK = 0x27405E;
constexpr QRgb GREEN = 0x3FAE5A;

void DrawSymbol(QPainter& painter, CToolButton::Symbol symbol) {
    using enum CToolButton::Symbol;
    // Half coordinates put a one-pixel line in the middle of a pixel, which keeps it sharp under
    // antialiasing.
    const QRectF square(4.5, 4.5, 9, 9);
    painter.setPen(QColor(INK));
    painter.setBrush(symbol == Fill ? QColor(GREEN) : Qt::white);
    switch (symbol) {
    case Pencil:
        painter.setBrush(QColor(0xF5B83D));
        painter.drawPolygon(QPolygonF({{3.5, 14.5}, {4.5, 10.5}, {11.5, 3.5}, {14.5, 6.5}, {7.5, 13.5}}));
        painter.drawLine(QLineF(4.5, 10.5, 7.5, 13.5));
        break;
    case Eraser:
        painter.drawPolygon(QPolygonF({{3, 11}, {6, 8}, {11, 13}, {9.5, 14.5}, {6.5, 14.5}}));
        painter.setBrush(QColor(0xF08FA0));
        painter.drawPolygon(QPolygonF({{6, 8}, {10.5, 3.5}, {15.5, 8.5}, {11, 13}}));
        break;
    case Rectangle:
        painter.setPen(QPen(QColor(INK), 1, Qt::DotLine));
        painter.drawRect(QRectF(3.5, 5.5, 11, 7));
        break;
    case Fill: painter.drawRect(square); break;
    case Clear:
        painter.drawRect(square);
        painter.setPen(QPen(QColor(0xD03A34), 1.5));
        painter.drawLines({QLineF(7, 7, 11, 11), QLineF(11, 7, 7, 11)});
        break;
    case Invert:
        painter.drawRect(square);
        painter.setBrush(QColor(GREEN));
        // The green triangle over the lower right half leaves the other half white.
        painter.drawPolygon(QPolygonF({square.topRight(), square.bottomRight(), square.bottomLeft()}));
        break;
    }
}

}  // namespace

CToolButton::CToolButton(Symbol symbol, QPoint place, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol) {
    setGeometry({place, QSize(SIDE, SIDE)});
    setAttribute(Qt::WA_Hover);
    // A click does not take the keyboard focus away from where it is; the button gets it through
    // Tab.
    setFocusPolicy(Qt::TabFocus);
}

void CToolButton::paintEvent(QPaintEvent*) {
    // A checked tool looks held down, and that look takes precedence over the hover and focus
    // colours in the fill.
    const bool pressed = isDown() || isChecked();
    const bool lit = underMouse() || hasFocus();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(pressed || lit ? 0x2D84DF : 0xA5B6CC));
    painter.setBrush(QColor(pressed ? 0x9CC4F0 : lit ? 0xDCEBFC : 0xF8FAFD));
    // From 0.5 to 17.5, so that the outline exactly fills pixels 0 to 17.
    painter.drawRoundedRect(QRectF(0.5, 0.5, SIDE - 1, SIDE - 1), 2, 2);
    DrawSymbol(painter, m_symbol);
}
