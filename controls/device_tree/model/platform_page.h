#pragma once

#include <optional>
#include <unordered_set>

#include "controls/device_tree/model/tree_page.h"
#include "controls/device_tree/model/tree_text.h"

/// The failure result of RefreshTree and refreshOtherTree.
inline constexpr int16_t TREE_REFRESH_FAILED = 509;

/// The tree of one platform: fed by the script's device lists, backed by the shared node store.
/// What it leaves empty or virtual is filled in by the four variants.
class CPlatformPage : public CDeviceTreePage {
public:
    /// The first accepted list builds the tree; each later one brings the children of its first record.
    bool SetTreeData(std::string_view text);

    /// Tells the script that a delivery is over, whatever became of it.
    void EndDelivery();

    /// Shows the store's top-level nodes, their children, and the children of the nodes in `loadedParents`; the
    /// rest returns as items are expanded. False when the store has no top-level node.
    bool RebuildFromStore(std::unordered_set<std::string> loadedParents = {});

    /// Keeps all that was loaded, so that another order changes neither the counts nor what a search finds.
    void Redisplay() override;
    int16_t RefreshOtherTree();
    void DeleteTree();

    std::optional<TreeNodeRecord> LookupRecord(std::string_view id) const;
    void ChangeDeviceStatus(int platID, std::string_view id, uint32_t state) override;
    bool SelectItemById(std::string_view id);

    /// Selects the first top-level item and gives its record.
    std::optional<TreeNodeRecord> SelRootItem();

    /// Stops reporting clicks.
    void Free();

    bool SetDeviceBrightly(int, std::string_view, bool) override { return true; }
    virtual void ReSetTree() { SelRootItem(); }
    virtual int16_t RefreshTree() { return 0; }
    virtual void SearchDevice(std::string_view /*condition*/) {}
    virtual void SetRightMenuEnabled(bool /*enabled*/) {}
    virtual void SetDisplayText(int32_t /*sourceID*/, std::string_view /*utf8*/) {}
    virtual std::string GetMutiSelDeviceInfo() { return {}; }
    virtual void SetItemCheckState(std::string_view /*id*/, CheckState /*state*/) {}
    virtual void SetAllItemhasCheck() {}

protected:
    CPlatformPage(PageOwner& owner, int platID) : CDeviceTreePage(owner, platID) { SetDragEnabled(false); }

    virtual bool CanHaveChildren(const TreeNodeRecord& node) const { return !node.IsCamera(); }

    /// The item is about to get its children, from a delivery or from the store.
    virtual void OnChildrenComing(TreeItemData& /*item*/, bool /*delivered*/) {}

    virtual void OnRebuilt() {}

    /// Stops or resumes what Free stops; every rebuilding of the tree resumes it.
    virtual void ReportClicks(bool report) { EnableClickAll(report); }

    /// Empties the collections; the next delivery ends with DisplayFinish.
    void ClearNodeMaps();

    bool m_firstLoad = true;

private:
    bool NeedsPlaceholder(const TreeNode& node) const override;
    bool OpensFromStore(const TreeNode& node) const override { return CanHaveChildren(node); }
    /// A node at the top level shows no status; its stored copy keeps it.
    bool TakesStatus(const TreeNode& node) const override { return !node.ParentId().empty(); }
    TreeItemData* ParentItem(const TreeNode& node) override;
    void OnItemExpanded(TreeItemData& item) override;

    NodePtr Take(const TreeNodeRecord& record);
    std::optional<Nodes> TakeList(NodeList list);
    void MarkDelivered(std::string_view id);
    void ShowFirstDelivery(bool expand);
    bool ShowLaterDelivery(std::string_view anchorId, const Nodes& children);
    /// Places a delivery's nodes below the item that asked for them.
    void InsertLoadedChildren(TreeItemData& item, const Nodes& children);

    bool m_displayPending = false;
};
