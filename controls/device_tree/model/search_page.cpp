#include "controls/device_tree/model/search_page.h"

#include "controls/device_tree/model/tree_text.h"

CSearchResultPage::CSearchResultPage(PageOwner& owner) : CDeviceTreePage(owner, PLAT_ID_SEARCH) {
    m_root = std::make_shared<TreeNode>(TreeNode{MakeRecord("", "", "", NODE_TYPE_GROUP)});
    m_recordExpand = false;
    Show(SEARCH_ROOT);
}

void CSearchResultPage::ShowHits(const std::vector<TreeNodeRecord>& hits) {
    m_records.Clear();
    for (TreeNodeRecord hit : hits) {
        hit.parentid[0] = '\0';  // the list is flat, also where one hit is the parent of another
        m_records.Add(hit);
    }
    Show(hits.empty() ? NOTHING_FOUND : SEARCH_RESULT);
    OnSearchFinishedMsg();
}

void CSearchResultPage::RefreshTree() {
    m_records.Clear();
    Show(SEARCH_ROOT);
}

void CSearchResultPage::Redisplay() {
    Show(m_caption == NOTHING_FOUND ? NOTHING_FOUND : SEARCH_ROOT);
}

void CSearchResultPage::Show(Caption caption) {
    m_caption = caption;
    ShowOnlyRoot();
    PlaceAllUnderRoot();
}

void CSearchResultPage::PlaceAllUnderRoot() {
    TreeItemData& root = *m_tree.FirstRoot();
    for (const NodePtr& hit : CNodeSorter::Sort(m_records.All())) {
        if (hit->IsCamera() && !IsShown(*hit)) InsertChildNode(root, hit);
    }
}

std::string CSearchResultPage::Label(const TreeItemData& item) const {
    return item.node == m_root ? m_captions[m_caption] : CDeviceTreePage::Label(item);
}

Menu CSearchResultPage::OnTreeRightClick(TreeItemData*) {
    return m_records.All().empty() ? Menu() : PrepareSortMenu({});
}

bool CSearchResultPage::InternationTree(std::string_view utf8) {
    const bool complete = ReadLabels(utf8, {{"searchret:", m_captions[SEARCH_RESULT]},
                                            {"unfinddev:", m_captions[NOTHING_FOUND]},
                                            {"nomalfinddev:", m_captions[SEARCH_ROOT]}});
    m_tree.Repaint();
    return complete && LocaliseSortLabels(utf8);
}
