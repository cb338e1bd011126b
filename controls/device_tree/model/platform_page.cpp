#include "controls/device_tree/model/platform_page.h"

#include <set>
#include <utility>

#include "platform/text/text.h"

bool CPlatformPage::SetTreeData(std::string_view text) {
    NodeList list = ReadDeviceList(text, m_platID);
    const TreeNodeRecord anchor = list.records.empty() ? TreeNodeRecord() : list.records.front();
    // A platform answers with the asked-for node on top and without its parent, which does not make it a root.
    const bool newRoot = anchor.ParentId().empty() && (m_firstLoad || !LookupRecord(anchor.Id()));
    if (!list.records.empty() && !newRoot) list.records.erase(list.records.begin());

    // A repeat is known by its second record, by which time the first has been taken.
    const bool repeat = list.records.size() > newRoot && !m_records.WithId(list.records[newRoot].Id()).empty();
    if (repeat) {
        list.records.resize(newRoot);
        list.accepted = false;
    }

    const std::optional<Nodes> children = TakeList(std::move(list));
    if (!children) return false;
    if (!std::exchange(m_firstLoad, false)) return ShowLaterDelivery(anchor.Id(), *children);
    ShowFirstDelivery(!children->empty());
    return true;
}

/// Gives the nodes below the top level. What was read of a refused list only goes into the store, so that the
/// same list, once mended, is not taken for a repeat.
std::optional<Nodes> CPlatformPage::TakeList(NodeList list) {
    const CSharedStore::CLock lock(Store());
    Nodes children;
    std::set<std::string_view> parents;
    for (const TreeNodeRecord& record : list.records) {
        const auto stored = record.Id().empty() ? std::nullopt : Store().AddRecord(m_platID, record);
        if (!stored || !list.accepted) continue;
        NodePtr node = Take(*stored);
        if (m_tree.ItemOf(*node)) ShowStatus(node);
        if (record.ParentId().empty()) continue;
        children.push_back(std::move(node));
        parents.insert(record.ParentId());
    }
    for (const std::string_view parent : parents) MarkDelivered(parent);
    return list.accepted ? std::optional(std::move(children)) : std::nullopt;
}

NodePtr CPlatformPage::Take(const TreeNodeRecord& record) {
    for (const NodePtr& known : m_records.WithId(record.Id())) {
        if (known->ParentId() != record.ParentId()) continue;
        static_cast<TreeNodeRecord&>(*known) = record;
        if (TreeItemData* item = m_tree.ItemOf(*known)) m_tree.StatusChanged(*item);
        return known;
    }
    return m_records.Add(record);
}

void CPlatformPage::MarkDelivered(std::string_view id) {
    const auto mark = [](TreeNodeRecord& record) {
        if (!record.IsRemoved()) record.childrenMark = record.secondMark = MARK_DELIVERED;
    };
    Store().Update(m_platID, id, mark);
    for (const NodePtr& node : m_records.WithId(id)) mark(*node);
}

void CPlatformPage::ShowFirstDelivery(bool expand) {
    PlaceBelow(m_tree.Top());
    if (!expand) return;
    for (const NodePtr& node : CNodeSorter::Sort(m_records.ChildrenOf(""))) SetExpanded(node, true);
}

bool CPlatformPage::ShowLaterDelivery(std::string_view anchorId, const Nodes& children) {
    TreeItemData* anchor = FindItemById(anchorId);
    if (!anchor) return false;
    MarkDelivered(anchorId);
    m_tree.DropPlaceholder(*anchor);
    if (children.empty()) return false;

    OnChildrenComing(*anchor, true);
    InsertLoadedChildren(*anchor, children);
    return true;
}

void CPlatformPage::InsertLoadedChildren(TreeItemData& item, const Nodes& children) {
    const NodePtr anchor = item.node;
    for (const NodePtr& node : CNodeSorter::Sort(children)) {
        const bool belongsDeeper = node->ParentId() != anchor->Id() && !m_records.WithId(node->ParentId()).empty();
        if (belongsDeeper || node->Id() == anchor->Id()) continue;
        if (TreeItemData* child = InsertChildNode(item, node)) PlaceBelow(*child);
    }
}

void CPlatformPage::EndDelivery() {
    if (std::exchange(m_displayPending, false)) {
        EnableClickAll(true);
        Fire("DisplayFinish", {m_platID});
    }
    Fire("UnShowLoading");
}

bool CPlatformPage::NeedsPlaceholder(const TreeNode& node) const {
    // Any node at the top level may have children, a camera too: the platform says so when it is opened.
    return (CanHaveChildren(node) || node.ParentId().empty()) && m_records.ChildrenOf(node.Id()).empty();
}

