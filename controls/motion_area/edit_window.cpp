/*
 * Shows the picture with the chosen cells tinted and turns mouse input into strokes on a
 * CMotionArea. SetPicture prepares a plain and a tinted copy of the whole picture, so painting
 * only has to choose between them for each cell. Mouse positions pass through CellAt, and events
 * through Report; both stay silent until SetPicture has been called. Tool buttons either choose
 * the tool for the next stroke or change the whole area at once.
 */
#include "controls/motion_area/edit_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/scripting/control.h"

namespace {

using Symbol = CToolButton::Symbol;

constexpr int CELL = 8;
// 44 by 36 cells of 8 pixels make 352 by 288; the tools are placed to the right of that.
constexpr QSize CANVAS = QSize(CMotionArea::COLUMNS, CMotionArea::ROWS) * CELL;
constexpr QColor BACKGROUND(230, 238, 249);
constexpr std::string_view ACTIVITY = "ScreenShieldEvent";
constexpr std::string_view CHANGE = "Click";

// The order must be that of ToolNames, because SetToolNames pairs the two by index.
constexpr struct {
    Symbol symbol;
    QPoint place;
    const char* name;
} TOOLS[] = {{Symbol::Pencil, {376, 148}, "铅笔"},    {Symbol::Eraser, {418, 148}, "橡皮"},
             {Symbol::Rectangle, {462, 148}, "矩形"}, {Symbol::Fill, {374, 184}, "填充"},
             {Symbol::Clear, {418, 184}, "清空"},     {Symbol::Invert, {462, 184}, "反选"}};

/// A camera's outline on grey.
QImage BuiltInPicture() {
    QImage picture(CANVAS, QImage::Format_RGB32);
    picture.fill(QColor(0x4A5563));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8793A3), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRect(120, 114, 80, 60), 10, 10);
    painter.drawPolygon(QPolygon({{200, 137}, {232, 120}, {232, 168}, {200, 151}}));
    return picture;
}

/// Raises the green; less on a cell's first row and column, which draws the grid.
QImage Tinted(QImage picture) {
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool onEdge = x % CELL == 0 || y % CELL == 0;
            const int green = onEdge ? 206 * qGreen(row[x]) + 12750 : 131 * qGreen(row[x]) + 31875;
            row[x] = qRgb(qRed(row[x]), green >> 8, qBlue(row[x]));
        }
    }
    return picture;
}

}  // namespace

CEditWindow::CEditWindow(CControl& owner) : m_owner(owner) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Symbol symbol = TOOLS[i].symbol;
        m_buttons[i] = new CToolButton(symbol, TOOLS[i].place, this);
        // The comparison relies on the three stroke tools coming first in Symbol. They behave as
        // radio buttons, while the other three act once per click.
        m_buttons[i]->setCheckable(symbol <= Symbol::Rectangle);
        m_buttons[i]->setAutoExclusive(symbol <= Symbol::Rectangle);
        connect(m_buttons[i], &CToolButton::clicked, this, [this, symbol] { OnTool(symbol); });
    }
    // Matches the initial m_tool. Checking a button from code does not emit clicked(), so no event
    // is raised here.
    m_buttons.front()->setChecked(true);
    // Six empty names select the built-in ones.
    SetToolNames({});
}

bool CEditWindow::SetToolNames(const ToolNames& names) {
    // It is all or nothing: one empty name discards the other five too, so that the tips never mix
    // two sets.
    const bool complete = std::ranges::none_of(names, &QString::isEmpty);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // The tag makes sure that Qt undoes the escaping.
        m_buttons[i]->setToolTip("<qt>" + (complete ? names[i] : TOOLS[i].name).toHtmlEscaped() + "</qt>");
    }
    return complete;
}

