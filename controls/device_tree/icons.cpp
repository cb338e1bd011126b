/*
 * Draws the device tree's pictures, check boxes and expanders with plain QPainter calls.
 * PaintNodeImage splits an image number into an even kind and an odd second form, which means open
 * for the folder kinds and offline for the devices. Node pictures and ticks go through
 * CIconPainter, which moves the origin to the picture's corner, so that shapes are given in grid
 * units. Frames and expanders are drawn straight on the caller's painter, in its own coordinates.
 */
#include "controls/device_tree/icons.h"

#include <QPainter>

#include "controls/device_tree/model/node_image.h"

namespace {

constexpr QColor ONLINE_COLOUR(22, 138, 66);
constexpr QColor OFFLINE_COLOUR(140, 148, 158);
constexpr QColor CROSS_COLOUR(208, 36, 36);
constexpr QColor GROUP_COLOUR(214, 140, 22);
constexpr QColor UNIT_COLOUR(58, 106, 168);
constexpr QColor FRAME_COLOUR(112, 126, 146);

/// Draws on a 16 by 16 grid, in one colour and white.
class CIconPainter {
public:
    // The save is paired with the restore in the destructor. The shifted origin, the antialiasing
    // and the pens and brushes set for the shapes all last only as long as this object, so frames
    // drawn after it come out unshifted.
    CIconPainter(QPainter& painter, QPoint topLeft, QColor colour) : m_painter(painter), m_colour(colour) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(topLeft);
    }
    ~CIconPainter() { m_painter.restore(); }

    void SetColour(QColor colour) { m_colour = colour; }
    void Box(QRectF box, qreal radius = 0) { Filled().drawRoundedRect(box, radius, radius); }
    void Disc(QPointF centre, qreal radius) { Filled().drawEllipse(centre, radius, radius); }
    void Shape(const QPolygonF& corners) { Filled().drawPolygon(corners); }
    void Line(const QPolygonF& points, qreal width = 1.6) { Stroked(width).drawPolyline(points); }

    /// Angles in degrees, anticlockwise from three o'clock.
    void Arc(QPointF centre, qreal radius, int start = 0, int span = 360, qreal width = 1.5) {
        // drawArc takes the box around the full circle and counts in sixteenths of a degree, hence
        // the factor: a full turn of 360 becomes 5760.
        const QPointF corner(radius, radius);
        Stroked(width).drawArc(QRectF(centre - corner, centre + corner), start * 16, span * 16);
    }

