/*
 * Decides which nodes of m_records get an item in m_tree, in what order, and which events the
 * operator's actions fire. Input methods change the tree and then fire, with the node's data
 * refreshed from the shared store by Current. Status reports run through ChangeDeviceStatus to
 * ApplyStatus or OnNodeRemoved, which adjust pictures, items and counts by the display mode.
 * PlaceBelow and InsertChildNode build the tree, keeping siblings sorted and showing a device
 * once. Virtual hooks let a derived page change these rules or bring in children when an item is
 * opened.
 */
#include "controls/device_tree/model/tree_page.h"

#include "controls/device_tree/model/node_image.h"
#include "controls/device_tree/model/tree_text.h"
#include "platform/text/text.h"

void CDeviceTreePage::SetView(IPageView* view) {
    m_view = view;
    m_tree.SetObserver(view);
}

std::string CDeviceTreePage::Label(const TreeItemData& item) const {
    // The root's caption is UTF-8 already and must not be converted; the names of nodes are GBK.
    return item.node == m_root ? m_rootCaption : GbkToUtf8(item.node->Name());
}

std::string CDeviceTreePage::Tip(const TreeItemData& item) const {
    // The qualified call passes by any override of Label, which may add counts to the name.
    if (!m_detailedTips || !item.node->IsCamera()) return CDeviceTreePage::Label(item);
    // Platforms are numbered from 1 for the operator, so page 0 reads as 1. The sum is made in 64
    // bits, where it cannot overflow.
    return m_platformLabel + " " + std::to_string(int64_t{item.node->page} + 1) + " " + Label(item);
}

int CDeviceTreePage::OwnImage(const TreeItemData& item) const {
    return NodeImage(*item.node, item.expanded);
}

// Input

void CDeviceTreePage::OnTreeActivityMsg() const {
    Fire("ScreenSavers");
}

void CDeviceTreePage::Select(TreeItemData* item) {
    // Selecting the same item again is no change and fires nothing.
    if (item == m_tree.Selected()) return;
    m_tree.Select(item);
    OnTreeClickMsg(TREE_SELECTION_CHANGED);
}

// With both click events enabled, a key that moves the selection fires OnClickDevice, OnClickAll
// and OnClickDevice; one that leaves it in place fires only the last two. `selected` is not used
// after the first report, since a handler may have deleted the item.
void CDeviceTreePage::OnKey(TreeItemData* selected) {
    if (!selected) return;
    Select(selected);  // a key that moved the selection reports it as a click would
    OnTreeClickMsg(TREE_CLICK);
    OnTreeClickMsg(TREE_SELECTION_CHANGED);
}

void CDeviceTreePage::OnTreeClickMsg(TreeClick kind) {
    OnTreeActivityMsg();
    const bool wanted = kind == TREE_CLICK ? m_fireClickAll : m_fireClickDevice;
    // The selection is read only now, because the handler of the activity event may have changed
    // it or emptied the tree.
    if (wanted && m_tree.Selected()) {
        FireNodeEvent(kind == TREE_CLICK ? "OnClickAll" : "OnClickDevice", *m_tree.Selected()->node);
    }
}

void CDeviceTreePage::FireNodeEvent(std::string_view event, const TreeNode& node) const {
    // A node that the page has dropped from its records is no longer reported.
    if (!m_records.Holds(node)) return;
    // The event carries the stored values, which another control may have changed since this node
    // was taken.
    const TreeNodeRecord record = Current(node);
    Fire(event, {static_cast<int16_t>(record.page), static_cast<int16_t>(record.status), GbkToUtf8(record.devicetype),
                 GbkToUtf8(record.nodetype), GbkToUtf8(record.id)});
}

void CDeviceTreePage::OnItemDoubleClicked(const TreeNode& node) {
    FireNodeEvent("DClickDevice", node);
}

