#include <utility>

#include "middleware/api/init_param.h"
#include "middleware/runtime/log.h"
#include "middleware/signalling/access_stack.h"
#include "middleware/signalling/media_stack.h"
#include "middleware/signalling/message_mgr.h"

namespace {

using Access = CKroAccessStack;
using Media = IMediaControlStack;

/// What exists between InitQivStack and Release.
struct CMembers {
    CMembers(CConnMgr& connMgr, CQivTimer& timer, const SIGNALLING_INTERVALS& intervals)
        : messageMgr(connMgr, timer, intervals),
          access(messageMgr, callback, timer, intervals),
          media(messageMgr, callback) {}
    ~CMembers() { Stop(); }

    bool Start(const INIT_PARAM_INFO& info) {
        return messageMgr.InitKroMessageMgr(
                   info, {.AccessReport = std::bind_front(&Access::HandleReportPacket, &access),
                          .MediaReport = std::bind_front(&CKroMediaStack::HandleReportPacket, &media),
                          .Alarm = std::bind_front(&Access::HandleAlarmPacket, &access),
                          .AsyncAnswer = std::bind_front(&Access::HandleAsyncPacket, &access),
                          .LinkLost = std::bind_front(&Access::LinkLost, &access)}) == RAVO_OK;
    }

    /// Afterwards no thread but a caller's runs in any of them. The manager goes first, which ends the session;
    /// the stacks are released only once they were initialised.
    void Stop() {
        if (std::exchange(m_bStopped, true)) return;
        messageMgr.Release();
        if (!m_bStacksInited) return;
        access.ReleaseSignalAccessStack();
        media.ReleaseMediaControlStack();
    }

    bool m_bStopped = false;
    bool m_bStacksInited = false;
    CUnifyCallback callback;
    CKroMessageMgr messageMgr;
    Access access;
    CKroMediaStack media;
};

class CQivStack final : public IQivStack {
public:
    explicit CQivStack(const SIGNALLING_INTERVALS& intervals) : m_intervals(intervals) {}
    ~CQivStack() override { Release(); }

    uint32_t InitQivStack(const INIT_PARAM_INFO& info) override;
    uint32_t RegCallbackFun(const CALLBACK_FUN_INFO& info) override;
    uint32_t Run() override { return RAVO_OK; }
    uint32_t Release() override;

