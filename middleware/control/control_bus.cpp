// Start-up, shut-down and the settings.

#include "middleware/control/control_bus.h"

#include <dlfcn.h>
#include <link.h>

#include "middleware/control/version.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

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
    bool isWanted(int32_t level) const override { return CLogCall::IsWanted(level); }
};

/// Like the log that it writes to, one serves every bus in the process.
CRavoConnMgrLog g_connMgrLog;

}  // namespace

std::unique_ptr<IControlBus> CreateControlBus(const CONTROL_BUS_OPTIONS& options) {
    return ULX_NEW<CControlBus>(options);
}

void DestroyControlBus(std::unique_ptr<IControlBus>& pControlBus) {
    if (!pControlBus) return;
    // What the destructor runs first, here where a failure can still be dropped.
    try {
        pControlBus->FreeQiv();
    } catch (...) {
    }
    pControlBus.reset();
}

uint32_t CControlBus::GetAbsolutePath(fs::path& path, std::string& name) const {
    Dl_info info{};
    link_map* module = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&CreateControlBus), &info, reinterpret_cast<void**>(&module),
                 RTLD_DL_LINKMAP)) {
        LOG_ERROR("GetModuleFileName Error(0x%04X) On GetAbsolutePath. ", errno);
        return RAVO_ERROR_MODULE_PATH;
    }
    // Linked into a program rather than loaded as a library, it is named after the program.
    std::error_code error;
    const fs::path library = fs::canonical(module->l_name[0] ? module->l_name : "/proc/self/exe", error);
    const fs::path folder = library.parent_path();
    if (error || folder == folder.root_path()) {
        LOG_ERROR("pszFind is NULL On GetAbsolutePath.");
        return RAVO_ERROR_NULL_POINTER;
    }
    name = library.filename();
    path = m_options.baseFolder.empty() ? folder.parent_path() : m_options.baseFolder;
    return RAVO_OK;
}

uint32_t CControlBus::InitQiv() {
    const std::scoped_lock startStop(m_startStopMutex);
    uint32_t result = RAVO_OK;
    std::optional<CStartFailure> failure;
    {
        const CAutoLock lock(m_hMutex);
        if (m_bIsInit) {
            LOG_WARNING("Alreayd InitQiv On InitQiv.");
            return RAVO_ERROR_ALREADY_INIT;
        }
        if (const uint32_t loaded = LoadConfiguration()) return loaded;
        LOG_INFO("InitQiv Start. Version is %s.", RAVO_VERSION);

        // Set beforehand, because a remote decoder may register as soon as its server runs, and so that the
        // shut-down below finds what has started.
        m_bIsInit = true;
        failure = StartComponents(result);
        if (!failure) {
            LOG_INFO("InitQiv End, RetCode is 0x%04X.", result);
            return result;
        }
    }
    // The shut-down stops the log, so the line of the step that failed comes after its last line.
    Free();
    WriteAt(LOG_LEVEL_ERROR, failure->text, failure->code);
    return RAVO_ERROR_FAILED;
}

uint32_t CControlBus::LoadConfiguration() {
    fs::path base;
    std::string name;
    if (const uint32_t result = GetAbsolutePath(base, name)) {
        LOG_ERROR("GetAbsolutePath Error. ErrorCode is 0x%04X.", result);
        return RAVO_ERROR_FAILED;
    }
    m_configPath = base / "conf/RAVO.ini";
    auto config = std::make_unique<CINIConfig>();
    if (config->Load(m_configPath) != 0) {
        LOG_ERROR("Read Config File Error On InitQiv.");
        return RAVO_ERROR_CONFIG;
    }
    m_pCINIConfig = std::move(config);

    if (const auto level = ReadSetting("LOG_CFG", "LogLM", 10)) SetLogLevel(static_cast<int32_t>(*level));
    if (const auto kept = ReadSetting("LOG_CFG", "LogKeepFiles", 10)) SetLogKeepFiles(*kept);
    SetLogPath((base / "logs" / (name + ".log")).native());
    m_bOwnsLog = StartLogModule();
    m_ulFunctionType = ReadSetting("FUNTIONTYPE_CFG", "FunctionType", 16).value_or(0);
    return RAVO_OK;
}