void CDeviceTreePage::OnItemDragged(const TreeNode& node, int x, int y) {
    // Online is judged by the stored record, not by the page's copy, so a camera that the store
    // does not know cannot be dragged out.
    const auto stored = Store().FindRecord(node.page, node.Id());
    if (!node.IsCamera() || !stored || !stored->IsOnline()) return;
    Fire("DragDeviceToPlay", {stored->page, GbkToUtf8(stored->devicetype), GbkToUtf8(stored->id),
                              static_cast<int16_t>(x), static_cast<int16_t>(y)});
}

Menu CDeviceTreePage::OnTreeRightClick(TreeItemData*) {
    OnTreeActivityMsg();
    return {};
}

// Expansion

void CDeviceTreePage::Expand(TreeItemData& item, bool expanded) {
    // Remembered before the item opens, since opening may fire an event whose handler deletes the
    // item.
    RememberExpansion(item, expanded);
    SetExpanded(item.node, expanded);
}

void CDeviceTreePage::RememberExpansion(const TreeItemData& item, bool expanded) {
    // Keyed by platform and ID rather than by item, so that it outlives a rebuild. A device listed
    // under two parents has one entry for both.
    if (m_recordExpand) m_expandMemory[{item.node->page, item.node->id}] = expanded;
}

void CDeviceTreePage::SetExpanded(const NodePtr& node, bool expanded) {
    TreeItemData* item = m_tree.ItemOf(*node);
    if (!item || item->expanded == expanded) return;
    m_tree.SetExpanded(*item, expanded);
    // Comes last because it may fire an event, after which `item` may be gone.
    if (expanded) OnItemExpanded(*item);
}

// Works through the tree level by level and opens or closes what has an entry in m_expandMemory.
// It uses SetExpanded and not Expand, so restoring does not overwrite what the operator chose.
void CDeviceTreePage::RestoreExpandState() {
    if (!m_tree.FirstRoot()) return;
    const NodePtr first = m_tree.FirstRoot()->node;
    SetExpanded(first, true);

    // From the top down, since expanding an item is what brings its children back from the store.
    Nodes waiting;
    const auto visitChildren = [&](const TreeItemData& parent) {
        for (const TreeItemData* child : parent.children) waiting.push_back(child->node);
    };
    visitChildren(m_tree.Top());
    for (size_t next = 0; next < waiting.size(); ++next) {
        // A copy of the pointer, since `waiting` grows while the node is in use.
        const NodePtr node = waiting[next];
        if (const auto memory = m_expandMemory.find({node->page, node->id}); memory != m_expandMemory.end()) {
            // Opened even if it was remembered as closed, so that its children come in and their
            // own states can be restored; the next line closes it again. The first root stays open
            // whatever was remembered. The map entry survives the events in between, because
            // entries are added or overwritten but never erased.
            SetExpanded(node, true);
            SetExpanded(node, memory->second || node == first);
        }
        // Looked up again, as a handler may have removed the item.
        if (const TreeItemData* item = m_tree.ItemOf(*node)) visitChildren(*item);
    }
}

// Placing

bool CDeviceTreePage::MatchesShowMode(const TreeNode& node) const {
    // Only cameras are filtered; groups stay, even if no camera below them matches.
    return !node.IsCamera() || m_showMode == SHOW_ALL || node.status == static_cast<uint32_t>(m_showMode);
}

TreeItemData* CDeviceTreePage::ParentItem(const TreeNode& node) {
    return FindItemById(node.ParentId());
}

// Several records may share an ID, and not all of them need have an item, so each is tried in
// turn.
TreeItemData* CDeviceTreePage::FindItemById(std::string_view id) {
    for (const NodePtr& node : m_records.WithId(id)) {
        if (TreeItemData* item = m_tree.ItemOf(*node)) return item;
    }
    return nullptr;
}

// Compares the platform as well: the same ID on another platform is another device.
bool CDeviceTreePage::IsShown(const TreeNode& node) {
    return std::ranges::any_of(m_records.WithId(node.Id()),
                               [&](const NodePtr& twin) { return twin->page == node.page && m_tree.ItemOf(*twin); });
}

