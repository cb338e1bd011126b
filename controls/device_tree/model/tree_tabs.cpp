/*
 * Passes calls from a script and tab choices by the operator on to the tree pages, and answers
 * with codes, flags or '|'-separated texts. Initialize joins the shared store and builds tabs and
 * pages once; before that there is no page to act on. Platform pages take the first tab positions,
 * so a platform's number is also its tab position, and m_current leads straight to its page.
 * GetConsoleID must have found a console before Initialize for the analog tab to exist. Status and
 * brightness changes go to the platform page and are repeated on the group and search pages.
 * Requests and notices leave through m_owner.fire.
 */
#include "controls/device_tree/model/tree_tabs.h"

#include <utility>

#include "controls/device_tree/model/analog_page.h"
#include "controls/device_tree/model/my_group_page.h"
#include "controls/device_tree/model/platform_variants.h"
#include "controls/device_tree/model/search_page.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

// Inclusive limit: Initialize accepts 0 to 24 platforms.
constexpr int MAX_PLATFORM_PAGES = 24;
// Exclusive limit: npage runs from 0 to 3.
constexpr int PAGE_VARIANTS = 4;

constexpr int32_t DELETE_TREE_FAILED = 510;
constexpr int32_t NO_MY_GROUP_PAGE = 511;
constexpr int32_t BAD_CHECK_ARGUMENT = 512;
constexpr int32_t NO_PAGE_TO_CHECK = 513;
constexpr int32_t NO_SUCH_DEVICE = 514;
constexpr int32_t SORT_INCOMPLETE = 515;
// Stands for a file that could not be read at all; a file that was read gives whatever
// ParseMatrixConfig makes of its text.
constexpr int32_t CONSOLE_FILE_UNREADABLE = -2;
constexpr int32_t NO_SUCH_UNIT = -1;

/// What GetChildDeviceInfo passes as device type when it asks for a platform's whole list.
constexpr int32_t QUERY_WHOLE_PLATFORM = 3;
constexpr int32_t ERROR_TYPE_MATRIX_FILE = 1;

// Joins parent, node type, device type, name and status with '|', for example "10|2|0|Gate|1". The
// status is written as a signed number, so one with all 32 bits set reads "-1".
std::string NodeInformation(const TreeNodeRecord& record) {
    std::string text;
    for (const char* field : {record.parentid, record.nodetype, record.devicetype, record.name}) {
        text += GbkToUtf8(field) + "|";
    }
    return text + std::to_string(static_cast<int32_t>(record.status));
}

}  // namespace

// The store stays null here, which keeps IsReady false until Initialize has run.
CTreeTabs::CTreeTabs(EventSink fire, std::filesystem::path matrixFile)
    : m_matrixFile(std::move(matrixFile)), m_owner{.fire = std::move(fire)} {}

// Defined here because the header only declares the page classes, and unique_ptr needs the
// complete types to delete them.
CTreeTabs::~CTreeTabs() = default;

// Tabs