uint32_t CControlBus::InitControlBus() {
    if (!m_pIQivStack) m_pIQivStack = CreateQivStack(m_options.intervals);
    if (!m_pIStreamMgr) m_pIStreamMgr = CreateStreamMgr();
    if (!m_pIQivStack || !m_pIStreamMgr) return RAVO_ERROR_MEMORY_NEW;
    return m_DeviceList.Init();
}

std::optional<CControlBus::CStartFailure> CControlBus::StartComponents(uint32_t& result) {
    if (const uint32_t failure = InitControlBus()) {
        return CStartFailure{failure, "InitQiv End. Init ControlBus Error. ErrorCode is 0x%04X."};
    }
    m_pQivTimer = std::make_unique<CQivTimer>();
    if (const uint32_t failure = m_pQivTimer->init(TIMER_TICK_MS)) {
        return CStartFailure{failure, "InitQiv End. Init Timer Error. ErrorCode is 0x%04X."};
    }
    if (const uint32_t failure = m_pQivTimer->run()) {
        return CStartFailure{failure, "InitQiv End. Run Timer Error. ErrorCode is 0x%04X."};
    }

    m_pConnMgr = std::make_unique<CConnMgr>();
    m_pConnMgr->setConnMgrLog(&g_connMgrLog);
    if (const uint32_t failure = m_pConnMgr->init(SELECT_PERIOD_MS, true, true, true)) {
        return CStartFailure{failure, "InitQiv End. Init ConnMgr Error. ErrorCode is 0x%04X."};
    }
    if (const uint32_t failure = m_pConnMgr->run()) {
        return CStartFailure{failure, "InitQiv End. Run ConnMgr Error. ErrorCode is 0x%04X."};
    }

    const INIT_PARAM_INFO services{m_pConnMgr.get(), m_pCINIConfig.get(), m_pQivTimer.get(), &m_hMutex};
    if (const uint32_t failure = m_pIQivStack->InitQivStack(services)) {
        return CStartFailure{failure, "InitQiv End. Init QivStack Error. ErrorCode is 0x%04X."};
    }
    if (const uint32_t failure = m_pIStreamMgr->Init(services, m_ulFunctionType)) {
        return CStartFailure{failure, "InitQiv End. Init StreamMgr Error. ErrorCode is 0x%04X."};
    }
    if (const uint32_t failure = RegisterAllCallBack()) {
        LOG_WARNING("Register CallBack To QivStack Or StreamMgr Error. ErrorCode is 0x%04X.", failure);
        result = RAVO_ERROR_REGISTER_CALLBACK;
    }
    if (const uint32_t failure = m_pIStreamMgr->Run()) {
        return CStartFailure{failure, "InitQiv End. Run StreamMgr Error. ErrorCode is 0x%04X."};
    }
    if (const uint32_t failure = m_pIQivStack->Run()) {
        return CStartFailure{failure, "InitQiv End. Run QivStack Error. ErrorCode is 0x%04X."};
    }
    return {};
}

uint32_t CControlBus::RegisterAllCallBack() {
    const CALLBACK_FUN_INFO callback{CALLBACK_TYPE_UNIFY, HandleUnifyCallBack, AsUserData()};
    const uint32_t streamResult = m_pIStreamMgr->RegisterCallBack(callback);
    if (streamResult)
        LOG_WARNING("Register CallBack Of UnifyCallBack To StreamMgr Error. ErrorCode is 0x%04X.", streamResult);
    const uint32_t stackResult = m_pIQivStack->RegCallbackFun(callback);
    if (stackResult)
        LOG_WARNING("Register CallBack Of UnifyCallBack To QivStack Error. ErrorCode is 0x%04X.", stackResult);
    return stackResult ? stackResult : streamResult;
}

