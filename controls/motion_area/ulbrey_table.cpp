/*
 * Publishes the motion-area editor to the scripting layer as one constant table. Each method row
 * ties a number and a name to a CUlbreyCtrl method, and create makes the object that they run on.
 */
#include "controls/motion_area/ulbrey_ctrl.h"

namespace {

// The dispatch id that OLE Automation reserves for the stock Click event, so it must keep this
// value.
constexpr int32_t DISPID_CLICK = -600;

}  // namespace

const CControlClass& WendrelControlClass() {
    // Built once, on the first call, so the returned reference stays valid.
    static const CControlClass table{.name = "Ulbrey",
                                     .progId = "ULBREY.UlbreyCtrl.1",
                                     .create = CreateControl<CUlbreyCtrl>,
                                     .methods = {{1, "GetOcxDirectoryPath", &CUlbreyCtrl::GetOcxDirectoryPath},
                                                 {2, "SetPic", &CUlbreyCtrl::SetPic},
                                                 {3, "GetNumOfOne", &CUlbreyCtrl::GetNumOfOne},
                                                 {4, "GetArea", &CUlbreyCtrl::GetArea},
                                                 {5, "InternationToolName", &CUlbreyCtrl::InternationToolName},
                                                 {6, "IsSetLock", &CUlbreyCtrl::IsSetLock},
                                                 {DISPID_ABOUTBOX, "AboutBox", &CUlbreyCtrl::AboutBox}},
                                     .events = {{1, "ScreenShieldEvent"}, {DISPID_CLICK, "Click"}}};
    return table;
}
