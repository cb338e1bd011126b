#pragma once

#include "controls/device_tree/tree_panel.h"
#include "platform/scripting/control.h"

/// The device tree as a script sees it: CTreeTabs, given a window and a page to send its events to. Its methods
/// and events are listed in sarnex_table.cpp.
class CSarnexCtrl : public CControl, public CTreeTabs {
public:
    CSarnexCtrl();

    QWidget* Window() override { return &m_panel; }

    bool SetCtrlActive(bool isactive);

private:
    void OnTabsChanged() override { m_panel.Update(HostWindow()); }

    void Raise(std::string_view event, const EventArguments& arguments);

    CTreePanel m_panel{*this};
};
