/*
 * Answers Qt's model calls straight from the page's tree. An index carries the address of its
 * item, and the tree's top item, which has no node, corresponds to the invalid index in both
 * directions.
 */
#include "controls/device_tree/item_model.h"

#include <QTimer>

QModelIndex CItemModel::IndexOf(const TreeItemData* item) const {
    return item && item->node ? createIndex(item->row, 0, item) : QModelIndex();
}

const TreeItemData& CItemModel::ItemOrTop(const QModelIndex& index) const {
    return index.isValid() ? *ItemAt(index) : m_page.Tree().Top();
}

QModelIndex CItemModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex checks the row against rowCount first, so children[row] stays within bounds.
    return hasIndex(row, column, parent) ? IndexOf(ItemOrTop(parent).children[row]) : QModelIndex();
}

QModelIndex CItemModel::parent(const QModelIndex& index) const {
    // The top item has no parent, so the invalid index gives itself back.
    return IndexOf(ItemOrTop(index).parent);
}

int CItemModel::rowCount(const QModelIndex& parent) const {
    return static_cast<int>(ItemOrTop(parent).children.size());
}

Qt::ItemFlags CItemModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QVariant CItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return QString::fromStdString(m_page.Label(*ItemAt(index)));
}

bool CItemModel::setData(const QModelIndex& index, const QVariant& value, int) {
    // Later, because a new name may rebuild the tree, and the view is still busy with its editor.
    QTimer::singleShot(0, this, [this, node = ItemAt(index)->node, name = value.toString().toStdString()] {
        // The lambda holds the node and the text, not the item or the index, which may be gone by
        // the time it runs.
        m_page.OnEndLabelEdit(node, name);
    });
    // Says only that the edit was passed on; the page has not yet seen the name.
    return true;
}
