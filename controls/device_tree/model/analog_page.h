#pragma once

#include "controls/device_tree/model/matrix_config.h"
#include "controls/device_tree/model/node_image.h"
#include "controls/device_tree/model/tree_page.h"

/// The units of the analog matrix and their cameras. They are no platform devices: they have no status, stay out
/// of the shared node store, and have events of their own.
class CAnalogCameraPage : public CDeviceTreePage {
public:
    CAnalogCameraPage(PageOwner& owner, MatrixConfig config);

    std::string GetMUIDList() const;
    std::string GetTrunkInfoList(int32_t unitID) const;
    std::optional<int32_t> GetMUIDByCameraID(int32_t cameraID) const;

    /// The messages about repeated IDs, once.
    std::string TakeErrorText();

    void OnItemDoubleClicked(const TreeNode& node) override;
    void OnItemDragged(const TreeNode& node, int x, int y) override;

private:
    TreeNodeRecord Current(const TreeNode& node) const override { return node; }
    /// Its root and units keep their closed pictures, open or not.
    int OwnImage(const TreeItemData& item) const override { return NodeImage(*item.node, false); }
    TreeItemData& Append(TreeItemData& parent, int32_t id, std::string_view name, int nodeType);

    MatrixConfig m_config;
};