TreeItemData* CDeviceTreePage::InsertChildNode(TreeItemData& parent, const NodePtr& node) {
    // A node with an empty ID must stay out, because PlaceBelow takes the empty parent ID for the
    // top level and would hang the top-level nodes below it.
    if (node->Id().empty() || node->IsRemoved() || m_tree.ItemOf(*node) || !MatchesShowMode(*node)) return nullptr;
    return &InsertChildItem(parent, FindInsertAfter(parent, *node), node);
}

TreeItemData& CDeviceTreePage::InsertChildItem(TreeItemData& parent, size_t row, const NodePtr& node) {
    TreeItemData& item = m_tree.InsertItem(parent, row, node, NeedsPlaceholder(*node));
    OnItemPlaced(item);
    return item;
}

// A binary search, so the siblings must already be in the current sort order. If they order as A,
// C, D, a node B gets row 1, after the only one that precedes it; if all precede it, the row is
// the number of siblings.
size_t CDeviceTreePage::FindInsertAfter(const TreeItemData& parent, const TreeNode& node) const {
    const auto next = std::ranges::partition_point(
        parent.children, [&](const TreeItemData* sibling) { return CNodeSorter::Precedes(*sibling->node, node); });
    return next - parent.children.begin();
}

// Goes level by level: each child that gets an item joins the list and is searched for children in
// turn. What lies below a hidden or removed node is not reached from it.
void CDeviceTreePage::PlaceBelow(TreeItemData& item) {
    std::vector<TreeItemData*> parents{&item};
    for (size_t next = 0; next < parents.size(); ++next) {
        TreeItemData& parent = *parents[next];
        for (const NodePtr& node : CNodeSorter::Sort(m_records.ChildrenOf(parent.node ? parent.node->Id() : ""))) {
            // Shows a device with two parents under the first one reached. It also ends the walk
            // when two nodes name each other as parent.
            if (IsShown(*node)) continue;
            TreeItemData* child = parent.node ? InsertChildNode(parent, node) : AddTopLevelItem(node);
            if (child) parents.push_back(child);
        }
    }
}

void CDeviceTreePage::Forget(const NodePtr& node) {
    m_records.Remove(node);
    if (TreeItemData* item = m_tree.ItemOf(*node)) m_tree.DeleteItem(*item);
}

// Needs m_root to be set. Expands through m_tree directly, so OnItemExpanded is not called and
// nothing is remembered.
TreeItemData& CDeviceTreePage::ShowOnlyRoot() {
    m_tree.DeleteAllItems();
    TreeItemData& root = m_tree.InsertItem(m_tree.Top(), 0, m_root, false);
    m_tree.SetExpanded(root, true);
    return root;
}

void CDeviceTreePage::AddSyntheticRoot(std::string caption) {
    m_rootCaption = std::move(caption);
    // The record's name is left empty, as Label gives m_rootCaption for this node. The caption is
    // set first, so that it is there when the item appears.
    m_root = m_records.Add(MakeRecord(SYNTHETIC_ROOT_ID, "", "", NODE_TYPE_GROUP));
    ShowOnlyRoot();
}

// Status

TreeNodeRecord CDeviceTreePage::Current(const TreeNode& node) const {
    // A device may be listed under two parents; each of its nodes is its own stored copy.
    auto stored = Store().FindRecord(node.page, node.Id(), node.ParentId());
    // Falls back to the device under any parent, and then to the page's own copy, so there is
    // always an answer.
    if (!stored) stored = Store().FindRecord(node.page, node.Id());
    return stored.value_or(node);
}

Nodes CDeviceTreePage::OfPlatform(int platID, Nodes nodes) const {
    std::erase_if(nodes, [&](const NodePtr& node) { return node->page != platID; });
    return nodes;
}

