#pragma once

// A page's rules, without its window. IDs and names are GBK; what a page shows, and its events' texts, are UTF-8.
//
// An event handler may call anything, also what empties the tree. So a function fires last, or keeps only nodes
// across the event and finds their items anew.

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "controls/device_tree/model/item_tree.h"
#include "controls/device_tree/model/shared_store.h"

using EventArguments = std::vector<std::variant<int32_t, std::string>>;
using EventSink = std::function<void(std::string_view event, const EventArguments& arguments)>;

/// The codes of the ShowError event.
enum TreeError {
    TREE_ERROR_TOO_MANY_GROUPS = 500,
    TREE_ERROR_NAME_IN_USE = 501,
    TREE_ERROR_NAME_TOO_LONG = 503,
    TREE_ERROR_NAME_INVALID = 504,
    TREE_ERROR_CHILDREN_UNKNOWN = 505,
    TREE_ERROR_CAMERA_IN_GROUP = 506,
    TREE_ERROR_SOME_CAMERAS_IN_GROUP = 507,
};

/// The display mode that hides nothing; any other is the one status that a camera must have to be shown.
inline constexpr int32_t SHOW_ALL = 1;

/// A command, a submenu or, with neither, a separator. The action stays safe to run while its page lives.
struct MenuEntry {
    std::string text;
    std::function<void()> action;
    std::vector<MenuEntry> submenu;
    bool enabled = true;
    bool checked = false;
};
using Menu = std::vector<MenuEntry>;

struct IdList {
    using Row = std::array<std::string, 2>;  ///< name, ID

    std::string title;
    Row headings;
    std::vector<Row> rows;
};

/// The window of a page.
class IPageView : public IItemObserver {
public:
    /// Lets the operator type a name, which goes to OnEndLabelEdit.
    virtual void EditLabel(const TreeItemData& item) = 0;
    virtual void ShowIdList(const IdList& list) = 0;

protected:
    ~IPageView() = default;
};

/// What the pages of one control share. Outlives them.
struct PageOwner {
    EventSink fire;
    std::shared_ptr<CSharedStore> store;
};

/// One tab's tree.
class CDeviceTreePage {
public:
    virtual ~CDeviceTreePage() = default;

    int GetPlatID() const { return m_platID; }
    CItemTree& Tree() { return m_tree; }
    void SetView(IPageView* view);

    // How items look.

    virtual std::string Label(const TreeItemData& item) const;
    /// The name without counts; with detailed tips, a camera's names its platform too.
    virtual std::string Tip(const TreeItemData& item) const;
    /// The picture that a status change gave the row, else the page's own for it.
    int Image(const TreeItemData& item) const { return item.statusImage.value_or(OwnImage(item)); }
    bool IsDragEnabled() const { return m_dragEnabled; }

    // What the operator does.

    /// Any mouse or key input over the tree.
    void OnTreeActivityMsg() const;
    void Select(TreeItemData* item);
    void Expand(TreeItemData& item, bool expanded = true);

    enum TreeClick { TREE_CLICK, TREE_SELECTION_CHANGED };
    /// A click ended, or the selection changed, with the selection as it is now.
    void OnTreeClickMsg(TreeClick kind);
    /// A key was pressed and `selected` is selected now: a change of selection, if the key made one, and then a
    /// click and a change of selection at once.
    void OnKey(TreeItemData* selected);

    virtual void OnItemDoubleClicked(const TreeNode& node);

    /// The node was dropped outside the tree, at this point of the screen.
    virtual void OnItemDragged(const TreeNode& node, int x, int y);

    /// The menu to show, if any. `item` is null on empty space.
    virtual Menu OnTreeRightClick(TreeItemData* item);
    virtual void OnEndLabelEdit(const NodePtr& /*node*/, std::string_view /*utf8*/) {}

    // What the script does.

    virtual void ChangeDeviceStatus(int platID, std::string_view id, uint32_t state);
    /// Marks the first item of that ID, in any case, or takes the mark away. False when there is none.
    virtual bool SetDeviceBrightly(int platID, std::string_view id, bool bright);
    virtual bool InternationTree(std::string_view /*utf8*/) { return true; }

    /// Takes effect with the next Redisplay.
    void SetShowMode(int32_t mode) { m_showMode = mode; }

    /// Builds the items anew, in the current order and display mode.
    virtual void Redisplay() {}

    /// Takes the process's order. Whether the items are built anew in it is each page's own decision.
    int32_t SetSortRule(int16_t stype);

    bool EnableClickDevice(bool enable) { return m_fireClickDevice = enable; }
    bool EnableClickAll(bool enable) { return m_fireClickAll = enable; }

    /// Expands and collapses what the operator had before a Redisplay.
    void RestoreExpandState();

protected:
    CDeviceTreePage(PageOwner& owner, int platID) : m_owner(owner), m_platID(platID) {}

