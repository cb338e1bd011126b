/*
 * Joins the tab model to its script: the model's events go through Raise, which turns the typed
 * arguments into JSON values, in the order given, before firing.
 */
#include "controls/device_tree/sarnex_ctrl.h"

#include "platform/files/files.h"

CSarnexCtrl::CSarnexCtrl() : CTreeTabs(std::bind_front(&CSarnexCtrl::Raise, this), ModuleFolder() / "DA_Config.xml") {}

bool CSarnexCtrl::SetCtrlActive(bool isactive) {
    if (IsReady()) m_panel.setEnabled(isactive);
    return IsReady();
}

void CSarnexCtrl::Raise(std::string_view event, const EventArguments& arguments) {
    QJsonArray values;
    for (const auto& argument : arguments) {
        std::visit([&](const auto& value) { values.append(ToScript(value)); }, argument);
    }
    FireEvent(event, std::move(values));
}