    uint32_t Login(LOGIN_INFO& info) override { return Forward(__func__, &Access::Login, info); }
    uint32_t LogOut() override { return Forward(__func__, &Access::LogOut); }
    uint32_t CheckNewVersion(CHECK_VERSION_INFO& info) override {
        return Forward(__func__, &Access::CheckNewVersion, info);
    }
    uint32_t ChangeUserPassWD(const IPI_CHANGEUSERPASSWD& info) override {
        return Forward(__func__, &Access::ChangeUserPassWD, info);
    }
    uint32_t GetSMSInfo(IPI_GETSMSINFO& info) override { return Forward(__func__, &Access::GetSMSInfo, info); }
    uint32_t GetDeviceListByGroupID(DEVICE_REQ_INFO& info) override {
        return Forward(__func__, &Access::GetDeviceListByGroupID, info);
    }
    uint32_t GetDeviceParamter(IPI_DEVICEPARAMETERS& info) override {
        return Forward(__func__, &Access::GetDeviceParamter, info);
    }
    uint32_t SetDeviceParamter(const IPI_DEVICEPARAMETERS& info) override {
        return Forward(__func__, &Access::SetDeviceParamter, info);
    }
    uint32_t GetCameraMotionDetectParamter(IPI_CAMERAMOTIONDETECT& info) override {
        return Forward(__func__, &Access::GetCameraMotionDetectParamter, info);
    }
    uint32_t SetCameraMotionDetectParamter(const IPI_CAMERAMOTIONDETECT& info) override {
        return Forward(__func__, &Access::SetCameraMotionDetectParamter, info);
    }
    uint32_t RestartDevice(std::string_view deviceID) override {
        return Forward(__func__, &Access::RestartDevice, deviceID);
    }
    uint32_t DeviceControl(const DEVICE_CONTROL_INFO& info) override {
        return Forward(__func__, &Access::DeviceControl, info);
    }
    uint32_t QueryUserPTZAuth(uint8_t& ucPtzAuth) override {
        return Forward(__func__, &Access::QueryUserPTZAuth, ucPtzAuth);
    }
    uint32_t LockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) override {
        return Forward(__func__, &Access::LockPTZDevice, info);
    }
    uint32_t UnLockPTZDevice(PTZ_DEVICE_LOCK_INFO& info) override {
        return Forward(__func__, &Access::UnLockPTZDevice, info);
    }
    uint32_t QueryRecord(QUERY_RECORD_REQ_INFO& info) override { return Forward(__func__, &Access::QueryRecord, info); }
    uint32_t QueryEventRecord(QUERY_RECORD_REQ_INFO& info) override {
        return Forward(__func__, &Access::QueryEventRecord, info);
    }
    uint32_t QueryManualRecord(QUERY_MANUAL_RECORD_REQ_INFO& info) override {
        return Forward(__func__, &Access::QueryManualRecord, info);
    }
    uint32_t StartManualRecord(std::string_view cameraID, uint32_t ulRecordTime) override {
        return Forward(__func__, &Access::StartManualRecord, cameraID, ulRecordTime);
    }
    uint32_t StopManualRecord(std::string_view cameraID) override {
        return Forward(__func__, &Access::StopManualRecord, cameraID);
    }
    uint32_t SetBookMark(const BOOKMARK_INFO& info) override { return Forward(__func__, &Access::SetBookMark, info); }
    uint32_t ConsoleRegister(const IPI_CONSOLEREGISTER& info) override {
        return Forward(__func__, &Access::ConsoleRegister, info);
    }
    uint32_t SwitchVideo(const IPI_SWITCHVIDEO& info) override { return Forward(__func__, &Access::SwitchVideo, info); }
    uint32_t DCAPTZControl(const IPI_DCAPTZControl& info) override {
        return Forward(__func__, &Access::DCAPTZControl, info);
    }
    uint32_t AsyncResp(const IPI_ASYNCRESP& info) override { return Forward(__func__, &Access::AsyncResp, info); }
    uint32_t StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) override {
        return Forward(__func__, &Media::StartRealVideoChannel, info);
    }
    uint32_t StopRealVideoChannel(uint32_t ulStreamID) override {
        return Forward(__func__, &Media::StopRealVideoChannel, ulStreamID);
    }
    uint32_t RequestKeyFrame(std::string_view cameraID) override {
        return Forward(__func__, &Media::RequestKeyFrame, cameraID);
    }
    uint32_t StartRecordChannel(RECORD_CHANNEL_INFO& info) override {
        return Forward(__func__, &Media::StartRecordChannel, info);
    }
    uint32_t PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) override {
        return Forward(__func__, &Media::PlayRecordCtrl, ulStreamID, command);
    }
    uint32_t NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) override;

private:
    /// A call shares the members, so that one from a media thread can overlap Release.
    std::shared_ptr<CMembers> Members() const {
        const std::scoped_lock lock(m_mutex);
        return m_members;
    }

    /// An operation's name, and the place of the call that names it.
    struct CALL_SITE {
        CALL_SITE(const char* pName, std::source_location where = std::source_location::current())
            : name(pName), where(where) {}
        std::string_view name;
        std::source_location where;
    };

    template <class Stack, class... Parameters>
    uint32_t Forward(CALL_SITE site, uint32_t (Stack::*operation)(Parameters...),
                     std::type_identity_t<Parameters>... arguments) {
        const auto members = Members();
        if (!members) {
            LogMissing<Stack>(site);
            return KRO_ERROR_INIT;
        }
        return (Member<Stack>(*members).*operation)(arguments...);
    }

    template <class Stack>
    static constexpr bool IsMedia = std::is_base_of_v<Stack, CKroMediaStack>;

    template <class Stack>
    static Stack& Member(CMembers& members) {
        if constexpr (IsMedia<Stack>) {
            return members.media;
        } else {
            return members.access;
        }
    }

    template <class Stack>
    static void LogMissing(const CALL_SITE& site) {
        const char* member = IsMedia<Stack> ? "m_pMediaControlStack" : "m_pSignalAccessStack";
        // The operations added last say it in the newer form.
        static constexpr std::string_view NEWER[] = {"GetSMSInfo", "ConsoleRegister", "SwitchVideo", "DCAPTZControl",
                                                     "AsyncResp"};
        const int length = static_cast<int>(site.name.size());
        if (std::ranges::find(NEWER, site.name) != std::end(NEWER)) {
            LOG_FROM(site.where, LOG_LEVEL_ERROR, "%.*s End. %s is NULL.", length, site.name.data(), member);
        } else {
            LOG_FROM(site.where, LOG_LEVEL_ERROR, "CQivStack::%.*s(),ULX_NULL == %s(0x4002)", length, site.name.data(),
                     member);
        }
    }

    const SIGNALLING_INTERVALS m_intervals;
    mutable std::mutex m_mutex;
    std::shared_ptr<CMembers> m_members;
};

