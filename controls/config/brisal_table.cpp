#include "controls/config/brisal_ctrl.h"

const CControlClass& WendrelControlClass() {
    static const CControlClass table{.name = "Brisal",
                                     .progId = "BRISAL.BrisalCtrl.1",
                                     .create = CreateControl<CBrisalCtrl>,
                                     .methods = {
                                         {1, "GetString", &CBrisalCtrl::GetString},
                                         {2, "SaveString", &CBrisalCtrl::SaveString},
                                         {3, "DelString", &CBrisalCtrl::DelString},
                                         {4, "ModString", &CBrisalCtrl::ModString},
                                         {5, "CheckDir", &CBrisalCtrl::CheckDir},
                                         {6, "GetListofSource", &CBrisalCtrl::GetListofSource},
                                         {7, "GetSrcofLang", &CBrisalCtrl::GetSrcofLang},
                                         {8, "GetError", &CBrisalCtrl::GetError},
                                         {9, "GetContent", &CBrisalCtrl::GetContent},
                                         {10, "GetLastInfo", &CBrisalCtrl::GetLastInfo},
                                         {11, "SaveLastInfo", &CBrisalCtrl::SaveLastInfo},
                                         {12, "SaveContent", &CBrisalCtrl::SaveContent},
                                         {13, "GetCfgModulePath", &CBrisalCtrl::GetCfgModulePath},
                                         {14, "DelContent", &CBrisalCtrl::DelContent},
                                         {15, "PlayAlarmMUsic", &CBrisalCtrl::PlayAlarmMUsic},
                                         {16, "GetPlaySrcofLang", &CBrisalCtrl::GetPlaySrcofLang},
                                         {17, "SelectUser", &CBrisalCtrl::SelectUser},
                                         {18, "GetConfig", &CBrisalCtrl::GetConfig},
                                         {19, "ExportFile", &CBrisalCtrl::ExportFile, MODAL_BOX},
                                         {20, "EntryFile", &CBrisalCtrl::EntryFile},
                                         {21, "GetSelectFilePath", &CBrisalCtrl::GetSelectFilePath, MODAL_BOX},
                                         {22, "GetSaveAsFilepath", &CBrisalCtrl::GetSaveAsFilepath, MODAL_BOX},
                                         {23, "GetSourcKey", &CBrisalCtrl::GetSourcKey},
                                         {24, "UpdateConfigFile", &CBrisalCtrl::UpdateConfigFile},
                                         {25, "UpdateMiddleConfig", &CBrisalCtrl::UpdateMiddleConfig},
                                         {26, "GetMiddleConfig", &CBrisalCtrl::GetMiddleConfig},
                                         {DISPID_ABOUTBOX, "AboutBox", &CBrisalCtrl::AboutBox},
                                     }};
    return table;
}
