/*
 * Picks one of four page kinds by number and supplies what each adds to the common platform page.
 * The first builds a right-click menu from the registered group page and hands the hits of a
 * search to the registered search page. The third gives and takes check boxes by the delivery
 * marks of its nodes, through the hooks for items being placed, filled or rebuilt. The fourth lets
 * video cameras open. Two sources are read: `m_records` has what the page has taken, and the store
 * has the platform's current records.
 */
#include "controls/device_tree/model/platform_variants.h"

#include <unordered_set>

#include "controls/device_tree/model/my_group_page.h"
#include "controls/device_tree/model/node_image.h"
#include "controls/device_tree/model/search_page.h"
#include "platform/text/text.h"

namespace {

/// The `SourceID`s of InternationShowIDAndShowMode. The two filters' commands have their display modes as IDs.
enum DisplayTextId { TEXT_SHOW_MODE, TEXT_SHOW_ALL, TEXT_SHOW_ID, TEXT_ID_HEADING, TEXT_NAME_HEADING, TEXT_LIST_TITLE };
// ShowModeMenu looks up a mode's label by passing the mode itself to DisplayText, so the numbers
// have to agree.
static_assert(TEXT_SHOW_ALL == SHOW_ALL);

}  // namespace

// A number outside 0 to 2, negative ones included, gives the tree of sub-devices.
std::unique_ptr<CPlatformPage> CreatePlatformPage(int npage, PageOwner& owner, int platID) {
    switch (npage) {
    case 0: return std::make_unique<CPlatformPage0>(owner, platID);
    case 1: return std::make_unique<CPlatformPage1>(owner, platID);
    case 2: return std::make_unique<CPlatformPage2>(owner, platID);
    default: return std::make_unique<CPlatformPage3>(owner, platID);
    }
}

// The operator's tree

std::string CPlatformPage0::Label(const TreeItemData& item) const {
    std::string label = CPlatformPage::Label(item);
    // "Gate  " has its last other character at 3, so erasing starts at 4. For a label of spaces
    // alone the search gives npos, which plus 1 is 0, and the whole label goes.
    label.erase(label.find_last_not_of(' ') + 1);
    // Every node of the top level carries counts, a camera too; counts are of what lies below.
    if (item.node->IsCamera() && item.parent->node) return label;
    // The item's own share is taken off first: 3 online of 5, with the item itself counted in
    // both, reads (2/4).
    return label + Format("(%d/%d)", item.online - item.countedOnline, item.total - item.countedCamera);
}

// Passes over the direct base, which answers true and does nothing, to reach the implementation of
// CDeviceTreePage.
bool CPlatformPage0::SetDeviceBrightly(int platID, std::string_view id, bool bright) {
    return CDeviceTreePage::SetDeviceBrightly(platID, id, bright);
}

// The sort labels are left alone when the first label cannot be read.
bool CPlatformPage0::InternationTree(std::string_view utf8) {
    return ReadLabels(utf8, {{"addgroup:", m_addToText}}) && LocaliseSortLabels(utf8);
}

void CPlatformPage0::SetDisplayText(int32_t sourceID, std::string_view utf8) {
    m_displayTexts[sourceID] = utf8;
}

std::string CPlatformPage0::DisplayText(int32_t sourceID) const {
    const auto text = m_displayTexts.find(sourceID);
    return text == m_displayTexts.end() ? "未设置" : text->second;
}

// The next list has to count as a first one, hence `m_firstLoad`; otherwise it would be taken for
// the children of its first record. The page is emptied before the store, so on failure the tree
// is already gone.
int16_t CPlatformPage0::RefreshTree() {
    EnableClickAll(false);
    m_tree.DeleteAllItems();
    ClearNodeMaps();
    m_firstLoad = true;
    return Store().ClearArea(m_platID) ? static_cast<int16_t>(m_platID) : TREE_REFRESH_FAILED;
}

// Searches what this page has taken, shown or not; children that it never received are not found.
// The name is matched on the page's copy, but the hit handed on is the current record.
void CPlatformPage0::SearchDevice(std::string_view condition) {
    std::vector<TreeNodeRecord> hits;
    {
        // One lock spans all the lookups, and it is released before the results page is touched.
        const CSharedStore::CLock lock(Store());
        for (const NodePtr& node : m_records.All()) {
            // Only what lies below the top level: a top-level node is a platform or a group.
            if (node->ParentId().empty() || node->DeviceType() != DEVICE_TYPE_VIDEO) continue;
            if (!MatchesCondition(node->Name(), condition)) continue;
            if (const TreeNodeRecord hit = Current(*node); !hit.IsRemoved()) hits.push_back(hit);
        }
    }
    std::ranges::reverse(hits);  // newest first
    if (CSearchResultPage* results = CSearchResultPage::Registered()) results->ShowHits(hits);
}

