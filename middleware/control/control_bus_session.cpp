// The session with the access server, and the requests that only pass through to it.

#include "middleware/control/control_bus.h"
#include "middleware/control/version.h"
#include "platform/text/text.h"

namespace {

constexpr uint8_t LOGIN_FLAG = 1;

/// The page's code for a server's refusal of a login.
uint32_t ErrorCode(uint32_t refusal) {
    constexpr std::pair<uint32_t, uint32_t> PAGE_CODES[] = {
        {0x1201, 66}, {0x1202, 67}, {0x1203, 67}, {0x1204, 68}, {0x1205, 69}, {0x1206, 70},
        {0x1207, 71}, {0x1208, 72}, {0x1209, 73}, {0x120A, 74}, {0x120B, 75}, {0x120C, 76},
        {0x120D, 77}, {0x120E, 78}, {0x1210, 79}, {0x1211, 80}, {0x1224, 81},
    };
    for (const auto& [serverCode, pageCode] : PAGE_CODES) {
        if (serverCode == refusal) return pageCode;
    }
    return refusal;
}

bool AllGiven(const auto&... texts) {
    return ((texts[0] != '\0') && ...);
}

void CopyAccessNodes(std::span<const ACCESS_NODE_INFO> nodes, IPI_LOGIN& answer) {
    if (ACCESS_NODE_INFO* buffer = answer.pAccessInfoBuf) {
        nodes = nodes.first(std::min(nodes.size(), answer.ulAccessInfoBufLen / sizeof *buffer));
        std::ranges::copy(nodes, buffer);
    }
    answer.ulAccessInfoCount = nodes.size();
}

}  // namespace

uint32_t CControlBus::CheckIsLogin() const {
    if (!m_bIsInit) {
        LOG_ERROR("RAVO Has't Inited On CheckIsLogin.");
        return RAVO_ERROR_NOT_INIT;
    }
    if (!m_bIsLogin) {
        LOG_WARNING("Has't Logined On CheckIsLogin.");
        return RAVO_ERROR_NOT_LOGIN;
    }
    return RAVO_OK;
}

uint32_t CControlBus::Login(IPI_LOGIN* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo) ||
        !AllGiven(pParaInfo->szServerIP, pParaInfo->szDomain, pParaInfo->szUserName, pParaInfo->szPassword)) {
        return call.BadRecord();
    }
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "RAVO Has't Inited On Login.");
    if (m_bIsLogin) return call.Warning(RAVO_ERROR_ALREADY_LOGIN, "Already Logined On Login.");

    std::vector<ACCESS_NODE_INFO> nodes(MAX_ACCESS_NODES);
    LOGIN_INFO login{
        .usServerPort = pParaInfo->usServerPort, .ucLoginFlag = LOGIN_FLAG, .pAccessNodeBuf = nodes.data()};
    SetField(login.szUserName, FieldText(pParaInfo->szUserName));
    SetField(login.szPassword, FieldText(pParaInfo->szPassword));
    SetField(login.szDomain, FieldText(pParaInfo->szDomain));
    SetField(login.szServerIP, FieldText(pParaInfo->szServerIP));
    if (const uint32_t refusal = m_pIQivStack->Login(login)) {
        return call.Warning(ErrorCode(refusal), "ErrorCode In QivStack On Login is 0x%04X", refusal);
    }

    LOG_DEBUG("Login Succeed.");
    m_bIsLogin = true;
    std::copy_n(login.szSessionID, RAVO_ID_LEN, m_szSessionID);
    // What the platform said of the cameras may have changed while we were away, on this server or another.
    m_DeviceList.BeginSession();
    CopyAccessNodes({nodes.data(), login.ulAccessNodeNum}, *pParaInfo);
    m_bPTZAuth = 0;
    if (const uint32_t result = m_pIQivStack->QueryUserPTZAuth(m_bPTZAuth)) {
        return call.Error(result, "QueryUserPTZAuth Error On Login. ErrorCode is 0x%04X.", result);
    }
    return call.End(RAVO_OK);
}

uint32_t CControlBus::Logout() {
    const CBusCall call(m_hMutex, __func__);
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "Logout End. Has't Inited.");
    if (!m_bIsLogin) return call.Warning(RAVO_ERROR_NOT_LOGIN, "Has Not Logined On Logout.");
    m_bIsLogin = false;
    // Its talk-backs end with the businesses; a broadcast left on would refuse the next session's.
    m_bIsBroadcasting = false;
    StopAllBusiness();
    if (const uint32_t result = m_pIQivStack->LogOut()) {
        return call.Warning(result, "QivStack Error On Logout. ErrorCode is 0x%04X.", result);
    }
    return call.End(RAVO_OK);
}

uint32_t CControlBus::CheckNewVersion(IPI_CHECKNEWVERSION* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo) || !AllGiven(pParaInfo->szServerIP)) return call.BadRecord();
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "RAVO Has't Inited On CheckNewVersion.");

    CHECK_VERSION_INFO check{.usServerPort = pParaInfo->usServerPort};
    SetField(check.szServerIP, FieldText(pParaInfo->szServerIP));
    SetField(check.szVersion, RAVO_VERSION);
    if (const uint32_t result = m_pIQivStack->CheckNewVersion(check)) {
        return call.Error(result, "CheckNewVersion End. Error In QivStack. ErrorCode is 0x%04X.", result);
    }
    pParaInfo->ucResult = check.ucResult;
    SetField(pParaInfo->szLink, FieldText(check.szLink));
    SetField(pParaInfo->szMessage, FieldText(check.szMessage));
    return call.End(RAVO_OK);
}