uint32_t CQivStack::InitQivStack(const INIT_PARAM_INFO& info) {
    if (!info.pConnMgr || !info.pTimer) {
        LOG_ERROR("InitSignalAccessStack Failed, ULX_NULL == pInitParamInfo!");
        return KRO_ERROR_INIT;
    }
    if (Members()) {
        LOG_ERROR("InitSignalAccessStack Failed, m_pSignalAccessStack Inited!");
        return KRO_ERROR_INIT;
    }
    auto members = ULX_NEW<CMembers>(*info.pConnMgr, *info.pTimer, m_intervals);
    if (!members) {
        LOG_ERROR("InitSignalAccessStack Failed, because init CKroMessageMgr Failed!");
        return KRO_ERROR_INIT;
    }
    if (!members->Start(info)) {
        LOG_ERROR("InitKroMessageMgr Failed!");
        return KRO_ERROR_INIT;
    }
    members->m_bStacksInited = true;
    if (members->access.InitSignalAccessStack(info) != RAVO_OK) {
        LOG_ERROR("CQivStack::InitQivStack(),ULX_OK != lResult,InitSignalAccessStack Failed!");
        return KRO_ERROR_INIT;
    }
    if (members->media.InitMediaControlStack() != RAVO_OK) {
        LOG_ERROR("CQivStack::InitQivStack(),ULX_OK != lResult,InitMediaControlStack Failed!");
        return KRO_ERROR_INIT;
    }
    const std::scoped_lock lock(m_mutex);
    m_members = std::move(members);
    return RAVO_OK;
}

uint32_t CQivStack::RegCallbackFun(const CALLBACK_FUN_INFO& info) {
    if (const auto members = Members()) return members->callback.Register(info);
    LOG_ERROR("CQivStack::RegCallbackFun(),ULX_NULL == m_pSignalAccessStack");
    return KRO_ERROR_FAILED;
}

uint32_t CQivStack::Release() {
    std::unique_lock lock(m_mutex);
    const auto members = std::exchange(m_members, nullptr);
    lock.unlock();
    if (!members) {
        LOG_ERROR("CQivStack::Release(),ULX_NULL == m_pKroMessageMgr(0x4002)");
        return KRO_ERROR_INIT;
    }
    members->Stop();
    return RAVO_OK;
}

uint32_t CQivStack::NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) {
    LOG_INFO("NotifySendMediaProgressReportRsp Start.");
    const auto members = Members();
    if (!members) {
        LOG_ERROR("NotifySendMediaProgressReportRsp End. m_pMediaControlStack is NULL.");
        return KRO_ERROR_INIT;
    }
    const uint32_t result = members->media.NotifySendMediaProgressReportRsp(progress);
    LOG_INFO("NotifySendMediaProgressReportRsp End. Result is 0x%04X.", result);
    return result;
}

}  // namespace

std::unique_ptr<IQivStack> CreateQivStack(const SIGNALLING_INTERVALS& intervals) {
    return ULX_NEW<CQivStack>(intervals);
}