uint32_t CControlBus::FreeQiv() {
    const std::scoped_lock startStop(m_startStopMutex);
    return Free();
}

uint32_t CControlBus::Free() {
    uint32_t result = RAVO_OK;
    LOG_INFO("FreeQiv Start.");
    {
        const CAutoLock lock(m_hMutex);
        if (!m_bIsInit) {
            LOG_ERROR("FreeQiv End. Has't Inited.");
            return RAVO_ERROR_NOT_INIT;
        }
        if (m_bIsLogin) {
            if (const uint32_t failure = Logout()) {
                LOG_WARNING("Logout Error. ErrorCode is 0x%04X.", failure);
                result = RAVO_ERROR_RELEASE;
            }
        }
        StopAllBusiness();  // Local playbacks run without a login.
        ResetState();
    }
    if (StopComponents() != RAVO_OK) result = RAVO_ERROR_RELEASE;
    if (const uint32_t failure = ReleaseControlBus()) {
        LOG_WARNING("Release ControlBus Error. ErrorCode is 0x%04X.", failure);
        result = RAVO_ERROR_RELEASE;
    }
    m_pCINIConfig.reset();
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
    m_pConnMgr.reset();
    m_pQivTimer.reset();
    return stackResult ? stackResult : streamResult;
}

uint32_t CControlBus::ReleaseControlBus() {
    m_pIQivStack.reset();
    m_pIStreamMgr.reset();
    {
        const std::scoped_lock tables(m_tablesMutex);
        m_HarddecoderMap.clear();
    }
    const CAutoLock lock(m_hMutex);  // No thread is left that takes it; this only keeps the rule.
    {
        const std::scoped_lock tables(m_tablesMutex);
        m_BusinessMap.clear();
    }
    return m_DeviceList.Release();
}

void CControlBus::ResetState() {
    m_bIsInit = false;
    m_bIsLogin = false;
    m_bIsBroadcasting = false;
    m_ServerClock.Forget();
    m_ulFunctionType = 0;
    m_bPTZAuth = 0;
}

void CControlBus::StopLog() {
    if (std::exchange(m_bOwnsLog, false)) StopLogModule();
}

uint32_t CControlBus::RegisterCallBack(int32_t ulFunType, PCALLBACK_UNIFY pFun, void* pUserData) {
    const CBusCall call(m_hMutex, __func__);
    if (ulFunType != CALLBACK_TYPE_UNIFY) {
        return call.Error(RAVO_ERROR_PARAM, "CallBack Funtion Type Invalidate On RegisterCallBack, ulFunType = %d.",
                          ulFunType);
    }
    if (!pFun) {
        return call.Error(RAVO_ERROR_PARAM, "CallBack Function is NULL On RegisterCallBack. ErrorCode is 0x%04X.",
                          RAVO_ERROR_NULL_POINTER);
    }
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "RegisterCallBack End. Has't Inited.");
    return call.End(m_UnifyCallBack.Register({CALLBACK_TYPE_UNIFY, pFun, pUserData}));
}

uint32_t CControlBus::WriteLog(int32_t lLevel, const char* pszFormat, va_list args) {
    WriteLogLine(__FILE_NAME__, __LINE__, lLevel, pszFormat, args);
    return RAVO_OK;
}

uint32_t CControlBus::GetCurVersion(char* pszVersion, uint32_t ulLen) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszVersion) return call.Error(RAVO_ERROR_NULL_POINTER, "pszVersion is NULL On GetCurVersion.");
    return call.End(CopyString({pszVersion, ulLen}, RAVO_VERSION, sizeof RAVO_VERSION));
}

std::optional<uint32_t> CControlBus::ReadSetting(const char* section, const char* key, int base, int* error) const {
    std::string text;
    if (const int failure = m_pCINIConfig->GetValue(section, key, text)) {
        if (error) *error = failure;
        return {};
    }
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, base));
}

