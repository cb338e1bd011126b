#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "controls/device_tree/item_model.h"
#include "controls/device_tree/list_popup.h"

/// The window of one page. The page alone decides what is expanded, selected and checked: input goes to it, and its
/// changes come back here. So no event is ever fired from inside Qt's own handling of a row that the script could
/// delete.
class CDeviceTreeCtrl : public QTreeView, IPageView {
public:
    /// The page must outlive its window. Menus, tips and the ID list belong to `hostWindow`, which may be null.
    CDeviceTreeCtrl(CDeviceTreePage& page, QWidget* hostWindow);
    ~CDeviceTreeCtrl() override;

private:
    /// Looks, tips and the page's link to this window.
    void InitTreeView();

    /// Where the parts of a row lie, from left to right. An item without a check box has an empty one.
    struct RowParts {
        QRect expander, checkBox, image, label;
    };

    void BeginInsert(const TreeItemData& parent, int row) override;
    void EndInsert() override { m_model.endInsertRows(); }
    void BeginRemove(const TreeItemData& item) override;
    void EndRemove() override { m_model.endRemoveRows(); }
    void BeginClear() override { m_model.beginResetModel(); }
    void EndClear() override { m_model.endResetModel(); }
    void ExpansionChanged(const TreeItemData& item) override;
    void SelectionChanged() override;
    void LooksChanged() override { viewport()->update(); }
    void BrightChanged() override;
    void EditLabel(const TreeItemData& item) override;
    void ShowIdList(const IdList& list) override;

    // tree_view_painting.cpp
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawLines(QPainter& painter, const TreeItemData& item, QRect expander) const;
    void DrawImageAndLabel(QPainter& painter, const TreeItemData& item, const RowParts& parts, bool marked) const;
    RowParts PartsOf(const TreeItemData& item) const;
    QFont LabelFont(const TreeItemData& item) const;
    int LabelWidth(const TreeItemData& item) const;
    QPixmap DragImage(const TreeItemData& item) const;

    // tree_view_input.cpp
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool ExpandByKey(int key);
    bool PressButtons(TreeItemData& item, QPoint point);
    void ShowMenu(QPoint point);
    void BeginDrag(const QMouseEvent& event);
    void EndDrag();
    /// A drag ended outside the tree, at this point of the screen.
    void OnItemDropMsg(const TreeNode& node, QPoint drop);
    /// The tip of the row at the point of the viewport.
    QString TipText(QPoint point) const;
    void TrackTip(QPoint point);
    void ShowTip();
    void HideTip();

    TreeItemData* ItemAt(QPoint point) const { return CItemModel::ItemAt(indexAt(point)); }

    CDeviceTreePage& m_page;
    CItemModel m_model;
    QWidget* const m_hostWindow;
    QPointer<CListPopupDlg> m_listPopup;

    NodePtr m_pressedNode;  ///< until the drag that the press offers is refused
    QPoint m_pressPoint;
    quint64 m_pressTime = 0;
    std::unique_ptr<QLabel> m_dragImage;  ///< exists while a drag is under way
    NodePtr m_dropTarget;

    QString m_tipText;
    QTimer m_tipTimer;
};