// Each node of the ID on that platform is handled by itself, since its copies may differ. A node
// that is already removed is not brought back by a status report.
void CDeviceTreePage::ChangeDeviceStatus(int platID, std::string_view id, uint32_t state) {
    for (const NodePtr& node : OfPlatform(platID, m_records.WithId(id))) {
        if (node->IsRemoved() || !TakesStatus(*node)) continue;
        TreeNodeRecord current = Current(*node);
        // Applied to a local copy, only to learn which status results; the store is not written
        // here.
        current.ApplyState(state);
        if (current.IsRemoved()) {
            OnNodeRemoved(node);
        } else if (current.IsOnline()) {
            ApplyOnline(node);
        } else {
            ApplyOffline(node, current.status);
        }
    }
    m_tree.Repaint();
}

void CDeviceTreePage::OnNodeRemoved(const NodePtr& node) {
    // Read before ApplyState replaces the status, as the parent's online count depends on it.
    const bool wasOnline = node->IsOnline();
    // Done even without an item, so that the node is not placed again by a later rebuild.
    node->ApplyState(NODE_STATUS_REMOVED);
    TreeItemData* item = m_tree.ItemOf(*node);
    if (!item) return;
    const bool camera = node->IsCamera();
    // Whatever the node is, its parent loses one from its total, and from its online count if it was online.
    if (!camera) m_tree.AdjustCounts(*item->parent, -wasOnline, -1);
    // Comes after the count change, which still needs item->parent.
    m_tree.DeleteItem(*item, camera);
}

/// Any node that is shown takes the online or offline picture. In a display mode that keeps it, a node without an
/// item enters the tree; in the other, its item goes. A node that is not a camera moves the online count of its
/// parent by one as its picture changes, and is counted once in the total as it goes.
void CDeviceTreePage::ApplyOnline(const NodePtr& node) {
    ApplyStatus(node, NODE_STATUS_ONLINE);
}

void CDeviceTreePage::ApplyOffline(const NodePtr& node, uint32_t status) {
    ApplyStatus(node, status);
}

void CDeviceTreePage::ApplyStatus(const NodePtr& node, uint32_t status) {
    const bool online = status == NODE_STATUS_ONLINE;
    const int image = online ? IMAGE_CAMERA : IMAGE_CAMERA + 1;
    const int32_t keeping = online ? NODE_STATUS_ONLINE : NODE_STATUS_OFFLINE;
    TreeItemData* item = m_tree.ItemOf(*node);
    // Compared before the status is set, because the picture may be derived from it. A repeated
    // report therefore stops below and does not move the counts twice.
    const bool unchanged = item && Image(*item) == image;
    // Kept even if the picture stays the same: two statuses that are not online look alike but can
    // differ for MatchesShowMode.
    node->status = status;
    if (unchanged) return;
    const bool camera = node->IsCamera();

    if (m_showMode == SHOW_ALL || m_showMode == keeping) {
        // With SHOW_ALL a node without an item is not hidden by the mode, so it is left alone, for
        // instance below a parent that was never opened.
        if (!item) return m_showMode == keeping ? EnterTree(node) : void();
        if (!camera && (online || m_showMode == SHOW_ALL)) m_tree.AdjustCounts(*item->parent, online ? 1 : -1, 0);
        return m_tree.ShowStatusImage(*item, image);
    }
    if (!item) return;
    if (!camera) m_tree.AdjustCounts(*item->parent, -1, -1);
    m_tree.DeleteItem(*item, camera);
}

/// A node that the display mode keeps now, at its place in the order, if its parent shows its children. A camera
/// must have the very status of the mode, as when the tree is built.
void CDeviceTreePage::EnterTree(const NodePtr& node) {
    TreeItemData* parent = ParentItem(*node);
    // A parent with a placeholder has not loaded its children yet, and this node will come with
    // them when it is opened.
    if (!parent || parent->placeholder || IsShown(*node) || !MatchesShowMode(*node)) return;
    const size_t row = FindInsertAfter(*parent, *node);
    if (!OpensFromStore(*node)) return PlaceBelow(InsertChildItem(*parent, row, node));
    // Closed, as one that was never opened: what lies below it comes back when it is opened.
    OnItemPlaced(m_tree.InsertItem(*parent, row, node, true));
}

