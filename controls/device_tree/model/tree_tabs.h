#pragma once

#include <filesystem>
#include <optional>

#include "controls/device_tree/model/tree_page.h"

class CAnalogCameraPage;
class CMyGroupPage;
class CPlatformPage;
class CSearchResultPage;

/// The device tree control without its window: the tabs, their pages, and the script's methods, which check their
/// arguments and pick the page. docs/scripting/sarnex.md describes the methods. Texts are UTF-8 here and GBK below.
class CTreeTabs {
public:
    using Text = std::optional<std::string>;  ///< a script may pass null

    struct Tab {
        std::string label;
        CDeviceTreePage* page;  ///< null in a control without platforms
        bool loaded = false;
    };

    /// `matrixFile` is the path of DA_Config.xml.
    CTreeTabs(EventSink fire, std::filesystem::path matrixFile);
    virtual ~CTreeTabs();
    CTreeTabs(const CTreeTabs&) = delete;
    CTreeTabs& operator=(const CTreeTabs&) = delete;

    bool IsReady() const { return m_owner.store != nullptr; }

    /// The current tab after a search that had no tab to show its results in.
    static constexpr size_t NO_TAB = SIZE_MAX;

    /// The tabs and their pages are fixed by Initialize; only the labels change later.
    const std::vector<Tab>& Tabs() const { return m_tabs; }
    /// NO_TAB or a position of Tabs().
    size_t CurrentTab() const { return m_current; }

    /// The operator chose a tab.
    void SelectTab(size_t position);
    void OnActivity() const { m_owner.fire("ScreenSavers", {}); }

    bool Initialize(int16_t numoflist, int16_t npage, bool ismygroup, bool issearch, const Text& gonlyFlag);
    int32_t Free();

    bool SetTreeData(int16_t platID, const Text& xmlDoc);
    bool ChangeDeviceStatus(int16_t platID, const Text& deviceID, int32_t state);
    bool SetDeviceBrightly(int16_t platID, const Text& deviceID, bool isBrightly);
    int16_t RefreshTree();
    int16_t RefreshOtherTree(int16_t platID);
    int32_t DeleteTree(int16_t platID);

    std::string GetDeviceInfo(int16_t platID, const std::string& deviceID);
    std::string GetDeviceName(int16_t platID, const std::string& deviceID);
    int32_t GetDeviceStatus(int16_t platID, const std::string& deviceID);
    bool SearchDevice(const Text& searchcondition);

    std::string SelRootItem();
    bool SetItemSelected(int16_t platID, const std::string& deviceID);
    bool ReSetTree(bool curItem);
    std::string GetMutiSelDeviceInfo();
    int32_t SetItemCheckState(int16_t platID, const Text& deviceID, int16_t nState);
    int32_t SetAllItemhasCheck(int16_t platID);

    bool SetMyGroupInfo(const std::string& mygroupInfo);
    std::string SaveMyGroupInfo();
    bool IsDelDev(bool isDel);
    int32_t ChangeMyGroupAllItemState();
    bool RMenuCanUse(int16_t platID, bool canUse);

    int32_t SetSortRule(int16_t stype);
    void SetShowModeType(int32_t modetype, int32_t sorttype);
    bool InternationTree(const std::string& internationContent);
    void InternationShowIDAndShowMode(int32_t sourceID, const std::string& text);

    int32_t GetConsoleID();
    std::string GetMUIDList();
    std::string GetTrunkInfoListByMUID(int32_t unitID);
    int32_t GetMUIDByAnalogCameraID(int32_t cameraID);
    std::string GetErrorDescription(int32_t errorType);

protected:
    /// The tabs came into being, got other labels, or another became current.
    virtual void OnTabsChanged() {}

private:
    CPlatformPage* PlatformPage(int platID) const;
    CPlatformPage* CurrentPlatformPage() const { return PlatformPage(static_cast<int>(m_current)); }
    CDeviceTreePage* CurrentPage() const { return m_current < m_tabs.size() ? m_tabs[m_current].page : nullptr; }
    std::optional<TreeNodeRecord> LookupRecord(int platID, const std::string& deviceID) const;

    /// The pages of platform devices: all but the analog one.
    std::vector<CDeviceTreePage*> DevicePages() const;
    void LabelPlatformTabs();

    const std::filesystem::path m_matrixFile;
    PageOwner m_owner;
    std::vector<std::unique_ptr<CPlatformPage>> m_platformPages;
    std::unique_ptr<CAnalogCameraPage> m_analogPage;
    std::unique_ptr<CMyGroupPage> m_myGroupPage;
    std::unique_ptr<CSearchResultPage> m_searchPage;

    std::vector<Tab> m_tabs;
    std::vector<std::string_view> m_extraTabKeys;  ///< in a localisation text, of the tabs after the platforms'
    std::string m_platformLabel = "设备列表";
    size_t m_current = 0;
    int m_searchedPlatID = 0;
    bool m_hasConsole = false;
};