bool CTreeTabs::Initialize(int16_t numoflist, int16_t npage, bool ismygroup, bool issearch, const Text& gonlyFlag) {
    // All arguments are checked before anything is created, so a refused call leaves the control
    // as it was and may be repeated.
    if (!gonlyFlag || numoflist < 0 || numoflist > MAX_PLATFORM_PAGES || npage < 0 || npage >= PAGE_VARIANTS) {
        return false;
    }
    // A second call changes nothing, whatever its arguments ask for, as long as they are in range.
    if (IsReady()) return true;
    // Must precede the pages, which are created from m_owner and would otherwise be handed one
    // without a store.
    m_owner.store = CSharedStore::GetInstance(*gonlyFlag);

    // Tab i and platform page i are created together; CurrentPlatformPage and LabelPlatformTabs
    // rely on the two positions being equal.
    for (int platID = 0; platID < numoflist; ++platID) {
        m_tabs.push_back({.page = m_platformPages.emplace_back(CreatePlatformPage(npage, m_owner, platID)).get()});
    }
    LabelPlatformTabs();

    // Adds a tab behind the platforms and its key at the matching place of m_extraTabKeys, so that
    // InternationTree can pair them by position. Without platforms the tab still appears, but its
    // page stays null.
    const auto addExtraTab = [&]<class Page>(std::unique_ptr<Page>& page, const char* key, const char* label,
                                             auto... arguments) {
        if (numoflist != 0) page = std::make_unique<Page>(m_owner, std::move(arguments)...);
        m_tabs.push_back({label, page.get()});
        m_extraTabKeys.push_back(key);
    };
    // The flag comes from an earlier GetConsoleID; the file is read again here, and if that fails
    // the page is built from an empty text.
    if (m_hasConsole) {
        addExtraTab(m_analogPage, "analogcamera:", "模拟镜头",
                    ParseMatrixConfig(ReadWholeFile(m_matrixFile).value_or("")));
    }
    if (ismygroup) addExtraTab(m_myGroupPage, "mygroup:", "我的分组");
    // The search tab has to be added last: SearchDevice finds it as the final entry of m_tabs.
    if (issearch) addExtraTab(m_searchPage, "search:", "搜索面板");

    // Tab 0 is current from the start and SelectTab ignores the current tab, so its first filling
    // has to happen here.
    if (CPlatformPage* first = PlatformPage(0)) {
        m_tabs.front().loaded = true;
        first->RebuildFromStore();
    }
    OnTabsChanged();
    return true;
}

void CTreeTabs::LabelPlatformTabs() {
    for (size_t i = 0; i < m_platformPages.size(); ++i) m_tabs[i].label = m_platformLabel + " " + std::to_string(i + 1);
}

// The tab becomes current and is announced before its page is filled. The filling happens on the
// first visit only; ChangePlat follows on each change to a tab that has a page.
void CTreeTabs::SelectTab(size_t position) {
    if (position >= m_tabs.size() || position == m_current) return;
    m_current = position;
    OnTabsChanged();
    CDeviceTreePage* page = CurrentPage();
    if (!page) return;

    // Marks the tab as visited while testing it, so the request for its data goes out once even if
    // no answer arrives. The analog and search pages match no branch and request nothing.
    if (!std::exchange(m_tabs[position].loaded, true)) {
        CPlatformPage* platform = CurrentPlatformPage();
        if (page == m_myGroupPage.get()) {
            m_owner.fire("GetChildDeviceInfo", {PLAT_ID_MY_GROUP, PLAT_ID_MY_GROUP, ""});
        } else if (platform && !m_owner.store->FindArea(page->GetPlatID())) {
            // The store has no area for this platform yet, so the whole list is requested; the
            // tree fills when the script delivers it through SetTreeData.
            m_owner.fire("GetChildDeviceInfo", {page->GetPlatID(), QUERY_WHOLE_PLATFORM, ""});
        } else if (platform && !page->Tree().FirstRoot()) {
            // The area is already in the store but this tree is still empty, so it can be built
            // without a request.
            platform->RebuildFromStore();
        }
    }
    m_owner.fire("ChangePlat", {page->GetPlatID()});
}

int32_t CTreeTabs::Free() {
    for (const auto& page : m_platformPages) page->Free();
    // The sort state is static in CNodeSorter, not held by this control; one that was never
    // initialized leaves it alone.
    if (IsReady()) CNodeSorter::ResetSortState();
    return 0;
}

// Null for a number without a page. The test for negatives also covers NO_TAB, which
// CurrentPlatformPage turns into -1.
CPlatformPage* CTreeTabs::PlatformPage(int platID) const {
    return platID >= 0 && platID < std::ssize(m_platformPages) ? m_platformPages[platID].get() : nullptr;
}

// Gives the pages in tab order: platforms, then groups, then search. Tabs without a page are left
// out, so the callers need no null check.
std::vector<CDeviceTreePage*> CTreeTabs::DevicePages() const {
    std::vector<CDeviceTreePage*> pages;
    for (const Tab& tab : m_tabs) {
        if (tab.page && tab.page != m_analogPage.get()) pages.push_back(tab.page);
    }
    return pages;
}

// Devices

