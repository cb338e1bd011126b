#include "controls/device_tree/model/my_group_page.h"

#include <unordered_set>
#include <utility>

#include "controls/device_tree/model/tree_text.h"
#include "platform/text/text.h"

namespace {

constexpr size_t MAX_CREATED_GROUPS = 10;

CMyGroupPage* g_registered = nullptr;

}  // namespace

CMyGroupPage::CMyGroupPage(PageOwner& owner) : CDeviceTreePage(owner, PLAT_ID_MY_GROUP) {
    AddSyntheticRoot("我的分组");
    SetDetailedTips(true);
    g_registered = this;
}

CMyGroupPage::~CMyGroupPage() {
    if (g_registered == this) g_registered = nullptr;
}

CMyGroupPage* CMyGroupPage::Registered() {
    return g_registered;
}

bool CMyGroupPage::SetMyGroupInfo(std::string_view text) {
    const NodeList list = ReadMyGroupText(text);
    for (const TreeNodeRecord& record : list.records) {
        const bool held = !CDeviceTreePage::OfPlatform(record.page, m_records.WithId(record.Id())).empty();
        if (!held) m_records.Add(record);
    }
    if (!list.accepted) return false;
    PlaceAllUnderRootByKind();
    SetExpanded(m_root, true);
    return true;
}

std::string CMyGroupPage::SaveMyGroupInfo() const {
    std::vector<TreeNodeRecord> records;
    for (const NodePtr& node : m_records.All()) {
        if (node != m_root) records.push_back(*node);
    }
    return WriteMyGroupText(records);
}

void CMyGroupPage::Redisplay() {
    ShowOnlyRoot();
    m_myGroups.clear();
    PlaceAllUnderRootByKind();
}

/// Groups, then cameras: the node types written exactly so, as this page writes them.
void CMyGroupPage::PlaceAllUnderRootByKind() {
    const Nodes nodes = CNodeSorter::Sort(m_records.All());
    for (const std::string_view kind : {"5", "8"}) {
        for (const NodePtr& node : nodes) {
            if (node->nodetype == kind && MatchesShowMode(*node)) PlaceWithAncestors(node);
        }
    }
}

void CMyGroupPage::OnItemPlaced(TreeItemData& item) {
    if (!item.node->IsCamera()) m_myGroups.push_back({item.node, item.node->name});
}

/// A node whose line of parents breaks off, or runs in a circle, stays out of the tree.
void CMyGroupPage::PlaceWithAncestors(const NodePtr& node) {
    Nodes line{node};
    std::unordered_set<const TreeNode*> visited;
    TreeItemData* parent;
    while (!(parent = ParentItem(*line.back()))) {
        const Nodes parents = m_records.WithId(line.back()->ParentId());
        if (parents.empty() || !visited.insert(parents.front().get()).second) return;
        line.push_back(parents.front());
    }
    for (; parent && !line.empty(); line.pop_back()) parent = InsertChildNode(*parent, line.back());
}

std::vector<MyGroupEntry> CMyGroupPage::OnAddToMyGroupMsg() {
    return m_myGroups;
}

void CMyGroupPage::AddCameras(const AddToGroupRequest& request, const std::vector<TreeNodeRecord>& cameras) {
    const NodePtr& group = request.group;
    bool reported = false;
    for (TreeNodeRecord camera : cameras) {
        if (!CDeviceTreePage::OfPlatform(camera.page, m_records.WithIdInAnyCase(camera.Id())).empty()) {
            // At once, and for a folder's cameras once. The handler may change the tree: the group is found anew.
            if (!request.batch || !std::exchange(reported, true)) {
                Fire("ShowError", {request.batch ? TREE_ERROR_SOME_CAMERAS_IN_GROUP : TREE_ERROR_CAMERA_IN_GROUP});
            }
            continue;
        }
        TreeItemData* groupItem = m_tree.ItemOf(*group);
        if (!groupItem) continue;
        // Last, and whatever the display mode: the operator sees what was added until the group is sorted again.
        SetField(camera.parentid, group->Id());
        InsertChildItem(*groupItem, groupItem->children.size(), m_records.Add(camera));
        Expand(*groupItem);
    }
    SortAgain();
}