Menu CPlatformPage0::OnTreeRightClick(TreeItemData* item) {
    if (!CMyGroupPage::Registered()) return {};
    Select(item);
    // Both are asked for again after the selection instead of being carried across it.
    if (!m_tree.Selected() || !CMyGroupPage::Registered()) return {};
    const NodePtr node = m_tree.Selected()->node;

    Menu menu;
    for (const MyGroupEntry& entry : CMyGroupPage::Registered()->OnAddToMyGroupMsg()) {
        // The action captures the node pointer by value, so the node outlives its removal from the
        // tree while the menu is open. Whether the entry is enabled is settled now, not when it is
        // chosen.
        menu.push_back({.text = m_addToText + " " + GbkToUtf8(entry.name),
                        .action = [=, this, group = entry.group] { AddToGroup(*node, group); },
                        .enabled = m_rightMenuEnabled});
    }
    menu = PrepareSortMenu(std::move(menu));
    const MenuEntry showId{.text = DisplayText(TEXT_SHOW_ID), .action = [=, this] { ShowIdList(*node); }};
    menu.insert(menu.end(), {{}, ShowModeMenu(), {}, showId});
    return menu;
}

MenuEntry CPlatformPage0::ShowModeMenu() {
    const bool known = m_showMode == SHOW_ALL || m_showMode == NODE_STATUS_ONLINE;
    // A mode that is neither "all" nor "online" is marked as offline, so the menu always has a
    // marked entry.
    const int32_t marked = known ? m_showMode : NODE_STATUS_OFFLINE;
    MenuEntry entry{.text = DisplayText(TEXT_SHOW_MODE)};
    for (const int32_t mode : std::initializer_list<int32_t>{SHOW_ALL, NODE_STATUS_ONLINE, NODE_STATUS_OFFLINE}) {
        const auto choose = [=, this] {
            // The mode is applied before the script hears of it, and the event carries the sort
            // type in force as well.
            SetShowMode(mode);
            Fire("ShowModeType", {mode, CNodeSorter::GetSortType()});
        };
        entry.submenu.push_back({.text = DisplayText(mode), .action = choose, .checked = mode == marked});
    }
    return entry;
}

void CPlatformPage0::AddToGroup(const TreeNode& node, const NodePtr& group) {
    // The menu may have been open for a while, so the record and the group page are looked up
    // afresh and the request is dropped if either is gone.
    const auto stored = Store().FindRecord(m_platID, node.Id());
    CMyGroupPage* groups = CMyGroupPage::Registered();
    if (!stored || stored->IsRemoved() || !groups) return;
    if (stored->IsCamera()) return groups->AddCameras({group}, {*stored});
    // With its children undelivered, the folder's cameras are unknown; the script gets an error
    // instead of an empty addition.
    if (stored->childrenMark == MARK_UNDELIVERED) return Fire("ShowError", {TREE_ERROR_CHILDREN_UNKNOWN});
    groups->AddCameras({group, true}, CamerasBelow(*stored));
}

/// Depth first, and in each folder from the last child to the first.
std::vector<TreeNodeRecord> CPlatformPage0::CamerasBelow(const TreeNodeRecord& folder) const {
    // A stack takes the last entry first: for a folder with children A (a folder holding camera
    // a1) and camera b, the result is b, a1.
    std::vector<TreeNodeRecord> cameras;
    std::unordered_set<std::string> visited;
    for (std::vector waiting{folder}; !waiting.empty();) {
        const TreeNodeRecord next = waiting.back();
        waiting.pop_back();
        // An ID is handled once, which ends loops among folders and keeps a camera listed in two
        // of them from being added twice.
        if (!visited.insert(next.id).second) continue;
        if (next.IsCamera()) {
            cameras.push_back(next);
        } else {
            std::ranges::copy(Store().FindChildren(m_platID, next.Id()), std::back_inserter(waiting));
        }
    }
    return cameras;
}