TreeItemData* CPlatformPage::ParentItem(const TreeNode& node) {
    return node.ParentId().empty() ? &m_tree.Top() : FindItemById(node.ParentId());
}

void CPlatformPage::OnItemExpanded(TreeItemData& item) {
    const auto stored = Store().FindRecord(m_platID, item.node->Id());
    if (!item.placeholder || !stored || !CanHaveChildren(*stored)) return;
    m_tree.DropPlaceholder(item);
    if (stored->childrenMark == MARK_UNDELIVERED) {
        return Fire("GetChildDeviceInfo", {m_platID, stored->NodeType(), GbkToUtf8(stored->id)});
    }
    const std::vector<TreeNodeRecord> children = Store().FindChildren(m_platID, stored->Id());
    if (children.empty()) return;
    OnChildrenComing(item, false);
    for (const TreeNodeRecord& child : children) Take(child);
    PlaceBelow(item);
}

bool CPlatformPage::RebuildFromStore(std::unordered_set<std::string> loadedParents) {
    m_tree.DeleteAllItems();
    m_records.Clear();
    Nodes delivered;
    {
        const CSharedStore::CLock lock(Store());
        const std::vector<TreeNodeRecord> roots = Store().FindChildren(m_platID, "");
        if (roots.empty()) return false;
        Nodes parents;
        for (const TreeNodeRecord& root : roots) parents.push_back(Take(root));
        for (size_t next = 0; next < parents.size(); ++next) {
            const NodePtr parent = parents[next];
            const std::vector<TreeNodeRecord> children = Store().FindChildren(m_platID, parent->Id());
            for (const TreeNodeRecord& child : children) {
                NodePtr node = Take(child);
                if (loadedParents.erase(child.id)) parents.push_back(std::move(node));  // once, even in a circle
            }
            if (!children.empty()) MarkDelivered(parent->Id());
            if (next < roots.size() && parent->childrenMark == MARK_DELIVERED) delivered.push_back(parent);
        }
    }
    m_firstLoad = false;
    PlaceBelow(m_tree.Top());
    for (const NodePtr& node : delivered) SetExpanded(node, true);
    OnRebuilt();
    return true;
}

void CPlatformPage::Redisplay() {
    m_displayPending = true;
    ReportClicks(true);
    std::unordered_set<std::string> loadedParents;
    for (const NodePtr& node : m_records.All()) loadedParents.insert(node->parentid);
    RebuildFromStore(std::move(loadedParents));
}

int16_t CPlatformPage::RefreshOtherTree() {
    ReportClicks(false);
    // With no top-level node in the store the tree stays as it is, silent until it is rebuilt.
    if (Store().FindChildren(m_platID, "").empty() || !RebuildFromStore()) return TREE_REFRESH_FAILED;
    ReportClicks(true);
    return 0;
}

void CPlatformPage::DeleteTree() {
    m_tree.DeleteAllItems();
    ClearNodeMaps();
    ReportClicks(true);
}

void CPlatformPage::ClearNodeMaps() {
    m_records.Clear();
    m_displayPending = true;
}

std::optional<TreeNodeRecord> CPlatformPage::LookupRecord(std::string_view id) const {
    // The newest node below the top level, else the newest at the top.
    Nodes nodes = m_records.WithId(id);
    std::ranges::stable_partition(nodes, [](const NodePtr& node) { return node->ParentId().empty(); });
    return nodes.empty() ? Store().FindRecord(m_platID, id) : Current(*nodes.back());
}

void CPlatformPage::ChangeDeviceStatus(int platID, std::string_view id, uint32_t state) {
    // A page that holds nothing at its top level has taken nothing whose status it could keep, in the store neither.
    if (m_records.ChildrenOf("").empty()) return;
    const CSharedStore::CLock lock(Store());
    Store().Update(m_platID, id, [&](TreeNodeRecord& record) { record.ApplyState(state); });
    CDeviceTreePage::ChangeDeviceStatus(platID, id, state);
}

bool CPlatformPage::SelectItemById(std::string_view id) {
    TreeItemData* item = FindItemById(id);
    if (!item) return false;
    for (TreeItemData* above = item->parent; above->node; above = above->parent) {
        if (!above->expanded) Expand(*above);  // it has children, so this asks the script for nothing
    }
    Select(item);
    return true;
}

std::optional<TreeNodeRecord> CPlatformPage::SelRootItem() {
    TreeItemData* root = m_tree.FirstRoot();
    if (!root) return std::nullopt;
    const TreeNodeRecord record = Current(*root->node);
    Select(root);
    return record;
}

void CPlatformPage::Free() {
    EnableClickDevice(false);
    EnableClickAll(false);
}