bool CTreeTabs::SetTreeData(int16_t platID, const Text& xmlDoc) {
    if (!IsPlatformIndex(platID) || !xmlDoc) return false;
    bool accepted = false;
    // Even an empty text ends a delivery: the page gets the events that close its loading display.
    if (CPlatformPage* page = PlatformPage(platID)) {
        accepted = page->SetTreeData(Utf8ToGbk(*xmlDoc));
        page->EndDelivery();
    }
    // A refused text, or a valid index without a page, still has to end the loading display; bad
    // arguments return earlier and fire nothing.
    if (!accepted) m_owner.fire("UnShowLoading", {});
    return accepted;
}

// True means that the arguments were usable and the platform has a page, not that a device with
// this ID was found.
bool CTreeTabs::ChangeDeviceStatus(int16_t platID, const Text& deviceID, int32_t state) {
    CPlatformPage* page = PlatformPage(platID);
    const std::string id = Utf8ToGbk(deviceID.value_or(""));
    if (!page || id.empty() || state < 0) return false;
    page->ChangeDeviceStatus(platID, id, state);
    if (m_searchPage) m_searchPage->ChangeDeviceStatus(platID, id, state);
    if (m_myGroupPage) m_myGroupPage->ChangeDeviceStatus(platID, id, state);
    return true;
}

bool CTreeTabs::SetDeviceBrightly(int16_t platID, const Text& deviceID, bool isBrightly) {
    CPlatformPage* page = PlatformPage(platID);
    if (!page || !deviceID) return false;
    const std::string id = Utf8ToGbk(*deviceID);
    // The platform page decides: if it refuses, the group and search pages are not touched.
    if (!page->SetDeviceBrightly(platID, id, isBrightly)) return false;
    if (m_myGroupPage) m_myGroupPage->SetDeviceBrightly(platID, id, isBrightly);
    if (m_searchPage) m_searchPage->SetDeviceBrightly(platID, id, isBrightly);
    return true;
}

// On a platform tab the result is that page's own. On other tabs with a page it is the page's
// platform ID, and only the group page does any work, by updating its item states.
int16_t CTreeTabs::RefreshTree() {
    if (CPlatformPage* page = CurrentPlatformPage()) {
        if (m_searchPage) m_searchPage->RefreshTree();
        if (m_myGroupPage) m_myGroupPage->Redisplay();
        return page->RefreshTree();
    }
    const CDeviceTreePage* page = CurrentPage();
    if (!page) return TREE_REFRESH_FAILED;
    if (page == m_myGroupPage.get()) ChangeMyGroupAllItemState();
    return static_cast<int16_t>(page->GetPlatID());
}

int16_t CTreeTabs::RefreshOtherTree(int16_t platID) {
    CPlatformPage* page = PlatformPage(platID);
    return page ? page->RefreshOtherTree() : TREE_REFRESH_FAILED;
}

int32_t CTreeTabs::DeleteTree(int16_t platID) {
    CPlatformPage* page = PlatformPage(platID);
    if (!page) return DELETE_TREE_FAILED;
    page->DeleteTree();
    return 0;
}

// Takes the ID in UTF-8 and converts it, since records hold GBK. An unknown platform and an
// unknown device both give nullopt.
std::optional<TreeNodeRecord> CTreeTabs::LookupRecord(int platID, const std::string& deviceID) const {
    const CPlatformPage* page = PlatformPage(platID);
    return page ? page->LookupRecord(Utf8ToGbk(deviceID)) : std::nullopt;
}

std::string CTreeTabs::GetDeviceInfo(int16_t platID, const std::string& deviceID) {
    const auto record = LookupRecord(platID, deviceID);
    return record ? NodeInformation(*record) : "";
}

std::string CTreeTabs::GetDeviceName(int16_t platID, const std::string& deviceID) {
    const auto record = LookupRecord(platID, deviceID);
    return record ? GbkToUtf8(record->name) : "";
}

int32_t CTreeTabs::GetDeviceStatus(int16_t platID, const std::string& deviceID) {
    const auto record = LookupRecord(platID, deviceID);
    return record ? static_cast<int32_t>(record->status) : NO_SUCH_DEVICE;
}

