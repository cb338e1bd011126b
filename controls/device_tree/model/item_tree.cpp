/*
 * Keeps the tree's items together with what is derived from them: row numbers, camera counts
 * summed up through the ancestors, and the number of children in each check state. The items live
 * in m_items under their node's address, and parents hold pointers to them. The methods update the
 * derived values along with each change and tell the observer, with insertions, removals and
 * clearing enclosed in begin and end calls.
 */
#include "controls/device_tree/model/item_tree.h"

#include <algorithm>
#include <utility>

namespace {

// Each row must equal the item's position, since DeleteItem erases by it.
void Renumber(TreeItemData& parent, size_t from) {
    for (size_t row = from; row < parent.children.size(); ++row) parent.children[row]->row = static_cast<int>(row);
}

/// An online count that would go below 0 stays 0: a count that a status change lowered for a group may meet the
/// loss of a camera that it counted.
void AddToCounts(TreeItemData* item, int online, int total) {
    if (online == 0 && total == 0) return;
    for (; item; item = item->parent) {
        // A count of 1 lowered by 3 gives max(-2, 0), so 0. One already at -2 is not lowered
        // further but can still rise. The total has no such floor.
        item->online = std::max(item->online + online, std::min(item->online, 0));
        item->total += total;
    }
}

void Recount(TreeItemData& item) {
    const bool camera = item.node->IsCamera(), online = camera && item.node->IsOnline();
    // The item remembers what it last added, so only the difference travels up and a repeated call
    // changes nothing. A camera that goes offline sends -1 online and 0 total.
    AddToCounts(&item, online - std::exchange(item.countedOnline, online),
                camera - std::exchange(item.countedCamera, camera));
}

// The item must have a parent, so this is not for the top item. The parent's tallies must add up
// to its number of children, which is why the check state is changed together with them.
void StoreCheck(TreeItemData& item, CheckState state) {
    --item.parent->childrenByCheck[item.check];
    ++item.parent->childrenByCheck[state];
    item.check = state;
}

void PushCheckDown(TreeItemData& item) {
    for (TreeItemData* below : CItemTree::Subtree(item)) {
        if (below == &item) continue;
        // A first child goes by hasCheckBox, the others by whether they show a box now. So a first
        // child can gain a box here, but a later sibling cannot.
        const bool boxed = below->row == 0 ? below->hasCheckBox : below->check != CHECK_NO_BOX;
        StoreCheck(*below, boxed ? item.check : CHECK_NO_BOX);
    }
}

/// The siblings that have a box decide: all in the item's state, and the parent takes it; else it is partial. A box
/// taken away is carried up too, and takes the box of a parent that has no other boxed child.
void CarryCheckUp(TreeItemData& item) {
    CheckState state = item.check;
    for (TreeItemData* above = item.parent; above->node; above = above->parent) {
        // With five children, two of them without a box, boxes is 3: a set item makes its parent
        // set only if three children are set.
        const int boxes = static_cast<int>(above->children.size()) - above->childrenByCheck[CHECK_NO_BOX];
        const bool shared = state == CHECK_NO_BOX ? boxes == 0 : above->childrenByCheck[state] == boxes;
        // Once partial, the state stays partial for all higher ancestors.
        if (!shared) state = CHECK_PARTIAL;
        // A parent without a box gets none, but the walk goes on above it.
        if (above->check != CHECK_NO_BOX) StoreCheck(*above, state);
    }
}

}  // namespace

TreeItemData* CItemTree::ItemOf(const TreeNode& node) {
    const auto found = m_items.find(&node);
    return found == m_items.end() ? nullptr : &found->second;
}

std::vector<TreeItemData*> CItemTree::Subtree(TreeItemData& item) {
    std::vector<TreeItemData*> items;
    for (std::vector<TreeItemData*> waiting{&item}; !waiting.empty();) {
        TreeItemData* next = items.emplace_back(waiting.back());
        waiting.pop_back();
        // Children are stacked in reverse, so they come off in display order. The item itself is
        // always first, which AllItems relies on to leave out the top.
        waiting.insert(waiting.end(), next->children.rbegin(), next->children.rend());
    }
    return items;
}

std::vector<TreeItemData*> CItemTree::AllItems() {
    std::vector<TreeItemData*> items = Subtree(m_top);
    items.erase(items.begin());
    return items;
}

TreeItemData& CItemTree::InsertItem(TreeItemData& parent, size_t row, NodePtr node, bool placeholder) {
    Tell(&IItemObserver::BeginInsert, parent, static_cast<int>(row));
    // The key must be read before the node is moved in the next line. A node can have only one
    // item, since its address is the key.
    TreeItemData& item = m_items[node.get()];
    item = {.node = std::move(node), .parent = &parent, .placeholder = placeholder};
    parent.children.insert(parent.children.begin() + static_cast<ptrdiff_t>(row), &item);
    ++parent.childrenByCheck[item.check];
    Renumber(parent, row);
    // Needs the parent link set above, or the counts would not reach the ancestors.
    Recount(item);
    Tell(&IItemObserver::EndInsert);
    return item;
}

