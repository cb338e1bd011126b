#pragma once

#include "controls/device_tree/model/tree_page.h"

/// A group, as a platform page's menu offers it.
struct MyGroupEntry {
    NodePtr group;
    std::string name;  ///< GBK
};

/// Cameras for a group, from a platform page's menu.
struct AddToGroupRequest {
    NodePtr group;
    bool batch = false;  ///< a folder's cameras: those that a group holds already are reported once for all
};

/// The operator's own groups of cameras, gathered from any platform. The page owns its records; the script keeps
/// them between sessions as the my-group text. A camera is known by its platform and its ID.
class CMyGroupPage : public CDeviceTreePage {
public:
    explicit CMyGroupPage(PageOwner& owner);
    ~CMyGroupPage() override;

    /// The newest such page of the process, until it is destroyed: every platform page adds to its groups,
    /// whichever control it belongs to.
    static CMyGroupPage* Registered();

    /// Adds the text's records to those already held.
    bool SetMyGroupInfo(std::string_view text);
    std::string SaveMyGroupInfo() const;

    /// The groups that are shown, from the top: what a platform page's add-to-group menu offers.
    std::vector<MyGroupEntry> OnAddToMyGroupMsg();

    /// Cameras that are in any group already are left out and reported, once.
    void AddCameras(const AddToGroupRequest& request, const std::vector<TreeNodeRecord>& cameras);

    /// The script's answer to SureDelDev.
    bool IsDelDev(bool isDel);

    /// Takes every camera's status from the shared node store.
    void ChangeMyGroupAllItemState();

    void SetPlatformLabel(std::string utf8) { m_platformLabel = std::move(utf8); }

    Menu OnTreeRightClick(TreeItemData* item) override;
    void OnEndLabelEdit(const NodePtr& node, std::string_view utf8) override;
    bool InternationTree(std::string_view utf8) override;
    void Redisplay() override;

private:
    TreeNodeRecord Current(const TreeNode& node) const override { return node; }
    void OnItemPlaced(TreeItemData& item) override;
    /// A member that is removed is no member any more.
    void OnNodeRemoved(const NodePtr& node) override { Forget(node); }
    Nodes OfPlatform(int platID, Nodes nodes) const override;

    void PlaceAllUnderRootByKind();
    void PlaceWithAncestors(const NodePtr& node);
    void CreateGroup();
    void BeginRename(const TreeNode& group);
    void AskToDelete(const NodePtr& node);

    /// The groups in the order in which they were placed, with the names that the menu offers. Rebuilt with the
    /// tree; a new name is given to every entry of the old one.
    std::vector<MyGroupEntry> m_myGroups;
    NodePtr m_pendingDelete;
    std::string m_createText = "创建我的分组";
    std::string m_deleteText = "删除";
    std::string m_renameText = "重命名";
};