// Status

/// The platform's reports do not say which platform they come from, so a script may well name the wrong one.
Nodes CMyGroupPage::OfPlatform(int platID, Nodes nodes) const {
    std::erase(nodes, m_root);
    Nodes exact = CDeviceTreePage::OfPlatform(platID, nodes);
    if (exact.empty() && !nodes.empty()) exact.push_back(nodes.back());
    return exact;
}

void CMyGroupPage::ChangeMyGroupAllItemState() {
    for (const NodePtr& node : m_records.All()) {
        const auto stored = Store().FindRecord(node->page, node->Id());
        if (!stored || stored->DeviceType() != DEVICE_TYPE_VIDEO) continue;
        node->status = stored->status;
        ShowStatus(node);
    }
}

// The menu

Menu CMyGroupPage::OnTreeRightClick(TreeItemData* item) {
    Select(item);
    if (!m_tree.Selected()) return {};
    const NodePtr node = m_tree.Selected()->node;
    if (node == m_root) return PrepareSortMenu({{m_createText, [this] { CreateGroup(); }}});

    Menu menu;
    if (!node->IsCamera()) menu.push_back({m_renameText, [=, this] { BeginRename(*node); }});
    menu.push_back({m_deleteText, [=, this] { AskToDelete(node); }});
    return PrepareSortMenu(std::move(menu));
}

void CMyGroupPage::CreateGroup() {
    if (m_myGroups.size() >= MAX_CREATED_GROUPS) return Fire("ShowError", {TREE_ERROR_TOO_MANY_GROUPS});
    auto time = std::chrono::system_clock::now();
    while (!m_records.WithId(MakeTimeStamp20(time)).empty()) time += std::chrono::milliseconds(1);
    const auto group = MakeRecord(MakeTimeStamp20(time), SYNTHETIC_ROOT_ID, MakeTimeStamp17(time), NODE_TYPE_UNIT);
    InsertChildNode(*m_tree.FirstRoot(), m_records.Add(group));
    SetExpanded(m_root, true);
    SortAgain();
}

void CMyGroupPage::BeginRename(const TreeNode& group) {
    const TreeItemData* item = m_tree.ItemOf(group);
    if (item && m_view) m_view->EditLabel(*item);
}

void CMyGroupPage::OnEndLabelEdit(const NodePtr& node, std::string_view utf8) {
    const std::string name = Utf8ToGbk(TrimBlanks(utf8));
    if (name.empty() || name == node->Name()) return;
    if (name.size() >= sizeof(node->name)) return Fire("ShowError", {TREE_ERROR_NAME_TOO_LONG});
    if (!IsValidGroupName(name)) return Fire("ShowError", {TREE_ERROR_NAME_INVALID});
    if (std::ranges::any_of(m_records.All(), [&](const NodePtr& other) { return other->Name() == name; })) {
        return Fire("ShowError", {TREE_ERROR_NAME_IN_USE});
    }
    for (MyGroupEntry& entry : m_myGroups) {
        if (entry.name == node->Name()) entry.name = name;
    }
    SetField(node->name, name);
    m_tree.Repaint();
    SortAgain();
}

void CMyGroupPage::AskToDelete(const NodePtr& node) {
    m_pendingDelete = node;
    Fire("SureDelDev");
}

bool CMyGroupPage::IsDelDev(bool isDel) {
    const NodePtr node = std::exchange(m_pendingDelete, nullptr);
    if (!isDel) return true;
    if (!node || !m_records.Holds(*node)) return false;
    Forget(node);
    std::erase_if(m_myGroups, [&](const MyGroupEntry& entry) { return entry.group == node; });
    return true;
}

bool CMyGroupPage::InternationTree(std::string_view utf8) {
    const bool complete = ReadLabels(utf8, {{"mygroup:", m_rootCaption},
                                            {"creategroup:", m_createText},
                                            {"delete:", m_deleteText},
                                            {"rename:", m_renameText}});
    m_tree.Repaint();
    return complete && LocaliseSortLabels(utf8);
}
