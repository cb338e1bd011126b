#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include "controls/device_tree/tree_view.h"

namespace {

constexpr quint64 MIN_DRAG_DELAY_MS = 20;
constexpr QPoint DRAG_IMAGE_OFFSET(5, 16);
constexpr int TIP_CHANGE_DELAY_MS = 700;
constexpr int TIP_DURATION_MS = 1500;
constexpr int MAX_TIP_LENGTH = 256;

/// The chosen command is only noted, so that it runs when the menu is gone.
void FillMenu(QMenu& menu, const Menu& entries, const MenuEntry*& chosen) {
    for (const MenuEntry& entry : entries) {
        const QString text = QString::fromStdString(entry.text).replace('&', "&&");
        if (!entry.submenu.empty()) {
            FillMenu(*menu.addMenu(text), entry.submenu, chosen);
        } else if (entry.action) {
            QAction* action = menu.addAction(text, [&] { chosen = &entry; });
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checked);
            action->setChecked(entry.checked);
        } else {
            menu.addSeparator();
        }
    }
}

}  // namespace

// Mouse

void CDeviceTreeCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    HideTip();
    EndDrag();
    m_page.OnTreeActivityMsg();
    TreeItemData* item = ItemAt(event->pos());
    if (!item || PressButtons(*item, event->pos())) return;
    m_pressedNode = item->node;
    m_pressPoint = event->pos();
    m_pressTime = event->timestamp();
    m_page.Select(item);
}

/// True if the point is on the item's expander or check box.
bool CDeviceTreeCtrl::PressButtons(TreeItemData& item, QPoint point) {
    const RowParts parts = PartsOf(item);
    if (item.IsExpandable() && parts.expander.contains(point)) {
        m_page.Expand(item, !item.expanded);
        return true;
    }
    if (!parts.checkBox.contains(point)) return false;
    m_page.Tree().ToggleCheck(item);
    m_page.Select(&item);
    return true;
}

void CDeviceTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    m_page.OnTreeActivityMsg();
    if (!m_dragImage && (event->buttons() & Qt::LeftButton)) BeginDrag(*event);
    if (!m_dragImage) return TrackTip(event->pos());

    m_dragImage->move(event->globalPosition().toPoint() - DRAG_IMAGE_OFFSET);
    m_dragImage->show();
    const TreeItemData* target = viewport()->rect().contains(event->pos()) ? ItemAt(event->pos()) : nullptr;
    m_dropTarget = target ? target->node : nullptr;
    viewport()->update();
}

void CDeviceTreeCtrl::BeginDrag(const QMouseEvent& event) {
    const TreeItemData* item = m_pressedNode ? m_page.Tree().ItemOf(*m_pressedNode) : nullptr;
    if (!item || (event.pos() - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    // A press offers one drag. Too soon after the press, it was no drag but a hasty click, for the rest of it too.
    if (event.timestamp() - m_pressTime < MIN_DRAG_DELAY_MS || !m_page.IsDragEnabled()) {
        m_pressedNode = nullptr;
        return;
    }
    HideTip();
    m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::WindowTransparentForInput);
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setPixmap(DragImage(*item));
}

void CDeviceTreeCtrl::EndDrag() {
    m_pressedNode = m_dropTarget = nullptr;
    m_dragImage.reset();
    viewport()->update();
}

void CDeviceTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && !m_dragImage) return ShowMenu(event->pos());
    if (event->button() != Qt::LeftButton) return;
    const NodePtr node = m_dragImage ? m_pressedNode : nullptr;
    EndDrag();
    if (node && !viewport()->rect().contains(event->pos())) {
        OnItemDropMsg(*node, event->globalPosition().toPoint());
    } else {
        m_page.OnTreeClickMsg(CDeviceTreePage::TREE_CLICK);
    }
}

void CDeviceTreeCtrl::OnItemDropMsg(const TreeNode& node, QPoint drop) {
    m_page.OnItemDragged(node, drop.x(), drop.y());
}

void CDeviceTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    HideTip();
    m_page.OnTreeActivityMsg();
    // Whatever part of the row was hit: the second press of a double click leaves a check box as the first left it.
    TreeItemData* item = ItemAt(event->pos());
    if (!item) return;
    const NodePtr node = item->node;
    m_page.OnItemDoubleClicked(*node);
    item = m_page.Tree().ItemOf(*node);
    if (item && item->IsExpandable()) m_page.Expand(*item, !item->expanded);
}

void CDeviceTreeCtrl::wheelEvent(QWheelEvent* event) {
    m_page.OnTreeActivityMsg();
    if (!m_dragImage) QTreeView::wheelEvent(event);
}

void CDeviceTreeCtrl::ShowMenu(QPoint point) {
    HideTip();
    const Menu entries = m_page.OnTreeRightClick(ItemAt(point));
    if (entries.empty()) return;
    const MenuEntry* chosen = nullptr;
    QMenu menu(m_hostWindow);
    FillMenu(menu, entries, chosen);
    menu.exec(viewport()->mapToGlobal(point));
    if (chosen) chosen->action();
}

// Keyboard

void CDeviceTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (state() == EditingState) return;  // the editor's Enter
    m_page.OnTreeActivityMsg();
    if (!ExpandByKey(event->key())) QTreeView::keyPressEvent(event);
    const QModelIndexList rows = selectedIndexes();
    m_page.OnKey(rows.isEmpty() ? m_page.Tree().Selected() : CItemModel::ItemAt(rows.front()));
}

/// Right opens and then descends, Left closes and then ascends.
bool CDeviceTreeCtrl::ExpandByKey(int key) {
    const bool opens = key == Qt::Key_Right || key == Qt::Key_Plus || key == Qt::Key_Asterisk;
    if (!opens && key != Qt::Key_Left && key != Qt::Key_Minus && key != Qt::Key_Backspace) return false;
    TreeItemData* item = m_page.Tree().Selected();
    if (!item) return true;
    if (key != Qt::Key_Backspace && item->IsExpandable() && item->expanded != opens) {
        m_page.Expand(*item, opens);
    } else if (key == Qt::Key_Right && !item->children.empty()) {
        m_page.Select(item->children.front());
    } else if ((key == Qt::Key_Left || key == Qt::Key_Backspace) && item->parent->node) {
        m_page.Select(item->parent);
    }
    return true;
}

// Tips, and the end of input

bool CDeviceTreeCtrl::viewportEvent(QEvent* event) {
    // A tree that is hidden or disabled in mid-drag never sees the button come up.
    if (event->type() == QEvent::Hide || event->type() == QEvent::EnabledChange) EndDrag();
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        HideTip();
        m_tipText.clear();
    }
    return event->type() == QEvent::ToolTip || QTreeView::viewportEvent(event);
}

QString CDeviceTreeCtrl::TipText(QPoint point) const {
    const TreeItemData* item = ItemAt(point);
    return item ? QString::fromStdString(m_page.Tip(*item)).left(MAX_TIP_LENGTH).trimmed() : QString();
}

/// The first tip shows at once; from row to row, only where the pointer rests.
void CDeviceTreeCtrl::TrackTip(QPoint point) {
    const QString text = TipText(point);
    if (text == m_tipText) return;
    if (std::exchange(m_tipText, text).isEmpty()) return ShowTip();
    HideTip();
    if (!text.isEmpty()) m_tipTimer.start(TIP_CHANGE_DELAY_MS);
}

void CDeviceTreeCtrl::BrightChanged() {
    // The row under the pointer shows its tip again only once the pointer has left it.
    m_tipText = TipText(viewport()->mapFromGlobal(QCursor::pos()));
    HideTip();
    viewport()->update();
}

void CDeviceTreeCtrl::ShowTip() {
    const QString plain = "<p style='white-space:pre'>" + m_tipText.toHtmlEscaped() + "</p>";
    QToolTip::showText(QCursor::pos(), plain, m_hostWindow, {}, TIP_DURATION_MS);
}

void CDeviceTreeCtrl::HideTip() {
    m_tipTimer.stop();
    QToolTip::hideText();
}
