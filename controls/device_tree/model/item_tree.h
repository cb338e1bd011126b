#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "controls/device_tree/model/record_collection.h"

enum CheckState { CHECK_NO_BOX, CHECK_CLEAR, CHECK_PARTIAL, CHECK_SET };

/// One row of a tree. Others read it; only its CItemTree changes it. Any event handler may delete it, so keep
/// its node across an event and not the item.
struct TreeItemData {
    NodePtr node;
    TreeItemData* parent = nullptr;
    std::vector<TreeItemData*> children;
    int row = 0;  ///< among its siblings

    bool placeholder = false;  ///< offers to expand although no child has been placed
    bool expanded = false;
    bool bright = false;
    /// The online or offline picture that a status change gave the row, whatever its kind, until the row of a
    /// platform, group or unit is opened or closed.
    std::optional<int> statusImage;

    int online = 0, total = 0;                          ///< the cameras shown here and below
    bool countedOnline = false, countedCamera = false;  ///< its own share of them

    bool hasCheckBox = false;  ///< gets a box when its parent is checked
    CheckState check = CHECK_NO_BOX;
    std::array<int, CHECK_SET + 1> childrenByCheck{};

    bool IsExpandable() const { return placeholder || !children.empty(); }
};

/// Whatever shows a CItemTree. Each "Begin" is followed by the change and then by its "End".
class IItemObserver {
public:
    virtual void BeginInsert(const TreeItemData& parent, int row) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(const TreeItemData& item) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginClear() = 0;
    virtual void EndClear() = 0;
    virtual void ExpansionChanged(const TreeItemData& item) = 0;
    virtual void SelectionChanged() = 0;

    /// Some rows look different now; none has moved.
    virtual void LooksChanged() = 0;
    /// A row was marked bold or lost the mark: a tip that is shown or due is out of date.
    virtual void BrightChanged() = 0;

protected:
    ~IItemObserver() = default;
};

/// The rows that a page shows, with their camera counts and check boxes. A change costs the depth of its row, and
/// nothing here recurses, however deep a peer's list nests.
class CItemTree {
public:
    CItemTree() = default;
    CItemTree(const CItemTree&) = delete;
    CItemTree& operator=(const CItemTree&) = delete;

    void SetObserver(IItemObserver* observer) { m_observer = observer; }

    /// The invisible parent of the top-level items; it has no node.
    TreeItemData& Top() { return m_top; }
    TreeItemData* FirstRoot() const { return m_top.children.empty() ? nullptr : m_top.children.front(); }
    TreeItemData* ItemOf(const TreeNode& node);
    TreeItemData* Selected() const { return m_selected; }

    /// `item` and all below it, in display order.
    static std::vector<TreeItemData*> Subtree(TreeItemData& item);
    std::vector<TreeItemData*> AllItems();

    /// `node` must have no item yet.
    TreeItemData& InsertItem(TreeItemData& parent, size_t row, NodePtr node, bool placeholder);
    /// With `uncount`, the ancestors no longer count the cameras of the item and below it.
    void DeleteItem(TreeItemData& item, bool uncount = true);
    void DeleteAllItems();

    void Select(TreeItemData* item);
    void SetExpanded(TreeItemData& item, bool expanded);
    void DropPlaceholder(TreeItemData& item);
    void SetItemBright(TreeItemData& item, bool bright);

    /// Brings the counts and the picture in line with the status and kind of the item's node.
    void StatusChanged(TreeItemData& item);
    /// Gives the row a status picture, and the counts of a camera.
    void ShowStatusImage(TreeItemData& item, int image);
    /// Adds to the counts of `from` and its ancestors; an online count that would go below 0 stays 0 on each.
    void AdjustCounts(TreeItemData& from, int online, int total);
    void Repaint();

    /// Sets the box and carries the change up to the ancestors' boxes and, on request, down to those below.
    void SetItemCheckState(TreeItemData& item, CheckState state, bool pushDown = false);

    /// Gives the item the state that all its children share, else the partial one; without children, the clear one.
    void UpdateCheckMarks(TreeItemData& item);
    void SetHasCheckBox(TreeItemData& item, bool hasCheckBox);
    void ToggleCheck(TreeItemData& item);

private:
    template <class... Parameters, class... Arguments>
    void Tell(void (IItemObserver::*notice)(Parameters...), Arguments&&... arguments) {
        if (m_observer) (m_observer->*notice)(arguments...);
    }

    TreeItemData m_top;
    std::unordered_map<const TreeNode*, TreeItemData> m_items;
    TreeItemData* m_selected = nullptr;
    IItemObserver* m_observer = nullptr;
};