int32_t CEditWindow::SetPicture(const QImage& picture, std::u32string_view areaText) {
    m_isInUse = true;
    const QImage source = picture.isNull() ? BuiltInPicture() : picture;
    // The least size accepted is one pixel per cell.
    if (source.width() < CMotionArea::COLUMNS || source.height() < CMotionArea::ROWS) return PICTURE_ERROR_TOO_SMALL;
    const QImage plain =
        source.convertToFormat(QImage::Format_RGB32).scaled(CANVAS, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (plain.isNull()) return PICTURE_ERROR_UNUSABLE;
    // Read last, because it changes the area: an unusable picture is turned away before any cell
    // is touched. The pictures are replaced only after the text has been accepted.
    if (const int32_t error = m_area.Read(areaText)) return error;
    m_plain = plain;
    m_tinted = Tinted(plain);
    update();
    return 0;
}

void CEditWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BACKGROUND);
    if (m_plain.isNull()) return;
    painter.drawImage(0, 0, m_plain);
    for (int row = 0; row < CMotionArea::ROWS; ++row) {
        for (int column = 0; column < CMotionArea::COLUMNS; ++column) {
            if (!m_area.Has({column, row})) continue;
            // One pixel more, so that the neighbours' edges close the grid.
            const QRect pixels = QRect(column * CELL, row * CELL, CELL + 1, CELL + 1) & m_tinted.rect();
            // Both pictures have the canvas's size, so source and target positions are the same.
            // The clipping matters in the last column and row: column 43 starts at 344, and nine
            // pixels would pass the edge at 352.
            painter.drawImage(pixels.topLeft(), m_tinted, pixels);
        }
    }
}

std::optional<QPoint> CEditWindow::CellAt(QPoint point) const {
    // While a button is held, Qt also delivers positions outside the window. They must be rejected
    // before the division, which rounds towards zero and would take -3 for column 0. Point (100,
    // 50) is cell (12, 6).
    if (!m_isInUse || !QRect(QPoint(), CANVAS).contains(point) || !rect().contains(point)) return {};
    return QPoint(point.x() / CELL, point.y() / CELL);
}

void CEditWindow::Report(std::string_view event) {
    if (m_isInUse) m_owner.Fire(event);
}

void CEditWindow::mousePressEvent(QMouseEvent* event) {
    Report(ACTIVITY);
    const auto cell = CellAt(event->pos());
    if (event->button() != Qt::LeftButton || !cell) return;
    // A stroke can begin only on the canvas, and the press already marks its first cell.
    m_area.BeginStroke(m_tool, *cell);
    update();
    Report(CHANGE);
}

void CEditWindow::mouseMoveEvent(QMouseEvent* event) {
    Report(ACTIVITY);
    // A box that a handler opened may have taken the release.
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        // Without a stroke to end, a plain move reports activity alone.
        if (m_area.EndStroke()) Report(CHANGE);
    } else if (const auto cell = CellAt(event->pos())) {
        m_area.ContinueStroke(*cell);
        update();
    }
}

void CEditWindow::mouseReleaseEvent(QMouseEvent* event) {
    // EndStroke is tested first, so the stroke ends even when the button is released off the
    // canvas. A release on the canvas is reported even if no stroke was open.
    if (event->button() == Qt::LeftButton && (m_area.EndStroke() || CellAt(event->pos()))) Report(CHANGE);
}

void CEditWindow::wheelEvent(QWheelEvent*) {
    Report(ACTIVITY);
}

void CEditWindow::keyPressEvent(QKeyEvent*) {
    Report(ACTIVITY);
}

void CEditWindow::OnTool(Symbol symbol) {
    switch (symbol) {
    case Symbol::Pencil: m_tool = CMotionArea::Tool::Pencil; break;
    case Symbol::Eraser: m_tool = CMotionArea::Tool::Eraser; break;
    case Symbol::Rectangle: m_tool = CMotionArea::Tool::Rectangle; break;
    case Symbol::Fill: m_area.Fill(); break;
    case Symbol::Clear: m_area.Clear(); break;
    case Symbol::Invert: m_area.Invert(); break;
    }
    update();
    // Raised for all six tools, including those that merely select and leave the area as it was.
    Report(CHANGE);
    Report(ACTIVITY);
}
