// Start-up, shut-down and the settings.

#include "middleware/control/control_bus.h"

#include "middleware/control/version.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

constexpr uint32_t TIMER_TICK_MS = 10;
constexpr uint32_t SELECT_PERIOD_MS = 10;

constexpr char LIMIT_SECTION[] = "Local_Record_Limit";
constexpr char LIMIT_TYPE_KEY[] = "LocalRecordLimitType";

/// The key of the limit that a limit type selects; null for any other type.
const char* LimitKey(uint32_t limitType) {
    switch (limitType) {
    case RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND: return "LocalRecordMaxSecond";
    case RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE: return "LocalRecordMaxSize";
    default: return nullptr;
    }
}

class CRavoConnMgrLog : public IConnMgrLog {
public:
    void writeLog(uint32_t, int32_t level, const char* text, uint32_t length) override {
        LOG_AT(level, "%.*s", static_cast<int>(length), text);
    }
};

/// Like the log that it writes to, one serves every bus in the process.
CRavoConnMgrLog g_connMgrLog;

}  // namespace

std::unique_ptr<IControlBus> CreateControlBus(const CONTROL_BUS_OPTIONS& options) {
    return ULX_NEW<CControlBus>(options);
}

uint32_t CControlBus::InitQiv() {
    const std::scoped_lock startStop(m_startStopMutex);
    {
        const CBusCall call(m_hMutex, __func__);
        if (m_bIsInit) return call.Decline(RAVO_ERROR_ALREADY_INIT, "Alreayd InitQiv.");
        if (const uint32_t result = LoadConfiguration(call)) return result;
        LOG_INFO("InitQiv Start. Version is %s.", RAVO_VERSION);

        // Set beforehand, because a remote decoder may register as soon as its server runs.
        m_bIsInit = true;
        if (StartComponents(call) == RAVO_OK) return call.End(RAVO_OK);
        m_bIsInit = false;
    }
    StopComponents();
    StopLog();
    return RAVO_ERROR_FAILED;
}

uint32_t CControlBus::LoadConfiguration(const CBusCall& call) {
    const std::filesystem::path base =
        m_options.baseFolder.empty() ? ModuleFolder().parent_path() : m_options.baseFolder;
    if (base.empty()) return call.End(RAVO_ERROR_FAILED, "GetAbsolutePath Error.");

    m_configPath = base / "conf/RAVO.ini";
    auto config = std::make_unique<CINIConfig>();
    if (config->Load(m_configPath) != 0) return call.End(RAVO_ERROR_CONFIG, "Read Config File Error.");
    m_pCINIConfig = std::move(config);

    if (const auto level = ReadSetting("LOG_CFG", "LogLM", 10)) SetLogLevel(static_cast<int32_t>(*level));
    if (const auto kept = ReadSetting("LOG_CFG", "LogKeepFiles", 10)) SetLogKeepFiles(*kept);
    SetLogPath((base / "logs/libravo.so.log").native());
    m_bOwnsLog = StartLogModule();
    m_ulFunctionType = ReadSetting("FUNTIONTYPE_CFG", "FunctionType", 16).value_or(0);
    return RAVO_OK;
}

uint32_t CControlBus::StartComponents(const CBusCall& call) {
    m_pQivTimer = std::make_unique<CQivTimer>();
    if (const uint32_t result = m_pQivTimer->init(TIMER_TICK_MS)) return call.End(result, "Init Timer Error.");
    if (const uint32_t result = m_pQivTimer->run()) return call.End(result, "Run Timer Error.");

    m_pConnMgr = std::make_unique<CConnMgr>();
    m_pConnMgr->setConnMgrLog(&g_connMgrLog);
    if (const uint32_t result = m_pConnMgr->init(SELECT_PERIOD_MS, true, true, true)) {
        return call.End(result, "Init ConnMgr Error.");
    }
    if (const uint32_t result = m_pConnMgr->run()) return call.End(result, "Run ConnMgr Error.");

    const INIT_PARAM_INFO services{m_pConnMgr.get(), m_pCINIConfig.get(), m_pQivTimer.get(), &m_hMutex};
    m_pIQivStack = CreateQivStack(m_options.intervals);
    if (const uint32_t result = m_pIQivStack->InitQivStack(services)) return call.End(result, "Init QivStack Error.");
    m_pIStreamMgr = CreateStreamMgr();
    if (const uint32_t result = m_pIStreamMgr->Init(services, m_ulFunctionType)) {
        return call.End(result, "Init StreamMgr Error.");
    }

    // Once initialised, both refuse only a callback of another type.
    const CALLBACK_FUN_INFO callback{CALLBACK_TYPE_UNIFY, HandleUnifyCallBack, AsUserData()};
    m_pIStreamMgr->RegisterCallBack(callback);
    m_pIQivStack->RegCallbackFun(callback);

    if (const uint32_t result = m_pIStreamMgr->Run()) return call.End(result, "Run StreamMgr Error.");
    if (const uint32_t result = m_pIQivStack->Run()) return call.End(result, "Run QivStack Error.");
    return RAVO_OK;
}

uint32_t CControlBus::FreeQiv() {
    const std::scoped_lock startStop(m_startStopMutex);
    uint32_t result = RAVO_OK;
    {
        const CBusCall call(m_hMutex, __func__);
        if (!m_bIsInit) return call.NotInit();
        if (m_bIsLogin && Logout() != RAVO_OK) result = RAVO_ERROR_RELEASE;
        StopAllBusiness();  // Local playbacks run without a login.
        m_bIsInit = false;
        m_DeviceList = {};
    }
    if (StopComponents() != RAVO_OK) result = RAVO_ERROR_RELEASE;
    LOG_INFO("FreeQiv End. RetCode is 0x%04X.", result);
    StopLog();
    return result;
}