void CItemTree::DeleteItem(TreeItemData& item, bool uncount) {
    const std::vector<TreeItemData*> doomed = Subtree(item);
    // Done while the items still exist, so that no observer meets a selection that is already
    // deleted.
    if (std::ranges::count(doomed, m_selected) != 0) Select(nullptr);

    Tell(&IItemObserver::BeginRemove, item);
    TreeItemData& parent = *item.parent;
    // Without uncount the ancestors keep the counts of the removed cameras.
    if (uncount) AddToCounts(&parent, -item.online, -item.total);
    --parent.childrenByCheck[item.check];
    parent.children.erase(parent.children.begin() + item.row);
    // The item still holds its old row here. Removing row 1 of four turns rows 2 and 3 into 1 and
    // 2.
    Renumber(parent, item.row);
    // This destroys the item passed in as well; it must not be used afterwards.
    for (TreeItemData* gone : doomed) m_items.erase(gone->node.get());
    Tell(&IItemObserver::EndRemove);
}

void CItemTree::DeleteAllItems() {
    Tell(&IItemObserver::BeginClear);
    // No SelectionChanged is sent; the clear calls have to tell observers that the selection is
    // gone.
    m_selected = nullptr;
    m_top = {};
    m_items.clear();
    Tell(&IItemObserver::EndClear);
}

void CItemTree::Select(TreeItemData* item) {
    m_selected = item;
    Tell(&IItemObserver::SelectionChanged);
}

void CItemTree::SetExpanded(TreeItemData& item, bool expanded) {
    item.expanded = expanded;
    if (const int type = item.node->NodeType();
        type == NODE_TYPE_PLATFORM || type == NODE_TYPE_GROUP || type == NODE_TYPE_UNIT) {
        item.statusImage.reset();  // it shows whether it is open
    }
    Tell(&IItemObserver::ExpansionChanged, item);
}

void CItemTree::DropPlaceholder(TreeItemData& item) {
    // Only the first call tells the observer; later ones find the flag already down.
    if (std::exchange(item.placeholder, false)) Tell(&IItemObserver::ExpansionChanged, item);
}

void CItemTree::SetItemBright(TreeItemData& item, bool bright) {
    item.bright = bright;
    Tell(&IItemObserver::BrightChanged);
}

void CItemTree::StatusChanged(TreeItemData& item) {
    // Drops a picture set by ShowStatusImage. The node's status must be up to date before the
    // call, because Recount reads it.
    item.statusImage.reset();
    Recount(item);
    Repaint();
}

void CItemTree::ShowStatusImage(TreeItemData& item, int image) {
    item.statusImage = image;
    Recount(item);
    Repaint();
}

void CItemTree::AdjustCounts(TreeItemData& from, int online, int total) {
    // Leaves the item's remembered share alone, so a later Recount does not take this change back.
    AddToCounts(&from, online, total);
}

void CItemTree::Repaint() {
    Tell(&IItemObserver::LooksChanged);
}

void CItemTree::SetItemCheckState(TreeItemData& item, CheckState state, bool pushDown) {
    // The new state must be stored first, because CarryCheckUp counts it among the siblings.
    StoreCheck(item, state);
    if (pushDown && state != CHECK_NO_BOX) PushCheckDown(item);
    CarryCheckUp(item);
    Repaint();
}

void CItemTree::UpdateCheckMarks(TreeItemData& item) {
    if (item.children.empty()) {
        // A placeholder whose children have not been delivered has nothing to derive a state from,
        // so it shows no box; any other childless item starts clear.
        const bool unknownBelow = item.placeholder && item.node->secondMark != MARK_DELIVERED;
        return SetItemCheckState(item, unknownBelow ? CHECK_NO_BOX : CHECK_CLEAR);
    }
    const CheckState first = item.children.front()->check;
    // Unlike in CarryCheckUp, children without a box count too: two set and one without a box make
    // the item partial.
    const bool shared = item.childrenByCheck[first] == static_cast<int>(item.children.size());
    SetItemCheckState(item, shared ? first : CHECK_PARTIAL);
}

void CItemTree::SetHasCheckBox(TreeItemData& item, bool hasCheckBox) {
    item.hasCheckBox = hasCheckBox;
    if (hasCheckBox) {
        // The children decide the state, so the box stays away if none of them has one.
        UpdateCheckMarks(item);
    } else {
        SetItemCheckState(item, CHECK_NO_BOX);
    }
}

void CItemTree::ToggleCheck(TreeItemData& item) {
    // A partial item becomes set, not clear, and its new state goes down to the items below.
    if (item.check != CHECK_NO_BOX) SetItemCheckState(item, item.check == CHECK_SET ? CHECK_CLEAR : CHECK_SET, true);
}