uint32_t CControlBus::ChangUserPWD(const IPI_CHANGEUSERPASSWD* pParaInfo) {
    if (IsRecord(pParaInfo) &&
        !AllGiven(pParaInfo->szUserName, pParaInfo->szDomain, pParaInfo->szOldPassword, pParaInfo->szNewPassword)) {
        return CBusCall(m_hMutex, __func__).BadRecord();
    }
    return PassToStack(__func__, pParaInfo, &IQivStack::ChangeUserPassWD, "Has't Logined On ChangUserPWD.",
                       "ChangeUserPassWD Error On ChangUserPWD. ErrorCode is 0x%04X.");
}

uint32_t CControlBus::GetSMSInfo(IPI_GETSMSINFO* pParaInfo) {
    const uint32_t result =
        PassToStack(__func__, pParaInfo, &IQivStack::GetSMSInfo, "GetSMSInfo End. Not login. ErrorCode is 0x%04X.",
                    "GetSMSInfo End. Error In QivStack. ErrorCode is 0x%04X.");
    if (result == RAVO_OK) LOG_INFO("SMS URL is %.64s On GetSMSInfo.", pParaInfo->pszSMSURL);
    return result;
}

namespace {

// What the console requests write first, once their record has been found sound.
void LogStart(const IPI_CONSOLEREGISTER& record, std::source_location where) {
    LOG_FROM(where, LOG_LEVEL_INFO, "ConsoleRegister Start. ConsoleID is %u, Flag is %u.", +record.ulConsoleID,
             +record.ulFlag);
}

void LogStart(const IPI_SWITCHVIDEO& record, std::source_location where) {
    LOG_FROM(where, LOG_LEVEL_INFO, "SwitchVideo Start. MUID is %u, AnalogCameraID is %u, TrunkID is %u.",
             +record.ulMUID, +record.ulAnalogCameraID, +record.ulTrunkID);
}

void LogStart(const IPI_DCAPTZControl& record, std::source_location where) {
    LOG_FROM(where, LOG_LEVEL_INFO,
             "DCAPTZControl Start. MUID is %u, AnalogCameraID is %u, ControlCode is %d, Param is %d.", +record.ulMUID,
             +record.ulAnalogCameraID, +record.lControlCode, +record.lParam);
}

void LogStart(const IPI_ASYNCRESP& record, std::source_location where) {
    LOG_FROM(where, LOG_LEVEL_INFO, "AsyncResp Start. ReqNo is %u, ReqType is %u, RespCode is %u.", +record.ReqNo,
             +record.ReqType, +record.RespCode);
}

/// Only a registration has a field of its own to check.
uint32_t CheckFields(const auto&, std::source_location) {
    return RAVO_OK;
}

uint32_t CheckFields(const IPI_CONSOLEREGISTER& record, std::source_location where) {
    if (record.ulFlag == CONSOLE_FLAG_REGISTER || record.ulFlag == CONSOLE_FLAG_WITHDRAW) return RAVO_OK;
    LOG_FROM(where, LOG_LEVEL_ERROR, "The Param pParaInfo->ulFlag(%d) Invalidate On ConsoleRegister.", +record.ulFlag);
    return RAVO_ERROR_PARAM;
}

}  // namespace

template <class Record>
uint32_t CControlBus::PassConsoleRequest(const char* operation, const Record* pParaInfo,
                                         uint32_t (IQivStack::*request)(const Record&), const char* notLogin,
                                         const char* failure, std::source_location where) {
    const CBusCall call(m_hMutex, operation, CBusCall::LATE_START);
    if (!IsRecord(pParaInfo)) return call.BadRecord(where);
    if (const uint32_t result = CheckFields(*pParaInfo, where)) return result;
    LogStart(*pParaInfo, where);
    return HandToStack(call, *pParaInfo, request, notLogin, failure, where);
}

uint32_t CControlBus::ConsoleRegister(const IPI_CONSOLEREGISTER* pParaInfo) {
    return PassConsoleRequest(__func__, pParaInfo, &IQivStack::ConsoleRegister,
                              "ConsoleRegister End. Not login. ErrCode is 0x%04X.",
                              "ConsoleRegister End. Error In QivStack. ErrCode is 0x%04X.");
}

uint32_t CControlBus::SwitchVideo(const IPI_SWITCHVIDEO* pParaInfo) {
    return PassConsoleRequest(__func__, pParaInfo, &IQivStack::SwitchVideo,
                              "SwitchVideo End. Not login. ErrCode is 0x%04X.",
                              "SwitchVideo End. Error In QivStack. ErrCode is 0x%04X.");
}

uint32_t CControlBus::DCAPTZControl(const IPI_DCAPTZControl* pParaInfo) {
    return PassConsoleRequest(__func__, pParaInfo, &IQivStack::DCAPTZControl,
                              "DCAPTZControl End. Not login. ErrCode is 0x%04X.",
                              "DCAPTZControl End. Error In QivStack. ErrCode is 0x%04X.");
}

uint32_t CControlBus::AsyncResp(const IPI_ASYNCRESP* pParaInfo) {
    return PassConsoleRequest(__func__, pParaInfo, &IQivStack::AsyncResp,
                              "AsyncResp End. Not login. ErrCode is 0x%04X.",
                              "AsyncResp End. Error In QivStack. ErrCode is 0x%04X.");
}

uint32_t CControlBus::PlayAlarm() {
    const CAutoLock lock(m_hMutex);  // Alarms sound in the configuration manager; this only keeps the frame.
    return RAVO_OK;
}
