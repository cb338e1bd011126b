#pragma once

#include "controls/device_tree/model/platform_page.h"

/// The operator's full tree: counts, dragging, search, bold marks and the right-click menu.
class CPlatformPage0 : public CPlatformPage {
public:
    CPlatformPage0(PageOwner& owner, int platID) : CPlatformPage(owner, platID) { SetDragEnabled(true); }

    std::string Label(const TreeItemData& item) const override;
    Menu OnTreeRightClick(TreeItemData* item) override;

    bool SetDeviceBrightly(int platID, std::string_view id, bool bright) override;
    bool InternationTree(std::string_view utf8) override;

    /// Empties the tree and the platform's store, so that the script can deliver both anew. Clicks are reported
    /// again once that delivery has ended.
    int16_t RefreshTree() override;
    void SearchDevice(std::string_view condition) override;
    void SetRightMenuEnabled(bool enabled) override { m_rightMenuEnabled = enabled; }
    void SetDisplayText(int32_t sourceID, std::string_view utf8) override;

private:
    /// The first sort rule of the process, or the first after `free`, sets the order up: there is nothing to
    /// rearrange yet. Every later one rebuilds, even in the order of arrival.
    bool IsSortToApply() const override { return !CNodeSorter::IsSortNeverSet(); }

    void AddToGroup(const TreeNode& node, const NodePtr& group);
    std::vector<TreeNodeRecord> CamerasBelow(const TreeNodeRecord& folder) const;
    MenuEntry ShowModeMenu();
    void ShowIdList(const TreeNode& node) const;
    std::string DisplayText(int32_t sourceID) const;

    bool m_rightMenuEnabled = true;
    std::string m_addToText = "加入";
    std::map<int32_t, std::string> m_displayTexts;
};

/// A plain tree.
class CPlatformPage1 : public CPlatformPage {
public:
    CPlatformPage1(PageOwner& owner, int platID) : CPlatformPage(owner, platID) {}
};

/// A tree with check boxes. A folder has one only once its children are known.
class CPlatformPage2 : public CPlatformPage {
public:
    CPlatformPage2(PageOwner& owner, int platID) : CPlatformPage(owner, platID) { m_recordExpand = false; }

    void ReSetTree() override { SetAllItemhasCheck(); }
    std::string GetMutiSelDeviceInfo() override;
    void SetItemCheckState(std::string_view id, CheckState state) override;
    void SetAllItemhasCheck() override;

private:
    bool MatchesShowMode(const TreeNode& node) const override;
    void OnItemPlaced(TreeItemData& item) override;
    void OnChildrenComing(TreeItemData& item, bool delivered) override;
    void OnRebuilt() override;
};

/// A tree for configuring devices: a camera opens to its sub-devices, and selections are reported.
class CPlatformPage3 : public CPlatformPage {
public:
    CPlatformPage3(PageOwner& owner, int platID);

private:
    int OwnImage(const TreeItemData& item) const override;
    bool CanHaveChildren(const TreeNodeRecord& node) const override;
    void ReportClicks(bool report) override { EnableClickDevice(report); }
};

/// The page that Initialize's `npage`, 0 to 3, asks for.
std::unique_ptr<CPlatformPage> CreatePlatformPage(int npage, PageOwner& owner, int platID);
