/*
 * Gives the tests a CTreeTabs they can drive and read without a window. Events arrive in Note,
 * which stores them as text for Events and then passes them to an optional handler. Feed delivers
 * device lists, RightClick and Choose act as the operator, and Outline and MenuText turn pages and
 * menus into short strings, so that one comparison covers structure, order and state together.
 */
#pragma once

#include <gmock/gmock.h>

#include <utility>

#include "controls/device_tree/model/tree_tabs.h"
#include "tests/controls/device_tree/model/device_lists.h"
#include "tests/support/files.h"

using testing::ElementsAre;
using testing::IsEmpty;

/// A control without a window, with the means to read its pages and to act as the operator.
class CTestTree : public CTreeTabs {
public:
    // The sink holds this object's address, so a copied tree would still report to the original.
    // The members that Note uses come to life only after the base constructor has finished.
    explicit CTestTree(const std::filesystem::path& matrixFile)
        : CTreeTabs(std::bind_front(&CTestTree::Note, this), matrixFile) {}

    /// With a my-group and a search tab.
    explicit CTestTree(int16_t npage = 0, int16_t platforms = 1) : CTestTree(std::filesystem::path()) {
        // Mind the order: this constructor takes the first page before the number of platforms,
        // Initialize the other way round. CTestTree(1, 3) means three platforms, starting with
        // page 1.
        EXPECT_TRUE(Initialize(platforms, npage, true, true, TestFlag()));
    }
    // Freeing here, and not in the base destructor, means that Note still finds handler and
    // m_events alive if an event is raised meanwhile.
    ~CTestTree() override { Free(); }

    /// Runs after each event has been noted.
    EventSink handler;

    /// The events since the last call but for ScreenSavers, each as "Name(first,second)".
    std::vector<std::string> Events() { return std::exchange(m_events, {}); }

    // Drops the events noted before the delivery as well as those it causes, so a later Events()
    // starts from here.
    void Feed(std::initializer_list<std::string> devices, int16_t platID = 0) {
        EXPECT_TRUE(SetTreeData(platID, List(devices)));
        Events();
    }

    // The platform must have a tab, as the search result is used without a check. The my-group,
    // search and analog pages are reached by their own platform IDs.
    CDeviceTreePage& Page(int platID = 0) const {
        return *std::ranges::find(Tabs(), platID, [](const Tab& tab) { return tab.page->GetPlatID(); })->page;
    }

    // Compares IDs exactly, so "cam" and "CAM" are different items, and returns the first match.
    // An unknown ID throws, which ends the test with that ID in the message.
    TreeItemData& Item(std::string_view id, int platID = 0) const {
        for (TreeItemData* item : Page(platID).Tree().AllItems()) {
            if (item->node->Id() == id) return *item;
        }
        throw std::out_of_range("no item " + std::string(id));
    }

    void Expand(std::string_view id, bool expanded = true) { Page().Expand(Item(id), expanded); }

    /// All items: "open[child child] closed{child} unasked+", each after its check box: _ clear, ~ partial, x set.
    std::string Outline(int platID = 0) const { return Outline(Page(platID), Page(platID).Tree().Top()); }

    Menu RightClick(std::string_view id, int platID = 0) { return Page(platID).OnTreeRightClick(&Item(id, platID)); }

    // Looks among the top-level entries, not in submenus. The menu is kept in a local variable, so
    // the entry stays valid while its action changes the tree.
    void Choose(const std::string& command, std::string_view id, int platID = 0) {
        const Menu menu = RightClick(id, platID);
        const auto entry = std::ranges::find(menu, command, &MenuEntry::text);
        ASSERT_NE(entry, menu.end()) << command;
        entry->action();
    }

private:
    static std::string Outline(const CDeviceTreePage& page, const TreeItemData& parent) {
        std::string text;
        for (const TreeItemData* item : parent.children) {
            // Row 0 gets no leading space, which separates siblings without a trailing blank. The
            // check value indexes the array and must lie between 0 and 3; 0 adds nothing.
            text += std::string(item->row ? " " : "") + std::array{"", "_", "~", "x"}[item->check] + page.Label(*item);
            if (item->placeholder) text += "+";
            if (item->children.empty()) continue;
            text += (item->expanded ? "[" : "{") + Outline(page, *item) + (item->expanded ? "]" : "}");
        }
        return text;
    }

    void Note(std::string_view event, const EventArguments& arguments) {
        std::ostringstream text;
        text << event << "(";
        for (const char* separator = ""; const auto& argument : arguments) {
            // The exchange yields the old separator and leaves a comma for the next argument. An
            // empty last argument thus still shows, as in "GetChildDeviceInfo(1,3,)".
            std::visit([&](const auto& value) { text << std::exchange(separator, ",") << value; }, argument);
        }
        // Noting comes before the handler, so a handler that calls Events() sees the current event
        // too. ScreenSavers is left out of the list but still reaches the handler.
        if (event != "ScreenSavers") m_events.push_back(text.str() + ")");
        if (handler) handler(event, arguments);
    }

    std::vector<std::string> m_events;
};

/// "command (greyed) *checked - submenu[...]", with "-" for a separator.
inline std::string MenuText(const Menu& menu) {
    std::string text;
    for (const MenuEntry& entry : menu) {
        text += std::string(text.empty() ? "" : " ") + (entry.checked ? "*" : "");
        // An entry without text is a separator. A submenu follows in brackets, so "e[*f g]" is an
        // entry e with the choices f, which is checked, and g.
        text += entry.text.empty() ? "-" : entry.enabled ? entry.text : "(" + entry.text + ")";
        if (!entry.submenu.empty()) text += "[" + MenuText(entry.submenu) + "]";
    }
    return text;
}

// Pairs of key and caption, split by "|". The expected outlines and menus contain these captions,
// such as "Found[cam01]" for searchret, so changing one here changes what those tests must expect.
inline const std::string ENGLISH =
    "devlist:Devices|analogcamera:Analog|mygroup:Mine|search:Search|addgroup:Add to|idSort:ID|namesort:Name|"
    "ascsort:up|decsort:down|searchret:Found|unfinddev:Nothing|nomalfinddev:Results|creategroup:New|delete:Delete|"
    "rename:Rename";