// Settles a node by the status that it already has. A shown node is refreshed, or deleted if the
// mode hides it. Of the others only cameras are added, under the same conditions on the parent as
// in EnterTree.
void CDeviceTreePage::ShowStatus(const NodePtr& node) {
    if (TreeItemData* item = m_tree.ItemOf(*node)) {
        return MatchesShowMode(*node) ? m_tree.StatusChanged(*item) : m_tree.DeleteItem(*item);
    }
    TreeItemData* parent = ParentItem(*node);
    if (!node->IsCamera() || !parent || parent->placeholder || IsShown(*node)) return;
    if (TreeItemData* item = InsertChildNode(*parent, node)) PlaceBelow(*item);
}

// The platform is ignored: the top-level items are searched in order, and the first match ends the
// search.
bool CDeviceTreePage::SetDeviceBrightly(int /*platID*/, std::string_view id, bool bright) {
    for (TreeItemData* top : std::vector(m_tree.Top().children)) {
        if (SetItemBrightById(*top, id, bright)) return true;
    }
    return false;
}

TreeItemData* CDeviceTreePage::SetItemBrightById(TreeItemData& start, std::string_view id, bool bright) {
    // Both sides are folded, so "cam1" finds "CAM1". The rest of the page compares IDs as they
    // are.
    const std::string wanted = FoldCase(id);
    for (TreeItemData* item : CItemTree::Subtree(start)) {
        if (FoldCase(item->node->Id()) != wanted) continue;
        m_tree.SetItemBright(*item, bright);
        return item;
    }
    return nullptr;
}

// Sorting

int32_t CDeviceTreePage::SetSortRule(int16_t stype) {
    const bool rearrange = IsSortToApply();
    CNodeSorter::SetSortType(stype);
    if (rearrange) Redisplay();
    return 0;
}

void CDeviceTreePage::SortAgain() {
    // Either way this counts as a setting of the order. A page that rebuilds by itself opens only its root.
    if (!IsSortToApply()) return CNodeSorter::SetSortType(CNodeSorter::GetSortType());
    SetSortRule(CNodeSorter::GetSortType());
}

// Sorts nothing by itself; the order changes when the script answers with SetSortRule.
void CDeviceTreePage::OnSortMenuCommand(SortType type) const {
    Fire("SortEvent", {type});
}

Menu CDeviceTreePage::PrepareSortMenu(Menu menu) const {
    const SortType current = CNodeSorter::GetSortType();
    // The menu has no command for the order of arrival, so ascending by name is checked in its
    // place.
    const SortType marked = current == SORT_BY_ARRIVAL ? SORT_NAME_ASCENDING : current;
    const auto command = [&](const std::string& text, SortType type) {
        return MenuEntry{.text = text, .action = [=, this] { OnSortMenuCommand(type); }, .checked = type == marked};
    };
    const auto submenu = [&](const std::string& text, SortType ascending, SortType descending) {
        return MenuEntry{.text = text,
                         .submenu = {command(m_ascendingText, ascending), command(m_descendingText, descending)}};
    };
    // An entry without action and submenu is a separator. A menu of 3 entries grows to 6, an empty
    // one to 2, without a leading separator.
    if (!menu.empty()) menu.emplace_back();
    menu.push_back(submenu(m_sortByNameText, SORT_NAME_ASCENDING, SORT_NAME_DESCENDING));
    menu.push_back(submenu(m_sortByIdText, SORT_ID_ASCENDING, SORT_ID_DESCENDING));
    return menu;
}

// The labels take effect in menus prepared from then on, as a MenuEntry holds a copy of its text.
// The keys, "decsort:" included, are part of the text format and must keep their spelling.
bool CDeviceTreePage::LocaliseSortLabels(std::string_view utf8) {
    return ReadLabels(utf8, {{"idSort:", m_sortByIdText},
                             {"namesort:", m_sortByNameText},
                             {"ascsort:", m_ascendingText},
                             {"decsort:", m_descendingText}});
}
