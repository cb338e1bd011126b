/*
 * Builds the whole tree from the matrix configuration in the constructor: one root, its units, and
 * their cameras. The queries read the configuration, not the tree, while the event handlers turn a
 * camera node's text IDs back into numbers.
 */
#include "controls/device_tree/model/analog_page.h"

#include <utility>

#include "controls/device_tree/model/tree_text.h"
#include "platform/text/text.h"

CAnalogCameraPage::CAnalogCameraPage(PageOwner& owner, MatrixConfig config)
    : CDeviceTreePage(owner, PLAT_ID_ANALOG), m_config(std::move(config)) {
    // Must come first, as the loop hangs every unit under this root.
    AddSyntheticRoot("模拟镜头");
    SetDetailedTips(true);
    for (const MatrixUnitRecord& unit : m_config.units) {
        TreeItemData& item = Append(*m_tree.FirstRoot(), unit.id, unit.name, NODE_TYPE_UNIT);
        for (const AnalogCameraRecord& camera : unit.cameras) Append(item, camera.id, camera.name, NODE_TYPE_CAMERA);
        // Only the first unit starts open.
        if (item.row == 0) m_tree.SetExpanded(item, true);
    }
}

TreeItemData& CAnalogCameraPage::Append(TreeItemData& parent, int32_t id, std::string_view name, int nodeType) {
    // The parent's ID goes into the record, which is how the event handlers find a camera's unit.
    TreeNode node{MakeRecord(std::to_string(id), parent.node->Id(), name, nodeType)};
    node.status = NODE_STATUS_ONLINE;  // the matrix reports none, and its cameras can always be switched
    return m_tree.InsertItem(parent, parent.children.size(), std::make_shared<TreeNode>(node), false);
}

std::string CAnalogCameraPage::GetMUIDList() const {
    std::string list;
    // Units 3 and 7 give "3|7"; no units give an empty string.
    for (const MatrixUnitRecord& unit : m_config.units) list += (list.empty() ? "" : "|") + std::to_string(unit.id);
    return list;
}

std::string CAnalogCameraPage::GetTrunkInfoList(int32_t unitID) const {
    const auto unit = std::ranges::find(m_config.units, unitID, &MatrixUnitRecord::id);
    // An unknown unit gives the same empty text as a unit without trunks.
    if (unit == m_config.units.end()) return {};
    std::string list;
    for (const TrunkRecord& trunk : unit->trunks) {
        list += (list.empty() ? "" : "|") + GbkToUtf8(trunk.lensid) + "," + std::to_string(trunk.id);
    }
    return list;
}

std::optional<int32_t> CAnalogCameraPage::GetMUIDByCameraID(int32_t cameraID) const {
    for (const MatrixUnitRecord& unit : m_config.units) {
        // If a camera ID occurs in several units, the first one wins.
        if (std::ranges::count(unit.cameras, cameraID, &AnalogCameraRecord::id) != 0) return unit.id;
    }
    return std::nullopt;
}

std::string CAnalogCameraPage::TakeErrorText() {
    std::string text = std::exchange(m_config.errors, {});
    // If there is no text but line ends, the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of('\n') + 1);
    return GbkToUtf8(text);
}

void CAnalogCameraPage::OnItemDoubleClicked(const TreeNode& node) {
    if (node.IsCamera()) Fire("DClickAnalogCamera", {std::atoi(node.parentid), std::atoi(node.id)});
}

void CAnalogCameraPage::OnItemDragged(const TreeNode& node, int x, int y) {
    if (node.IsCamera()) Fire("DragAnalogCameraToPlay", {std::atoi(node.parentid), std::atoi(node.id), x, y});
}
