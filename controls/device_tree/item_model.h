/*
 * Presents a page's items to Qt views as a model of one column that keeps no data of its own.
 * Indexes hold the items' own addresses, so an index may be used only while its item exists. The
 * protected begin and end calls are made public because the tree changes outside the model, and
 * whoever relays a change must put it between the matching pair.
 */
#pragma once

#include <QAbstractItemModel>

#include "controls/device_tree/model/tree_page.h"

/// Lets a Qt view walk a page's items where they are. Its owner announces the changes.
class CItemModel : public QAbstractItemModel {
public:
    explicit CItemModel(CDeviceTreePage& page) : m_page(page) {}

    /// Null for the invalid index.
    static TreeItemData* ItemAt(const QModelIndex& index) {
        return static_cast<TreeItemData*>(index.internalPointer());
    }
    QModelIndex IndexOf(const TreeItemData* item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex&) const override { return 1; }
    // Qt would otherwise derive this from rowCount; here the item decides.
    bool hasChildren(const QModelIndex& parent) const override { return ItemOrTop(parent).IsExpandable(); }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    using QAbstractItemModel::beginInsertRows, QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::beginRemoveRows, QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::beginResetModel, QAbstractItemModel::endResetModel;

private:
    const TreeItemData& ItemOrTop(const QModelIndex& index) const;

    // Not owned; the page must outlive the model.
    CDeviceTreePage& m_page;
};