bool CTreeTabs::SearchDevice(const Text& searchcondition) {
    if (!searchcondition || !IsReady()) return false;
    if (const CPlatformPage* page = CurrentPlatformPage()) {
        // Remembered so that a further search from the results tab covers the same platform: after
        // a search on platform 2, the next one typed on the search tab runs on platform 2 again.
        m_searchedPlatID = page->GetPlatID();
    } else if (!m_searchPage || CurrentPage() != m_searchPage.get()) {
        return false;
    }
    // The page exists: either the number was just taken from it, or there is a search page, which
    // Initialize creates only along with at least one platform.
    PlatformPage(m_searchedPlatID)->SearchDevice(Utf8ToGbk(*searchcondition));
    // Without a search tab the results go nowhere, and no page stays in their place.
    m_current = m_searchPage ? m_tabs.size() - 1 : NO_TAB;
    OnTabsChanged();
    return true;
}

// Selection

std::string CTreeTabs::SelRootItem() {
    CPlatformPage* page = CurrentPlatformPage();
    const auto root = page ? page->SelRootItem() : std::nullopt;
    return root ? std::to_string(page->GetPlatID()) + "|" + GbkToUtf8(root->id) + "|" + NodeInformation(*root) : "";
}

bool CTreeTabs::SetItemSelected(int16_t platID, const std::string& deviceID) {
    CPlatformPage* page = PlatformPage(platID);
    return page && page->SelectItemById(Utf8ToGbk(deviceID));
}

bool CTreeTabs::ReSetTree(bool curItem) {
    const CPlatformPage* current = CurrentPlatformPage();
    if (!current) return false;
    for (const auto& page : m_platformPages) {
        // With curItem false the current page is spared and only the other platforms are reset.
        if (curItem || page.get() != current) page->ReSetTree();
    }
    return true;
}

std::string CTreeTabs::GetMutiSelDeviceInfo() {
    CPlatformPage* page = CurrentPlatformPage();
    return page ? page->GetMutiSelDeviceInfo() : "";
}

int32_t CTreeTabs::SetItemCheckState(int16_t platID, const Text& deviceID, int16_t nState) {
    if (!IsPlatformIndex(platID) || !deviceID || nState < CHECK_NO_BOX || nState > CHECK_SET) return BAD_CHECK_ARGUMENT;
    CPlatformPage* page = PlatformPage(platID);
    // An index can pass IsPlatformIndex and still have no page here, which gets its own code.
    if (!page) return NO_PAGE_TO_CHECK;
    page->SetItemCheckState(Utf8ToGbk(*deviceID), static_cast<CheckState>(nState));
    return 0;
}

int32_t CTreeTabs::SetAllItemhasCheck(int16_t platID) {
    CPlatformPage* page = PlatformPage(platID);
    if (!page) return BAD_CHECK_ARGUMENT;
    page->SetAllItemhasCheck();
    return 0;
}

// The operator's groups

bool CTreeTabs::SetMyGroupInfo(const std::string& mygroupInfo) {
    return m_myGroupPage && m_myGroupPage->SetMyGroupInfo(Utf8ToGbk(mygroupInfo));
}

std::string CTreeTabs::SaveMyGroupInfo() {
    return m_myGroupPage ? GbkToUtf8(m_myGroupPage->SaveMyGroupInfo()) : "";
}

bool CTreeTabs::IsDelDev(bool isDel) {
    return m_myGroupPage && m_myGroupPage->IsDelDev(isDel);
}

int32_t CTreeTabs::ChangeMyGroupAllItemState() {
    if (!m_myGroupPage) return NO_MY_GROUP_PAGE;
    m_myGroupPage->ChangeMyGroupAllItemState();
    return 0;
}

bool CTreeTabs::RMenuCanUse(int16_t platID, bool canUse) {
    CPlatformPage* page = PlatformPage(platID);
    if (page) page->SetRightMenuEnabled(canUse);
    return page != nullptr;
}

// Order, display mode and language

