/*
 * Sets up the tree widget of one page and carries the page's changes into Qt. The page's tree
 * holds the items and their state; the methods here turn its notices into operations on the item
 * model and the view, so expansion and selection flow from page to widget. Notices of inserting
 * and removing come in Begin and End pairs around the change itself, as Qt's models require. The
 * link to the page is made in InitTreeView and cut in the destructor.
 */
#include "controls/device_tree/tree_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "controls/device_tree/icons.h"

namespace {

constexpr int INDENT = 19;
constexpr int MIN_ROW_HEIGHT = 20;

/// The view paints its rows itself; this gives them their height, and makes the editor that covers a label.
class CRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // No width is asked for, since paintEvent sets the column's minimum. The height depends on
        // the font alone, as uniform row heights require: 15 gives 20, 22 gives 24.
        return {0, std::max(MIN_ROW_HEIGHT, option.fontMetrics.height() + 2)};
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setStyleSheet("background: white; border: 1px solid black");
        return editor;
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Skips the image, which takes the first indent of the cell in a row without a check box.
        editor->setGeometry(option.rect.adjusted(INDENT, 0, 0, 0));
    }
};

}  // namespace

CDeviceTreeCtrl::CDeviceTreeCtrl(CDeviceTreePage& page, QWidget* hostWindow)
    : m_page(page), m_model(page), m_hostWindow(hostWindow) {
    InitTreeView();
}

void CDeviceTreeCtrl::InitTreeView() {
    setModel(&m_model);
    setItemDelegate(new CRowDelegate(this));
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setIndentation(INDENT);
    setUniformRowHeights(true);
    // Turns off Qt's own expanding by mouse and key; setExpanded in ExpansionChanged still works.
    setItemsExpandable(false);
    setEditTriggers(NoEditTriggers);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFrameShape(NoFrame);
    setMouseTracking(true);

    QPalette colours = palette();
    colours.setColor(QPalette::Base, TREE_BACKGROUND);
    setPalette(colours);

    m_tipTimer.setParent(this);
    m_tipTimer.setObjectName("tip");  // for whoever looks on
    m_tipTimer.setSingleShot(true);
    m_tipTimer.callOnTimeout([this] { ShowTip(); });

    m_page.SetView(this);
    // A new view starts collapsed, while the page may already hold expanded items.
    for (const TreeItemData* item : m_page.Tree().AllItems()) {
        if (item->expanded) ExpansionChanged(*item);
    }
}

CDeviceTreeCtrl::~CDeviceTreeCtrl() {
    m_page.SetView(nullptr);
    // If the host window has already deleted the popup, the QPointer is null and this does
    // nothing.
    delete m_listPopup;
}

void CDeviceTreeCtrl::BeginInsert(const TreeItemData& parent, int row) {
    scheduleDelayedItemsLayout();  // with a layout pending, the view does not search its rows for each new one
    m_model.beginInsertRows(m_model.IndexOf(&parent), row, row);
}

void CDeviceTreeCtrl::BeginRemove(const TreeItemData& item) {
    // The view would answer the loss of its current row by selecting a neighbour, unknown to the page.
    if (!m_page.Tree().Selected()) selectionModel()->clear();
    m_model.beginRemoveRows(m_model.IndexOf(item.parent), item.row, item.row);
}

void CDeviceTreeCtrl::ExpansionChanged(const TreeItemData& item) {
    scheduleDelayedItemsLayout();
    setExpanded(m_model.IndexOf(&item), item.expanded);
}

void CDeviceTreeCtrl::SelectionChanged() {
    selectionModel()->setCurrentIndex(m_model.IndexOf(m_page.Tree().Selected()), QItemSelectionModel::ClearAndSelect);
    // drawRow marks the page's selected item, not Qt's, so a repaint is asked for here too.
    viewport()->update();
}

void CDeviceTreeCtrl::EditLabel(const TreeItemData& item) {
    edit(m_model.IndexOf(&item));
}

void CDeviceTreeCtrl::ShowIdList(const IdList& list) {
    if (!m_listPopup) m_listPopup = new CListPopupDlg(m_hostWindow);
    m_listPopup->Show(list);
}
