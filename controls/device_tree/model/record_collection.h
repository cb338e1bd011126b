#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/device_tree/model/node_record.h"

/// A page's copy of a record. Shared, so that an open menu or an unanswered question can keep naming its node
/// whatever the script does to the tree meanwhile.
struct TreeNode : TreeNodeRecord {
    uint64_t arrival = 0;  ///< rises with each node that a collection takes
};

using NodePtr = std::shared_ptr<TreeNode>;
using Nodes = std::vector<NodePtr>;

/// The nodes that a page has taken, shown or not, indexed by ID and by parent. Lists are oldest first.
class CRecordCollection {
public:
    NodePtr Add(const TreeNodeRecord& record);

    /// Removes the node and all below it.
    void Remove(const NodePtr& node);
    void Clear();

    bool Holds(const TreeNode& node) const { return m_nodes.contains(node.arrival); }
    Nodes All() const;
    Nodes ChildrenOf(std::string_view parentId) const;
    Nodes WithIdInAnyCase(std::string_view id) const;

    /// Several when a device is listed in two groups, or two platforms use one ID.
    Nodes WithId(std::string_view id) const;

private:
    using Ordered = std::map<uint64_t, NodePtr>;
    using Index = std::unordered_map<std::string, Ordered>;

    static Nodes List(const Index& index, const std::string& key);

    Ordered m_nodes;
    Index m_byFoldedId, m_byParent;
    uint64_t m_arrivals = 0;
};

enum SortType { SORT_BY_ARRIVAL, SORT_ID_ASCENDING, SORT_ID_DESCENDING, SORT_NAME_ASCENDING, SORT_NAME_DESCENDING };

/// The order of siblings: one setting for every tree in the process.
class CNodeSorter {
public:
    static bool IsSortType(int type) { return type >= SORT_BY_ARRIVAL && type <= SORT_NAME_DESCENDING; }

    /// Ignores what is no sort type.
    static void SetSortType(int type);
    static SortType GetSortType();
    static bool IsSortNeverSet();
    static void ResetSortState();

    /// Compares GBK bytes; equal keys keep their order of arrival.
    static bool Precedes(const TreeNode& a, const TreeNode& b);
    static Nodes Sort(Nodes nodes);
};