int32_t CTreeTabs::SetSortRule(int16_t stype) {
    // An unknown sort type and a missing search tab share this code. In the second case the other
    // pages have been sorted all the same.
    if (!CNodeSorter::IsSortType(stype)) return SORT_INCOMPLETE;
    if (!IsReady()) return 0;
    // Each page decides by the order that the page before it left, so the first rule after a reset only sets up
    // the first page's order, and the others rebuild in it.
    for (CDeviceTreePage* page : DevicePages()) {
        if (page == m_searchPage.get()) continue;
        page->SetSortRule(stype);
        page->RestoreExpandState();
    }
    return m_searchPage ? m_searchPage->SetSortRule(stype) : SORT_INCOMPLETE;
}

void CTreeTabs::SetShowModeType(int32_t modetype, int32_t sorttype) {
    if (!IsReady()) return;
    // The order goes through SetSortRule, which refuses what is no sort type: then the pages only note the mode.
    const auto stype = static_cast<int16_t>(sorttype);
    const bool sorts = CNodeSorter::IsSortType(stype);
    // Set once before the loop, so that each Redisplay below already runs with the new order.
    CNodeSorter::SetSortType(stype);
    // Every page shows the new mode at once, also one that keeps the order of arrival and so would not rebuild.
    for (CDeviceTreePage* page : DevicePages()) {
        page->SetShowMode(modetype);
        if (!sorts) continue;
        page->Redisplay();
        page->RestoreExpandState();
    }
}

bool CTreeTabs::InternationTree(const std::string& internationContent) {
    if (internationContent.empty() || !IsReady()) return false;
    // The results of ReadLabels are ignored on purpose of keeping old labels: a key that is
    // missing leaves its label unchanged.
    ReadLabels(internationContent, {{"devlist:", m_platformLabel}});
    LabelPlatformTabs();
    for (size_t i = 0; i < m_extraTabKeys.size(); ++i) {
        // Extra tabs follow the platforms: with 3 platforms, key 0 belongs to m_tabs[3].
        ReadLabels(internationContent, {{m_extraTabKeys[i], m_tabs[m_platformPages.size() + i].label}});
    }
    if (m_myGroupPage) m_myGroupPage->SetPlatformLabel(m_platformLabel);
    OnTabsChanged();

    // A page that does not exist counts as done. The first page to refuse ends the round, so later
    // ones are not asked, while the tab labels have already changed.
    const auto localise = [&](const auto& page) { return !page || page->InternationTree(internationContent); };
    return localise(m_searchPage) && localise(m_myGroupPage) && std::ranges::all_of(m_platformPages, localise);
}

void CTreeTabs::InternationShowIDAndShowMode(int32_t sourceID, const std::string& text) {
    for (const auto& page : m_platformPages) page->SetDisplayText(sourceID, text);
}

// The analog matrix

int32_t CTreeTabs::GetConsoleID() {
    const auto xml = ReadWholeFile(m_matrixFile);
    if (!xml) return CONSOLE_FILE_UNREADABLE;
    const int32_t consoleID = ParseMatrixConfig(*xml).consoleID;
    // Once set, the flag stays set, even if a later call finds no usable console. It only matters
    // to Initialize, so calls after that add no tab.
    m_hasConsole |= consoleID != CONSOLE_ID_UNUSABLE;
    return consoleID;
}

std::string CTreeTabs::GetMUIDList() {
    return m_analogPage ? m_analogPage->GetMUIDList() : "";
}

std::string CTreeTabs::GetTrunkInfoListByMUID(int32_t unitID) {
    return m_analogPage ? m_analogPage->GetTrunkInfoList(unitID) : "";
}

// Gives -1 both without an analog page and for a camera that the page does not know.
int32_t CTreeTabs::GetMUIDByAnalogCameraID(int32_t cameraID) {
    return m_analogPage ? m_analogPage->GetMUIDByCameraID(cameraID).value_or(NO_SUCH_UNIT) : NO_SUCH_UNIT;
}

std::string CTreeTabs::GetErrorDescription(int32_t errorType) {
    return m_analogPage && errorType == ERROR_TYPE_MATRIX_FILE ? m_analogPage->TakeErrorText() : "";
}