uint32_t CControlBus::GetConfigurations(IPI_GETCONFIGURATIONS* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!pParaInfo) return call.BadRecord();
    if (!m_bIsInit) return call.Error(RAVO_ERROR_FAILED, "m_pCINIConfig is NULL On CControlBus::GetConfigurations.");
    if (const uint32_t result = CheckIsLogin()) {
        return call.Error(result, "CControlBus::GetConfigurations End. Not login. ErrorCode is 0x%X.", result);
    }

    pParaInfo->ulSize = sizeof *pParaInfo;
    int error = 0;
    const auto type = ReadSetting(LIMIT_SECTION, LIMIT_TYPE_KEY, 16, &error);
    if (!type)
        return call.Error(RAVO_ERROR_CONFIG, "CControlBus::GetConfigurations Reading ConfigFile Failed! Err:0x%X",
                          error);
    pParaInfo->LocalRecordLimitType = *type;
    if (const char* key = LimitKey(*type)) {
        const auto limit = ReadSetting(LIMIT_SECTION, key, 10, &error);
        if (!limit)
            return call.Error(RAVO_ERROR_CONFIG, "CControlBus::GetConfigurations Reading ConfigFile Failed! Err:0x%X",
                              error);
        if (*type == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND) {
            pParaInfo->LocalRecordMaxSecond = *limit;
        } else {
            pParaInfo->LocalRecordMaxSize = *limit;
        }
    } else {
        LOG_WARNING("CControlBus::GetConfigurations Not exist Configuration Type.");
    }
    LOG_INFO("LocalRecordLimitType is %u, LocalRecordMaxSecond is %u, LocalRecordMaxSize is %u On GetConfigurations.",
             +pParaInfo->LocalRecordLimitType, +pParaInfo->LocalRecordMaxSecond, +pParaInfo->LocalRecordMaxSize);
    return call.End(RAVO_OK);
}

uint32_t CControlBus::SetConfigurations(const IPI_SETCONFIGURATIONS* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!pParaInfo)
        return call.Error(RAVO_ERROR_PARAM, "The Param pParaInfo Invalidate On CControlBus::SetConfigurations.");
    if (!m_bIsInit) return call.Error(RAVO_ERROR_FAILED, "m_pCINIConfig is NULL On CControlBus::SetConfigurations.");
    if (const uint32_t result = CheckIsLogin()) {
        return call.Error(result, "CControlBus::SetConfigurations End. Not login. ErrorCode is 0x%X.", result);
    }
    const uint32_t result = SaveLimit(*pParaInfo);
    LOG_INFO("Leave CControlBus::SetConfigurations , SetConfigurations Succeed!");
    return result;
}

uint32_t CControlBus::SaveLimit(const IPI_SETCONFIGURATIONS& settings) {
    const uint32_t type = settings.LocalRecordLimitType;
    const char* key = LimitKey(type);
    if (!key) return RAVO_ERROR_PARAM;

    const uint32_t limit =
        type == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND ? settings.LocalRecordMaxSecond : settings.LocalRecordMaxSize;
    const auto store = [&](CINIConfig& config) {
        config.SetValue(LIMIT_SECTION, LIMIT_TYPE_KEY, Format("%x", type));
        config.SetValue(LIMIT_SECTION, key, Format("%d", static_cast<int32_t>(limit)));
    };
    // The configuration manager writes this file too, so our copy from start-up may be out of date.
    CINIConfig file;
    if (file.Load(m_configPath) != 0) {
        LOG_ERROR("Reading ConfigFile Failed! On CControlBus::SetConfigurations.");
        return RAVO_ERROR_CONFIG;
    }
    store(file);
    if (file.Save() != 0) {
        LOG_ERROR("Saving ConfigFile Failed! On CControlBus::SetConfigurations.");
        return RAVO_ERROR_CONFIG;
    }
    store(*m_pCINIConfig);
    return RAVO_OK;
}
