/*
 * Shows search hits as a flat list of cameras below a single root. ShowHits replaces the records
 * and adds the items one by one in the order given, while Show rebuilds the list from the kept
 * records in sort order. Both set the root's text before they make the root, since Label reads it
 * from there. Platform pages reach this page through Registered.
 */
#include "controls/device_tree/model/search_page.h"

#include "controls/device_tree/model/tree_text.h"

namespace {

CSearchResultPage* g_registered = nullptr;

}  // namespace

CSearchResultPage::CSearchResultPage(PageOwner& owner) : CDeviceTreePage(owner, PLAT_ID_SEARCH) {
    // The root stays out of `m_records`, so clearing the hits leaves it alone; Label knows it by
    // its pointer.
    m_root = std::make_shared<TreeNode>(TreeNode{MakeRecord("", "", "", NODE_TYPE_GROUP)});
    m_recordExpand = false;
    Show(SEARCH_ROOT);
    g_registered = this;
}

CSearchResultPage::~CSearchResultPage() {
    // An older page going away leaves a newer one registered. When the newest goes, none is
    // registered, even if an older one still exists.
    if (g_registered == this) g_registered = nullptr;
}

CSearchResultPage* CSearchResultPage::Registered() {
    return g_registered;
}

void CSearchResultPage::ShowHits(const std::vector<TreeNodeRecord>& hits) {
    m_records.Clear();
    for (TreeNodeRecord hit : hits) {
        hit.parentid[0] = '\0';  // the list is flat, also where one hit is the parent of another
        // Adding numbers the hits anew, so arrival order here is the order in which the search
        // passed them.
        m_records.Add(hit);
    }
    // Each hit gets its item as it comes, whatever the display mode; a new order places them again, by its rules.
    m_caption = hits.empty() ? NOTHING_FOUND : SEARCH_RESULT;
    m_rootText = m_captions[m_caption];
    TreeItemData& root = ShowOnlyRoot();
    for (const NodePtr& hit : m_records.All()) {
        if (hit->IsCamera()) InsertChildItem(root, root.children.size(), hit);
    }
    OnSearchFinishedMsg();
}

void CSearchResultPage::RefreshTree() {
    m_records.Clear();
    Show(SEARCH_ROOT);
}

void CSearchResultPage::Redisplay() {
    // The result caption lasts until the first redisplay, which falls back to the plain one though
    // the hits remain. "Nothing found" is kept.
    Show(m_caption == NOTHING_FOUND ? NOTHING_FOUND : SEARCH_ROOT);
}

void CSearchResultPage::Show(Caption caption) {
    m_caption = caption;
    m_rootText = m_captions[caption];
    ShowOnlyRoot();
    PlaceAllUnderRoot();
}

void CSearchResultPage::PlaceAllUnderRoot() {
    // Needs the root to exist, so ShowOnlyRoot has to run first.
    TreeItemData& root = *m_tree.FirstRoot();
    for (const NodePtr& hit : CNodeSorter::Sort(m_records.All())) {
        // Hits already on show are skipped, so none gets a second item.
        if (hit->IsCamera() && !IsShown(*hit)) InsertChildNode(root, hit);
    }
}

std::string CSearchResultPage::Label(const TreeItemData& item) const {
    return item.node == m_root ? m_rootText : CDeviceTreePage::Label(item);
}

Menu CSearchResultPage::OnTreeRightClick(TreeItemData*) {
    // Without hits there is nothing to sort, so no menu opens.
    return m_records.All().empty() ? Menu() : PrepareSortMenu({});
}

bool CSearchResultPage::InternationTree(std::string_view utf8) {
    const bool complete = ReadLabels(utf8, {{"searchret:", m_captions[SEARCH_RESULT]},
                                            {"unfinddev:", m_captions[NOTHING_FOUND]},
                                            {"nomalfinddev:", m_captions[SEARCH_ROOT]}});
    // With a label missing, the caption on show stays as it is and the sort labels are not read.
    if (!complete) return false;
    m_rootText = m_captions[m_caption];
    m_tree.Repaint();
    return LocaliseSortLabels(utf8);
}
