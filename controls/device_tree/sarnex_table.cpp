/*
 * Describes the control to its host as one constant table: its name, its ProgID, a factory, and
 * numbered lists of the methods and events for scripts. Most methods come from the tab model and
 * pass through Own, which retypes a base-class method pointer as one of the control class. The
 * event list holds ids and names alone; Raise in the control passes event names on as text, so the
 * compiler does not check them against this list.
 */
#include "controls/device_tree/sarnex_ctrl.h"

namespace {

/// An inherited method, as the control's own.
template <class Function>
Function CSarnexCtrl::*Own(Function CTreeTabs::*method) {
    // The implicit conversion from a base's member pointer to a derived class's also carries the
    // shift of `this`, needed because CTreeTabs is the second base. Function is deduced whole,
    // with arguments and any const, so an overloaded method would have to be cast to one signature
    // first.
    return method;
}

}  // namespace

const CControlClass& WendrelControlClass() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid and later calls give the same table. Methods and events are numbered apart: 1 is
    // both SetTreeData and GetChildDeviceInfo. A script name may differ from the C++ one in case,
    // as "free" does from Free.
    static const CControlClass table{
        .name = "Sarnex",
        .progId = "SARNEX.SarnexCtrl.1",
        .create = CreateControl<CSarnexCtrl>,
        .methods = {{1, "SetTreeData", Own(&CTreeTabs::SetTreeData)},
                    {2, "ChangeDeviceStatus", Own(&CTreeTabs::ChangeDeviceStatus)},
                    {3, "SetMyGroupInfo", Own(&CTreeTabs::SetMyGroupInfo)},
                    {4, "Initialize", Own(&CTreeTabs::Initialize)},
                    {5, "GetDeviceInfo", Own(&CTreeTabs::GetDeviceInfo)},
                    {6, "GetDeviceName", Own(&CTreeTabs::GetDeviceName)},
                    {7, "GetDeviceStatus", Own(&CTreeTabs::GetDeviceStatus)},
                    {8, "SetDeviceBrightly", Own(&CTreeTabs::SetDeviceBrightly)},
                    {9, "SetCtrlActive", &CSarnexCtrl::SetCtrlActive},
                    {10, "GetMutiSelDeviceInfo", Own(&CTreeTabs::GetMutiSelDeviceInfo)},
                    {11, "SearchDevice", Own(&CTreeTabs::SearchDevice)},
                    {12, "SaveMyGroupInfo", Own(&CTreeTabs::SaveMyGroupInfo)},
                    {13, "RefreshTree", Own(&CTreeTabs::RefreshTree)},
                    {14, "ReSetTree", Own(&CTreeTabs::ReSetTree)},
                    {15, "SelRootItem", Own(&CTreeTabs::SelRootItem)},
                    {16, "RMenuCanUse", Own(&CTreeTabs::RMenuCanUse)},
                    {17, "InternationTree", Own(&CTreeTabs::InternationTree)},
                    {18, "refreshOtherTree", Own(&CTreeTabs::RefreshOtherTree)},
                    {19, "SetItemSelected", Own(&CTreeTabs::SetItemSelected)},
                    {20, "IsDelDev", Own(&CTreeTabs::IsDelDev)},
                    {21, "SetItemCheckState", Own(&CTreeTabs::SetItemCheckState)},
                    {22, "SetAllItemhasCheck", Own(&CTreeTabs::SetAllItemhasCheck)},
                    {23, "ChangeMyGroupAllItemState", Own(&CTreeTabs::ChangeMyGroupAllItemState)},
                    {24, "DeleteTree", Own(&CTreeTabs::DeleteTree)},
                    {25, "SetSortRule", Own(&CTreeTabs::SetSortRule)},
                    {26, "free", Own(&CTreeTabs::Free)},
                    {27, "GetConsoleID", Own(&CTreeTabs::GetConsoleID)},
                    {28, "GetMUIDList", Own(&CTreeTabs::GetMUIDList)},
                    {29, "GetTrunkInfoListByMUID", Own(&CTreeTabs::GetTrunkInfoListByMUID)},
                    {30, "GetMUIDByAnalogCameraID", Own(&CTreeTabs::GetMUIDByAnalogCameraID)},
                    {31, "GetErrorDescription", Own(&CTreeTabs::GetErrorDescription)},
                    {32, "InternationShowIDAndShowMode", Own(&CTreeTabs::InternationShowIDAndShowMode)},
                    {33, "SetShowModeType", Own(&CTreeTabs::SetShowModeType)},
                    {DISPID_ABOUTBOX, "AboutBox", &CControl::AboutBox}},
        .events = {{1, "GetChildDeviceInfo"},
                   {2, "DragDeviceToPlay"},
                   {3, "DClickDevice"},
                   {4, "OnClickDevice"},
                   {5, "ChangePlat"},
                   {6, "ScreenSavers"},
                   {7, "ShowError"},
                   {8, "DisplayFinish"},
                   {9, "SureDelDev"},
                   {10, "UnShowLoading"},
                   {11, "OnClickAll"},
                   {12, "SortEvent"},
                   {13, "DragAnalogCameraToPlay"},
                   {14, "DClickAnalogCamera"},
                   {15, "SetCheckState"},
                   {16, "IsShowLoading"},
                   {17, "ShowModeType"}}};
    return table;
}