    void Fire(std::string_view event, const EventArguments& arguments = {}) const { m_owner.fire(event, arguments); }
    CSharedStore& Store() const { return *m_owner.store; }

    /// The node as it is known now. Another control may have changed the stored copy since this page took it.
    virtual TreeNodeRecord Current(const TreeNode& node) const;

    /// Which of the nodes of one ID a call for `platID` means.
    virtual Nodes OfPlatform(int platID, Nodes nodes) const;

    virtual int OwnImage(const TreeItemData& item) const;
    virtual bool MatchesShowMode(const TreeNode& node) const;
    /// Whether a status change reaches the node's item. The stored copy takes it in any case.
    virtual bool TakesStatus(const TreeNode& /*node*/) const { return true; }
    /// A status change took the node away.
    virtual void OnNodeRemoved(const NodePtr& node);
    /// Whether a new order is one to rearrange the items in: an order of arrival is the one that they have.
    virtual bool IsSortToApply() const { return CNodeSorter::GetSortType() != SORT_BY_ARRIVAL; }
    virtual bool NeedsPlaceholder(const TreeNode& /*node*/) const { return false; }
    /// Whether the node's children come from the store when its item is opened, rather than with the item.
    virtual bool OpensFromStore(const TreeNode& /*node*/) const { return false; }
    virtual TreeItemData* ParentItem(const TreeNode& node);
    virtual void OnItemPlaced(TreeItemData& /*item*/) {}

    /// May fire an event.
    virtual void OnItemExpanded(TreeItemData& /*item*/) {}

    /// The first item of that ID.
    TreeItemData* FindItemById(std::string_view id);
    /// The first item at or below `start`, depth first, of that ID in any case; it gets the mark or loses it.
    TreeItemData* SetItemBrightById(TreeItemData& start, std::string_view id, bool bright);

    /// Whether the device has an item, through this node or another.
    bool IsShown(const TreeNode& node);

    /// Gives the node an item at its place in the sort order; null if it has one, or the display mode hides it.
    TreeItemData* InsertChildNode(TreeItemData& parent, const NodePtr& node);
    TreeItemData* AddTopLevelItem(const NodePtr& node) { return InsertChildNode(m_tree.Top(), node); }
    /// The item for a node that is to be shown below `parent`, at that row.
    TreeItemData& InsertChildItem(TreeItemData& parent, size_t row, const NodePtr& node);
    /// The row below `parent` that keeps its children in the sort order.
    size_t FindInsertAfter(const TreeItemData& parent, const TreeNode& node) const;

    /// Shows the nodes that belong below the item, at any depth, each device once.
    void PlaceBelow(TreeItemData& item);

    /// Makes the node's item, or its absence, agree with its status.
    void ShowStatus(const NodePtr& node);
    /// What a reported status does to the node's row, its picture and the counts above it: online, or any other.
    void ApplyOnline(const NodePtr& node);
    void ApplyOffline(const NodePtr& node, uint32_t status);
    void ApplyStatus(const NodePtr& node, uint32_t status);
    void EnterTree(const NodePtr& node);

    /// Drops the node and all below it, items and records.
    void Forget(const NodePtr& node);

    /// Expands or collapses by the page's own decision, which is not remembered as the operator's.
    void SetExpanded(const NodePtr& node, bool expanded);

    /// Makes m_root the only item.
    TreeItemData& ShowOnlyRoot();
    void AddSyntheticRoot(std::string caption);

    /// After the page added or renamed nodes by itself.
    void SortAgain();

    void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    /// For a page that mixes platforms.
    void SetDetailedTips(bool detailed) { m_detailedTips = detailed; }

    /// `menu`, a separator unless it is empty, and the two sort submenus, the current order checked.
    Menu PrepareSortMenu(Menu menu) const;
    /// What a command of the sort menus does: the script decides whether to sort.
    void OnSortMenuCommand(SortType type) const;
    bool LocaliseSortLabels(std::string_view utf8);

    PageOwner& m_owner;
    const int m_platID;
    CRecordCollection m_records;
    CItemTree m_tree;
    IPageView* m_view = nullptr;

    NodePtr m_root;  ///< of a page that makes its own
    std::string m_rootCaption;

    int32_t m_showMode = SHOW_ALL;
    bool m_fireClickDevice = false;
    bool m_fireClickAll = true;
    bool m_recordExpand = true;
    std::string m_platformLabel;  ///< in detailed tips

private:
    void RememberExpansion(const TreeItemData& item, bool expanded);
    void FireNodeEvent(std::string_view event, const TreeNode& node) const;

    std::map<std::pair<int, std::string>, bool> m_expandMemory;  ///< by platform and ID
    bool m_dragEnabled = true;
    bool m_detailedTips = false;
    std::string m_sortByIdText = "以设备ID排序1";
    std::string m_sortByNameText = "以设备名排序1";
    std::string m_ascendingText = "升序1";
    std::string m_descendingText = "降序1";
};