    /// A minus, or a plus, two pixels thick.
    void Sign(QPointF centre, bool minus) {
        // For a centre of (8, 10) the bar covers x 5 to 11 and y 9 to 11, and the upright of a
        // plus covers x 7 to 9 and y 7 to 13.
        Box({centre - QPointF(3, 1), QSizeF(6, 2)});
        if (!minus) Box({centre - QPointF(1, 3), QSizeF(2, 6)});
    }

private:
    // Filled and Stroked set the pen anew for each shape, so a new colour affects later shapes
    // only. Filled takes the pen away, as an outline would make the shape larger than its
    // coordinates.
    QPainter& Filled() {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(m_colour);
        return m_painter;
    }
    QPainter& Stroked(qreal width) {
        m_painter.setPen(QPen(m_colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        return m_painter;
    }

    QPainter& m_painter;
    QColor m_colour;
};

void PaintHouse(CIconPainter& icon) {
    icon.Shape({{8, 0.5}, {16, 7}, {14, 7}, {14, 15}, {2, 15}, {2, 7}, {0, 7}});
}

void PaintFolder(QPainter& painter, QPoint topLeft, int kind, bool expanded) {
    CIconPainter icon(painter, topLeft, kind == IMAGE_GROUP ? GROUP_COLOUR : UNIT_COLOUR);
    if (kind == IMAGE_UNIT) {
        icon.Box({1, 3, 14, 12}, 2);
        icon.Box({3, 1, 10, 1});
    } else {
        PaintHouse(icon);
    }
    icon.SetColour(Qt::white);
    // A unit or group shows its state by the sign, a minus when open. A platform has no sign, so
    // its picture is the same in both forms; the white lines below go on its house instead.
    if (kind != IMAGE_PLATFORM) return icon.Sign({8, kind == IMAGE_UNIT ? 9.0 : 10.0}, expanded);
    icon.Arc({8, 9.5}, 4, 0, 360, 1);
    icon.Line({{4, 9.5}, {12, 9.5}}, 1);
    icon.Line({{8, 5.5}, {6.4, 8}, {6.4, 11}, {8, 13.5}, {9.6, 11}, {9.6, 8}, {8, 5.5}}, 0.8);
}

// Parts after SetColour(Qt::white) are cut out of the coloured shape, so they must be drawn after
// it. A kind without a case draws nothing.
void PaintDevice(CIconPainter& icon, int kind) {
    switch (kind) {
    case IMAGE_CAMERA:
        icon.Box({0, 3, 11, 10}, 2);
        icon.Shape({{10.5, 8}, {16, 3.5}, {16, 12.5}});
        icon.SetColour(Qt::white);
        icon.Disc({3.5, 6.5}, 1.3);
        break;
    case IMAGE_FILM:
        icon.Box({2, 1, 12, 14}, 1);
        icon.SetColour(Qt::white);
        for (const qreal y : {2, 5, 9, 12}) {
            for (const qreal x : {3, 12}) icon.Box({x, y, 1, 2});
        }
        for (const qreal y : {3, 9}) icon.Box({5, y, 6, 4});
        break;
    case IMAGE_DOCUMENT:
        icon.Shape({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
        icon.SetColour(Qt::white);
        for (const qreal y : {5, 8, 11}) icon.Box({5, y, 6, 1});
        break;
    case IMAGE_PLUG:
        icon.Shape({{3, 5}, {13, 5}, {13, 9}, {9, 12}, {9, 16}, {7, 16}, {7, 12}, {3, 9}});
        for (const qreal x : {5, 9}) icon.Box({x, 0, 2, 5});
        break;
    case IMAGE_RINGS:
        for (const qreal x : {5.5, 10.5}) icon.Arc({x, 8}, 4.3);
        break;
    case IMAGE_HOUSE: icon.Line({{8, 1.5}, {14, 7}, {14, 14}, {2, 14}, {2, 7}, {8, 1.5}}); break;
    case IMAGE_ARROW_DOWN: icon.Shape({{6, 1}, {10, 1}, {10, 8}, {14, 8}, {8, 15}, {2, 8}, {6, 8}}); break;
    case IMAGE_ARROW_UP: icon.Shape({{6, 15}, {10, 15}, {10, 8}, {14, 8}, {8, 1}, {2, 8}, {6, 8}}); break;
    case IMAGE_MICROPHONE:
        icon.Box({5.5, 0.5, 5, 9}, 2.5);
        // From nine o'clock through six to three: the lower half of a circle, open at the top
        // around the capsule.
        icon.Arc({8, 7}, 4.8, 180, 180);
        icon.Box({7, 12, 2, 4});
        break;
    case IMAGE_LOUDSPEAKER:
        icon.Shape({{1, 5}, {4, 5}, {9, 1}, {9, 15}, {4, 11}, {1, 11}});
        // Starting at -45 and spanning 90, the arcs end at 45 and so open evenly to the right.
        for (const qreal radius : {3, 6}) icon.Arc({8.5, 8}, radius, -45, 90);
        break;
    case IMAGE_WAVES:
        icon.Disc({8, 13}, 1.7);
        // 48 plus 84 is 132, so the arcs lie evenly about 90 degrees, straight up.
        for (const qreal radius : {4.5, 7.5, 10.5}) icon.Arc({8, 13}, radius, 48, 84);
        break;
    case IMAGE_BEACON:
        icon.Disc({8, 8}, 4);
        icon.Box({4, 8, 8, 4});
        icon.Box({2, 13, 12, 2});
        // The middle ray runs from (8, 2.4) to (8, 0.8). For side 1 it runs from (13, 3.4) to
        // (14.5, 1.8): the square lowers both outer rays by 1, whatever their sign.
        for (const qreal side : {-1, 0, 1})
            icon.Line({{8 + side * 5, 2.4 + side * side}, {8 + side * 6.5, 0.8 + side * side}}, 1.2);
        break;
    }
}

void PaintFrame(QPainter& painter, QRect box) {
    painter.fillRect(box, FRAME_COLOUR);
    painter.fillRect(box.adjusted(1, 1, -1, -1), Qt::white);
}

}  // namespace

void PaintNodeImage(QPainter& painter, QPoint topLeft, int image) {
    if (image == IMAGE_NONE) return;
    const bool secondForm = image % 2 != 0;
    // The bool counts as 1, so image 7 gives kind 6 in its second form, and image 6 gives kind 6
    // in its first. This needs the first form of every kind to be an even number.
    const int kind = image - secondForm;
    if (kind == IMAGE_GROUP || kind == IMAGE_UNIT || kind == IMAGE_PLATFORM) {
        return PaintFolder(painter, topLeft, kind, secondForm);
    }
    CIconPainter icon(painter, topLeft, secondForm ? OFFLINE_COLOUR : ONLINE_COLOUR);
    PaintDevice(icon, kind);
    if (!secondForm) return;
    // Crossed as well as grey, for those who do not tell the colours apart.
    for (const auto& [colour, width] : {std::pair(QColor(Qt::white), 4.0), std::pair(CROSS_COLOUR, 2.0)}) {
        // Both white strokes come before the red ones. At widths 4 and 2 this leaves a white rim
        // of 1 on each side of the red, and no white stroke cuts through a red one.
        icon.SetColour(colour);
        icon.Line({{9.5, 9.5}, {14.5, 14.5}}, width);
        icon.Line({{14.5, 9.5}, {9.5, 14.5}}, width);
    }
}

void PaintCheckBox(QPainter& painter, QPoint topLeft, CheckState state) {
    const QRect box(topLeft + QPoint(1, 2), QSize(13, 13));
    PaintFrame(painter, box);
    if (state == CHECK_CLEAR) return;
    // The grey fill spares the one-pixel frame. Every state but CHECK_CLEAR gets a tick, so a row
    // without a box must not come here.
    if (state == CHECK_PARTIAL) painter.fillRect(box.adjusted(1, 1, -1, -1), Qt::lightGray);
    CIconPainter(painter, topLeft, CROSS_COLOUR).Line({{4, 8.5}, {6.5, 11.5}, {11, 5.5}}, state == CHECK_SET ? 2 : 1);
}

void PaintExpander(QPainter& painter, QPoint centre, bool expanded) {
    // Odd sizes keep the sign symmetrical about the centre pixel: with a centre of x 10 the frame
    // covers pixels 6 to 14 and the bar 8 to 12.
    PaintFrame(painter, {centre - QPoint(4, 4), QSize(9, 9)});
    painter.fillRect(QRect(centre - QPoint(2, 0), QSize(5, 1)), Qt::black);
    if (!expanded) painter.fillRect(QRect(centre - QPoint(0, 2), QSize(1, 5)), Qt::black);
}