// Lists the node and, for a folder, its direct children in the current sibling order. They come
// from the page's records, so a child hidden by the display mode is listed too.
void CPlatformPage0::ShowIdList(const TreeNode& node) const {
    IdList list{.title = DisplayText(TEXT_LIST_TITLE),
                .headings = {DisplayText(TEXT_NAME_HEADING), DisplayText(TEXT_ID_HEADING)}};
    const auto addRow = [&](const TreeNode& row) { list.rows.push_back({GbkToUtf8(row.name), GbkToUtf8(row.id)}); };
    addRow(node);
    if (!node.IsCamera()) {
        for (const NodePtr& child : CNodeSorter::Sort(m_records.ChildrenOf(node.Id()))) addRow(*child);
    }
    if (m_view) m_view->ShowIdList(list);
}

// The tree with check boxes

bool CPlatformPage2::MatchesShowMode(const TreeNode& node) const {
    // Top-level nodes pass whatever the mode, so what lies below them keeps a place to hang from.
    return node.ParentId().empty() || CPlatformPage::MatchesShowMode(node);
}

void CPlatformPage2::OnItemPlaced(TreeItemData& item) {
    // A top-level node is known whole once its children are; below, the second mark says so.
    const char mark = item.parent == &m_tree.Top() ? item.node->childrenMark : item.node->secondMark;
    m_tree.SetHasCheckBox(item, mark == MARK_DELIVERED);
}

void CPlatformPage2::OnChildrenComing(TreeItemData& item, bool delivered) {
    if (delivered) {
        // A delivery makes the children known, which is the condition for the box. Children from
        // the store only need the marks worked out again.
        m_tree.SetHasCheckBox(item, true);
    } else {
        m_tree.UpdateCheckMarks(item);
    }
}

void CPlatformPage2::OnRebuilt() {
    for (TreeItemData* root : m_tree.Top().children) m_tree.UpdateCheckMarks(*root);
}

// Each checked camera gives "id,name,platform|": ID 1001 named Gate on platform 2 gives
// "1001,Gate,2|". The text is empty when none is checked.
std::string CPlatformPage2::GetMutiSelDeviceInfo() {
    std::string text;
    for (const TreeItemData* item : m_tree.AllItems()) {
        if (item->check == CHECK_CLEAR || !item->hasCheckBox || !item->node->IsCamera()) continue;
        text += Format("%s,%s,%d|", GbkToUtf8(item->node->id).c_str(), GbkToUtf8(item->node->name).c_str(), m_platID);
    }
    return text;
}

// Decides whether an item has a box, not whether it is ticked: CHECK_CLEAR gives the box,
// CHECK_NO_BOX takes it away, and other states are ignored. Every shown item with the ID is
// affected, in any case of letters.
void CPlatformPage2::SetItemCheckState(std::string_view id, CheckState state) {
    if (state != CHECK_NO_BOX && state != CHECK_CLEAR) return;
    for (const NodePtr& node : m_records.WithIdInAnyCase(id)) {
        if (TreeItemData* item = m_tree.ItemOf(*node)) m_tree.SetHasCheckBox(*item, state == CHECK_CLEAR);
    }
}

// Unticks the boxes that exist, and adds those that have become due since the items were placed.
void CPlatformPage2::SetAllItemhasCheck() {
    for (TreeItemData* item : m_tree.AllItems()) {
        if (item->hasCheckBox) {
            if (item->check != CHECK_CLEAR) m_tree.SetItemCheckState(*item, CHECK_CLEAR);
            continue;
        }
        // The page's copy may lag behind the store. Writing the mark back lets OnItemPlaced decide
        // the same way when the item is placed again.
        item->node->secondMark = Current(*item->node).secondMark;
        if (item->node->secondMark == MARK_DELIVERED) m_tree.SetHasCheckBox(*item, true);
    }
}

// The tree of sub-devices

CPlatformPage3::CPlatformPage3(PageOwner& owner, int platID) : CPlatformPage(owner, platID) {
    m_recordExpand = false;
    // Reporting is on from the start; ReportClicks later switches this same setting.
    EnableClickDevice(true);
}

int CPlatformPage3::OwnImage(const TreeItemData& item) const {
    // The top level is built as on every page; the device's own picture is for what lies below.
    const bool below = item.parent->node != nullptr;
    // The top of the tree has no node, so an item whose parent lacks one is at the top level.
    return item.node->IsCamera() && below ? DeviceTypeImage(*item.node) : CPlatformPage::OwnImage(item);
}

// Besides folders, a video camera can open; cameras of other types stay leaves.
bool CPlatformPage3::CanHaveChildren(const TreeNodeRecord& node) const {
    return !node.IsCamera() || node.DeviceType() == DEVICE_TYPE_VIDEO;
}
