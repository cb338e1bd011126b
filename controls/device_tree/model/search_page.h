#pragma once

#include "controls/device_tree/model/node_image.h"
#include "controls/device_tree/model/tree_page.h"

/// The cameras that the last search found, under one root whose caption tells the outcome.
class CSearchResultPage : public CDeviceTreePage {
public:
    explicit CSearchResultPage(PageOwner& owner);
    ~CSearchResultPage() override;

    /// The newest such page of the process, until it is destroyed: every platform page's search shows its hits
    /// there, whichever control it belongs to.
    static CSearchResultPage* Registered();

    /// Replaces the previous hits.
    void ShowHits(const std::vector<TreeNodeRecord>& hits);

    /// Drops the hits.
    void RefreshTree();
    void Redisplay() override;

    std::string Label(const TreeItemData& item) const override;
    std::string Tip(const TreeItemData& item) const override { return Label(item); }
    Menu OnTreeRightClick(TreeItemData* item) override;
    bool InternationTree(std::string_view utf8) override;

private:
    enum Caption { SEARCH_ROOT, SEARCH_RESULT, NOTHING_FOUND };

    TreeItemData* ParentItem(const TreeNode&) override { return m_tree.FirstRoot(); }
    /// Its root keeps its closed picture, open or not.
    int OwnImage(const TreeItemData& item) const override { return NodeImage(*item.node, false); }
    /// A hit has lost its parent here; the first stored copy of its ID is as good as any other.
    TreeNodeRecord Current(const TreeNode& node) const override {
        return Store().FindRecord(node.page, node.Id()).value_or(node);
    }
    void OnSearchFinishedMsg() { SortAgain(); }
    void Show(Caption caption);
    void PlaceAllUnderRoot();

    std::array<std::string, 3> m_captions{"ff", "搜索结果", "没有搜索到设备"};
    Caption m_caption = SEARCH_ROOT;
    std::string m_rootText;  ///< the caption as it was when the root was made, or last relabelled whole
};