uint32_t CControlBus::StopComponents() {
    const uint32_t stackResult = m_pIQivStack ? m_pIQivStack->Release() : RAVO_OK;
    if (stackResult) LOG_WARNING("Release QivStack Error. ErrorCode is 0x%04X.", stackResult);
    const uint32_t streamResult = m_pIStreamMgr ? m_pIStreamMgr->Exit() : RAVO_OK;
    if (streamResult) LOG_WARNING("Release StreamMgr Error. ErrorCode is 0x%04X.", streamResult);
    if (m_pConnMgr) m_pConnMgr->exit();
    if (m_pQivTimer) m_pQivTimer->exit();

    m_pIQivStack.reset();
    m_pIStreamMgr.reset();
    m_pConnMgr.reset();
    m_pQivTimer.reset();
    m_pCINIConfig.reset();
    m_ServerClock.Set(0);
    const std::scoped_lock tables(m_tablesMutex);
    m_HarddecoderMap.clear();
    return stackResult ? stackResult : streamResult;
}

void CControlBus::StopLog() {
    if (std::exchange(m_bOwnsLog, false)) StopLogModule();
}

uint32_t CControlBus::RegisterCallBack(int32_t ulFunType, PCALLBACK_UNIFY pFun, void* pUserData) {
    const CBusCall call(m_hMutex, __func__);
    if (ulFunType != CALLBACK_TYPE_UNIFY) return call.Invalid("CallBack Funtion Type");
    if (!pFun) return call.Invalid("CallBack Function");
    if (!m_bIsInit) return call.NotInit();
    return call.End(m_UnifyCallBack.Register({CALLBACK_TYPE_UNIFY, pFun, pUserData}));
}

uint32_t CControlBus::WriteLog(int32_t lLevel, const char* pszFormat, va_list args) {
    WriteLogLine(__FILE_NAME__, __LINE__, lLevel, pszFormat, args);
    return RAVO_OK;
}

uint32_t CControlBus::GetCurVersion(char* pszVersion, uint32_t ulLen) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszVersion) return call.End(RAVO_ERROR_NULL_POINTER, "pszVersion is NULL.");
    if (ulLen > 0) SetField({pszVersion, std::min<size_t>(ulLen, sizeof RAVO_VERSION)}, RAVO_VERSION);
    return ulLen < sizeof RAVO_VERSION ? call.BufferTooSmall(ulLen) : call.End(RAVO_OK);
}

std::optional<uint32_t> CControlBus::ReadSetting(const char* section, const char* key, int base) const {
    std::string text;
    if (m_pCINIConfig->GetValue(section, key, text) != 0) return {};
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, base));
}

uint32_t CControlBus::GetConfigurations(IPI_GETCONFIGURATIONS* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!pParaInfo) return call.BadRecord();
    if (!m_bIsInit) return call.End(RAVO_ERROR_FAILED, "m_pCINIConfig is NULL.");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);

    pParaInfo->ulSize = sizeof *pParaInfo;
    const auto type = ReadSetting(LIMIT_SECTION, LIMIT_TYPE_KEY, 16);
    if (!type) return call.End(RAVO_ERROR_CONFIG, "Reading ConfigFile Failed!");
    pParaInfo->LocalRecordLimitType = *type;
    const char* key = LimitKey(*type);
    if (!key) return call.Decline(RAVO_OK, "Not exist Configuration Type.");

    const auto limit = ReadSetting(LIMIT_SECTION, key, 10);
    if (!limit) return call.End(RAVO_ERROR_CONFIG, "Reading ConfigFile Failed!");
    if (*type == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND) {
        pParaInfo->LocalRecordMaxSecond = *limit;
    } else {
        pParaInfo->LocalRecordMaxSize = *limit;
    }
    return call.End(RAVO_OK);
}

uint32_t CControlBus::SetConfigurations(const IPI_SETCONFIGURATIONS* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!pParaInfo) return call.BadRecord();
    if (!m_bIsInit) return call.End(RAVO_ERROR_FAILED, "m_pCINIConfig is NULL.");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    const uint32_t type = pParaInfo->LocalRecordLimitType;
    const char* key = LimitKey(type);
    if (!key) return call.Invalid("LocalRecordLimitType");

    const uint32_t limit = type == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND ? pParaInfo->LocalRecordMaxSecond
                                                                           : pParaInfo->LocalRecordMaxSize;
    const auto store = [&](CINIConfig& config) {
        config.SetValue(LIMIT_SECTION, key, Format("%d", static_cast<int32_t>(limit)));
        config.SetValue(LIMIT_SECTION, LIMIT_TYPE_KEY, Format("%x", type));
    };
    // The configuration manager writes this file too, so our copy from start-up may be out of date.
    CINIConfig file;
    if (file.Load(m_configPath) != 0) return call.End(RAVO_ERROR_CONFIG, "Reading ConfigFile Failed!");
    store(file);
    if (file.Save() != 0) return call.End(RAVO_ERROR_CONFIG, "Saving ConfigFile Failed!");
    store(*m_pCINIConfig);
    return call.End(RAVO_OK);
}
