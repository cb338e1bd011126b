/*
 * Paints the tree's rows by hand, from the page's data instead of through the delegate. PartsOf
 * divides a row from left to right, and both the drawing here and the hit tests for mouse presses
 * use it, so a change there moves what is seen and what is clicked together. After the rows are
 * drawn, paintEvent measures the labels in sight and adjusts the column so that they can be
 * scrolled to. DragImage reuses the drawing of image and label for the picture that follows the
 * pointer.
 */
#include <QHeaderView>
#include <QPainter>

#include "controls/device_tree/icons.h"
#include "controls/device_tree/tree_view.h"

namespace {

constexpr QColor LABEL_COLOUR(41, 44, 19);
constexpr QColor LINE_COLOUR(150, 160, 176);
constexpr int LABEL_MARGIN = 3;

bool IsLastChild(const TreeItemData& item) {
    return &item == item.parent->children.back();
}

}  // namespace

CDeviceTreeCtrl::RowParts CDeviceTreeCtrl::PartsOf(const TreeItemData& item) const {
    const QRect cell = visualRect(m_model.IndexOf(&item));
    int x = cell.left() - indentation();
    // Each call takes the next piece and moves x on, so the order of the initialisers below is the
    // layout. With indents of 19 and the cell at 19, the expander starts at 0, the image at 19 and
    // the label at 38; with a check box, the last two start at 38 and 57.
    const auto next = [&](int width) { return QRect(std::exchange(x, x + width), cell.top(), width, cell.height()); };
    return {.expander = next(indentation()),
            .checkBox = next(item.check == CHECK_NO_BOX ? 0 : indentation()),
            .image = next(indentation()),
            .label = next(std::max(viewport()->width() - x, 0))};
}

QFont CDeviceTreeCtrl::LabelFont(const TreeItemData& item) const {
    QFont labelFont = font();
    labelFont.setBold(item.bright);
    return labelFont;
}

int CDeviceTreeCtrl::LabelWidth(const TreeItemData& item) const {
    const QString label = QString::fromStdString(m_page.Label(item));
    return QFontMetrics(LabelFont(item)).horizontalAdvance(label) + 2 * LABEL_MARGIN;
}

void CDeviceTreeCtrl::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);

    // Wide enough to scroll to the end of every label in sight. The rows behind the scroll bar count too, or
    // showing it could take away the reason for it.
    int width = 0;
    for (QModelIndex row = indexAt({0, 0}); row.isValid() && visualRect(row).top() < height(); row = indexBelow(row)) {
        const TreeItemData& item = *CItemModel::ItemAt(row);
        // Adding the scroll offset makes the width independent of scrolling: at offset 30 a label
        // at 8 counts from 38, as it does unscrolled.
        width = std::max(width, horizontalOffset() + PartsOf(item).label.left() + LabelWidth(item));
    }
    if (width == header()->minimumSectionSize()) return;
    // Put off until the paint is over, because resizing sections changes the layout being painted.
    // The change causes another paint, and the test above ends the round once the width has
    // settled. With `this` as context, the call is dropped if the view goes first.
    QTimer::singleShot(0, this, [this, width] {
        header()->setMinimumSectionSize(width);
        header()->resizeSections(QHeaderView::Stretch);
    });
}

void CDeviceTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const TreeItemData& item = *CItemModel::ItemAt(index);
    const RowParts parts = PartsOf(item);
    painter->save();
    if (!isEnabled()) painter->setOpacity(0.5);
    DrawLines(*painter, item, parts.expander);
    if (item.IsExpandable()) PaintExpander(*painter, parts.expander.center(), item.expanded);
    if (item.check != CHECK_NO_BOX) {
        PaintCheckBox(*painter, parts.checkBox.center() - QPoint(7, 7), item.check);
    }
    DrawImageAndLabel(*painter, item, parts, &item == m_page.Tree().Selected() || item.node == m_dropTarget);
    painter->restore();
}

void CDeviceTreeCtrl::DrawLines(QPainter& painter, const TreeItemData& item, QRect expander) const {
    QPen dotted(LINE_COLOUR, 1, Qt::CustomDashLine, Qt::FlatCap);
    dotted.setDashPattern({1, 1});
    painter.setPen(dotted);

    const QPoint centre = expander.center();
    // bottom() is the last pixel row inside, so one more joins the line to the next row.
    const int top = expander.top(), bottom = expander.bottom() + 1;
    painter.drawLine(centre, {expander.right(), centre.y()});
    painter.drawLine(centre.x(), &item == m_page.Tree().FirstRoot() ? centre.y() : top, centre.x(),
                     IsLastChild(item) ? centre.y() : bottom);
    int x = centre.x() - indentation();
    // One indent to the left for each ancestor, whose line passes through this row only if a
    // sibling follows it. The walk stops at the root, which has no node, or beyond the left edge.
    for (const TreeItemData* above = item.parent; above->node && x >= 0; above = above->parent, x -= indentation()) {
        if (!IsLastChild(*above)) painter.drawLine(x, top, x, bottom);
    }
}

void CDeviceTreeCtrl::DrawImageAndLabel(QPainter& painter, const TreeItemData& item, const RowParts& parts,
                                        bool marked) const {
    PaintNodeImage(painter, parts.image.topLeft() + QPoint(1, (parts.image.height() - ICON_SIZE) / 2),
                   m_page.Image(item));
    if (marked) {
        // The Active group keeps the colours of the mark when the tree loses focus.
        painter.fillRect(parts.label, palette().color(QPalette::Active, QPalette::Highlight));
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = parts.label;
        focus.state |= QStyle::State_KeyboardFocusChange;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.setFont(LabelFont(item));
    painter.setPen(marked ? palette().color(QPalette::Active, QPalette::HighlightedText) : LABEL_COLOUR);
    painter.drawText(parts.label.adjusted(LABEL_MARGIN, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(m_page.Label(item)));
}

QPixmap CDeviceTreeCtrl::DragImage(const TreeItemData& item) const {
    const int rowHeight = std::max(ICON_SIZE, fontMetrics().height()) + LABEL_MARGIN;
    const RowParts parts{.image = {0, 0, indentation(), rowHeight},
                         .label = {indentation(), 0, LabelWidth(item), rowHeight}};
    // Sized in device pixels but drawn in logical ones: 100 by 22 at a ratio of 2 makes 200 by 44.
    QPixmap image((parts.image | parts.label).size() * devicePixelRatio());
    image.setDevicePixelRatio(devicePixelRatio());
    image.fill(TREE_BACKGROUND);
    QPainter painter(&image);
    DrawImageAndLabel(painter, item, parts, false);
    return image;
}
