/*
 * Describes the control to the scripting platform: its identifiers, how to create it, and the
 * numbered methods and events that pages can use.
 */
#include "controls/info_box/yarrin_ctrl.h"

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. MODAL_BOX marks the two methods that can run a dialog with exec() before they return. The
// event names must match the strings given to Fire letter by letter, including "OnCancle", which
// CInfoBoxDlg sends in that spelling.
const CControlClass& WendrelControlClass() {
    static const CControlClass table{.name = "Yarrin",
                                     .progId = "YARRIN.YarrinCtrl.1",
                                     .create = CreateControl<CYarrinCtrl>,
                                     .methods = {{1, "IsSetLock", &CYarrinCtrl::IsSetLock},
                                                 {2, "DestroyModeDlg", &CYarrinCtrl::DestroyModeDlg},
                                                 {3, "Yarrin", &CYarrinCtrl::Yarrin, MODAL_BOX},
                                                 {4, "ShowLoadingDlg", &CYarrinCtrl::ShowLoadingDlg},
                                                 {5, "UnLoadingDlg", &CYarrinCtrl::UnLoadingDlg},
                                                 {6, "InternationButtonName", &CYarrinCtrl::InternationButtonName},
                                                 {7, "ShowUnModalLoading", &CYarrinCtrl::ShowUnModalLoading},
                                                 {8, "CloseUnModalLoading", &CYarrinCtrl::CloseUnModalLoading},
                                                 {9, "ShowAboutDlg", &CYarrinCtrl::ShowAboutDlg, MODAL_BOX},
                                                 {DISPID_ABOUTBOX, "AboutBox", &CYarrinCtrl::AboutBox}},
                                     .events = {{1, "FireScreenShieldEvent"}, {2, "OnOK"}, {3, "OnCancle"}}};
    return table;
}
