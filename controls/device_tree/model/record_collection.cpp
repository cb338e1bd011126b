/*
 * Indexes a page's nodes by arrival, by ID without regard to case, and by parent, and holds the
 * sort order that all trees share. Add enters a node in all three indexes and Remove takes it out
 * of all three, so they always agree. Lookups return copies of the lists, which lets a caller
 * change the collection while walking one. Sorting never touches the indexes; it works on such a
 * copy.
 */
#include "controls/device_tree/model/record_collection.h"

#include <algorithm>
#include <optional>

#include "platform/text/text.h"

namespace {

// Empty means that no order was ever chosen, which differs from choosing SORT_BY_ARRIVAL although
// both sort alike.
std::optional<SortType> g_sortType;

Nodes ValuesOf(const std::map<uint64_t, NodePtr>& ordered) {
    Nodes nodes;
    nodes.reserve(ordered.size());
    for (const auto& [arrival, node] : ordered) nodes.push_back(node);
    return nodes;
}

// The key must be present, as the entry is used unchecked. Remove ensures that by erasing from
// `m_nodes` first, provided a node's `id` and `parentid` stay as they were when added.
void Unlist(auto& index, const std::string& key, uint64_t arrival) {
    const auto entry = index.find(key);
    entry->second.erase(arrival);
    if (entry->second.empty()) index.erase(entry);
}

}  // namespace

NodePtr CRecordCollection::Add(const TreeNodeRecord& record) {
    // Numbers only rise, so the end is the right place to insert in each list. A repeated ID is
    // not rejected and becomes a second node.
    const auto node = std::make_shared<TreeNode>(TreeNode{record, ++m_arrivals});
    for (Ordered* list : {&m_nodes, &m_byFoldedId[FoldCase(record.id)], &m_byParent[record.parentid]}) {
        list->emplace_hint(list->end(), node->arrival, node);
    }
    return node;
}

void CRecordCollection::Remove(const NodePtr& node) {
    for (Nodes doomed{node}; !doomed.empty();) {
        const NodePtr next = std::move(doomed.back());
        doomed.pop_back();
        // Already removed: reached by a second path or round a loop.
        if (m_nodes.erase(next->arrival) == 0) continue;
        Unlist(m_byFoldedId, FoldCase(next->id), next->arrival);
        Unlist(m_byParent, next->parentid, next->arrival);
        // Asked after the node is unlisted, or it would find itself. A device listed in two groups
        // keeps its children until its second node goes. An empty ID must not count as a parent,
        // because top-level nodes have an empty parent ID and would all be removed.
        const bool childrenKeepAParent = next->Id().empty() || !WithId(next->id).empty();
        if (!childrenKeepAParent) std::ranges::copy(ChildrenOf(next->id), std::back_inserter(doomed));
    }
}

// `m_arrivals` runs on, so Holds stays false for a node from before the clearing.
void CRecordCollection::Clear() {
    m_nodes.clear();
    m_byFoldedId.clear();
    m_byParent.clear();
}

Nodes CRecordCollection::All() const {
    return ValuesOf(m_nodes);
}

Nodes CRecordCollection::ChildrenOf(std::string_view parentId) const {
    return List(m_byParent, std::string(parentId));
}

Nodes CRecordCollection::WithIdInAnyCase(std::string_view id) const {
    return List(m_byFoldedId, FoldCase(id));
}

Nodes CRecordCollection::WithId(std::string_view id) const {
    Nodes nodes = WithIdInAnyCase(id);
    std::erase_if(nodes, [&](const NodePtr& node) { return node->Id() != id; });
    return nodes;
}

Nodes CRecordCollection::List(const Index& index, const std::string& key) {
    const auto entry = index.find(key);
    return entry == index.end() ? Nodes() : ValuesOf(entry->second);
}

void CNodeSorter::SetSortType(int type) {
    if (IsSortType(type)) g_sortType = static_cast<SortType>(type);
}

SortType CNodeSorter::GetSortType() {
    return g_sortType.value_or(SORT_BY_ARRIVAL);
}

bool CNodeSorter::IsSortNeverSet() {
    return !g_sortType;
}

void CNodeSorter::ResetSortState() {
    g_sortType.reset();
}

bool CNodeSorter::Precedes(const TreeNode& a, const TreeNode& b) {
    int order = 0;
    switch (GetSortType()) {
    case SORT_BY_ARRIVAL: break;
    case SORT_ID_ASCENDING: order = a.Id().compare(b.Id()); break;
    // Descending swaps the operands instead of reversing the result, so equal names or IDs still
    // come oldest first: B, A, B sorts by descending name to first, third, second.
    case SORT_ID_DESCENDING: order = b.Id().compare(a.Id()); break;
    case SORT_NAME_ASCENDING: order = a.Name().compare(b.Name()); break;
    case SORT_NAME_DESCENDING: order = b.Name().compare(a.Name()); break;
    }
    // Arrival numbers are unique within a collection, so no two of its nodes tie and an unstable
    // sort still gives one fixed order.
    return order != 0 ? order < 0 : a.arrival < b.arrival;
}

Nodes CNodeSorter::Sort(Nodes nodes) {
    std::ranges::sort(nodes, [](const NodePtr& a, const NodePtr& b) { return Precedes(*a, *b); });
    return nodes;
}
