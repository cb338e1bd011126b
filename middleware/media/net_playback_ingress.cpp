#include "middleware/media/net_playback_ingress.h"

#include "middleware/media/egress.h"
#include "middleware/media/fail.h"
#include "middleware/media/net_video_receiver.h"
#include "middleware/media/playback_cache.h"
#include "middleware/media/record_time.h"
#include "middleware/media/tuning.h"
#include "platform/text/text.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t PLAYBACK_CACHE_SIZE = 2 << 20;

/// The report that everything was sent comes on another connection, and can overtake the last frames.
constexpr auto QUIET_BEFORE_END = 300ms;
constexpr auto DRAIN_CHECK_PERIOD = 20ms;

/// After a seek, frames from the old position may still arrive. So many positions further ahead than this are ignored.
constexpr uint32_t SEEK_TOLERANCE_SECONDS = 2;
constexpr uint32_t MAX_SEEK_SKIPS = 20;

constexpr uint32_t PERCENT_DONE = 100;

}  // namespace

CNetPlaybackIngress::CNetPlaybackIngress(bool bDownload)
    : CIngress(bDownload ? enDownloadIngress : enNetPlaybackIngress) {
    m_pacer.SettleUnknownSpeed();
}

CNetPlaybackIngress::~CNetPlaybackIngress() {
    Release();
}

uint32_t CNetPlaybackIngress::Init(const INIT_PARAM_INFO& param) {
    if (m_pNetVideoReceiver) {
        return MEDIA_FAIL(RAVO_ERROR_FAILED, "Leave CNetPlaybackIngress::Init()Already Inited! Err:0x%X",
                          RAVO_ERROR_FAILED);
    }
    if (!param.pConnMgr) return MEDIA_FAIL(RAVO_ERROR_PARAM, "CNetVideoReceiver::Init NULL == m_pConnMgr");
    if (!IsDownload()) {
        m_pCache = ULX_NEW<CPlaybackCache>([this](uint32_t ulSendStatus) { return SendRequestProc(ulSendStatus); });
        if (const uint32_t ulResult = m_pCache ? m_pCache->Init(PLAYBACK_CACHE_SIZE) : RAVO_ERROR_MEMORY_NEW) {
            return ulResult;
        }
    }
    CNetVideoReceiver::EVENTS events{
        .onFrame =
            [this](ByteView frame) { IsDownload() ? FrameDataDownLoadProc(frame) : FrameDataPlaybackProc(frame); },
        .onStatus = [this](uint32_t ulStatus) { NotifyStreamStatus(ulStatus); },
        .onMediaInfo = [this](MEDIA_BASIC_INFO info) { NotifyMediaBasicInfo(info); },
        .onReply =
            [this] {
                const std::lock_guard lock(m_reportMutex);
                if (!std::exchange(m_bIsReceiveVTDURsp, true)) CheckNotifySendMediaProgressReportRsp();
            }};
    using OWNER = CNetVideoReceiver::OWNER;
    m_pNetVideoReceiver = ULX_NEW<CNetVideoReceiver>(*param.pConnMgr, std::move(events), TuningOf(param),
                                                     IsDownload() ? OWNER::enDownload : OWNER::enPlayback);
    return m_pNetVideoReceiver ? RAVO_OK : RAVO_ERROR_MEMORY_NEW;
}

uint32_t CNetPlaybackIngress::Release() {
    if (m_bStarted) StopIngress();
    m_pNetVideoReceiver.reset();
    m_pCache.reset();
    return RAVO_OK;
}

uint32_t CNetPlaybackIngress::StartIngress(const CBusiness& business) {
    if (!m_pNetVideoReceiver) {
        return MEDIA_FAIL(RAVO_ERROR_NOT_INIT, "Leave CNetPlaybackIngress::StartIngress()Not be Inited! Err:0x%X",
                          RAVO_ERROR_NOT_INIT);
    }
    const auto* pRecord = dynamic_cast<const CPlayNetRecordBusiness*>(&business);
    if (!pRecord) return MEDIA_FAIL(RAVO_ERROR_PARAM, "CNetPlaybackIngress::StartIngress() No platform recording");
    if (m_bStarted) return RAVO_OK;

    m_ulBusinessID = business.m_lBusinessID;
    const uint32_t ulStart = str2time(FieldText(pRecord->m_pszStartTime));
    m_ulTotalSeconds = std::max(str2time(FieldText(pRecord->m_pszEndTime)), ulStart) - ulStart;
    m_ulCurSeconds = m_ulSeekSkipsLeft = m_ulLastPercent = 0;
    m_ullRecvBytes = 0;
    m_bReceiveFinished = m_bWriteFailed = false;
    if (m_pCache) {
        m_pCache->NotifyReceiveFinish(false);
        m_pacer.Apply({RAVO_PLAYBACK_OPERCODE_CONTINUE});
        m_pacer.Start();
        if (ULX_CreateThread(m_hPlaybackThread, "net playback", [this] { PlaybackThread(); }) != ULX_OK) {
            return MEDIA_FAIL(RAVO_ERROR_MEMORY_NEW, "CNetPlaybackIngress::StartIngress() CreateThread Failed");
        }
    }
    m_pNetVideoReceiver->SetMediaStreamParam(MEDIA_STREAM_PARAM::Of(*pRecord));
    const uint32_t ulResult = m_pNetVideoReceiver->StartReceiveMediaData();
    m_bStarted = ulResult == RAVO_OK;
    if (!m_bStarted) StopPlaybackThread();
    LOG_INFO("Leave CNetPlaybackIngress::StartIngress() Err:0x%X", ulResult);
    return ulResult;
}

uint32_t CNetPlaybackIngress::StopIngress() {
    if (!m_pNetVideoReceiver) return RAVO_OK;
    m_bStarted = false;
    StopPlaybackThread();
    SendRequestProc(enSendStop);
    m_pNetVideoReceiver->StopReceiveMediaData();

    m_pacer.Reset();
    if (m_pCache) {
        m_pCache->Clear();
        m_pCache->ResetSendStatus();
    }
    const std::lock_guard lock(m_reportMutex);
    m_baseTick.reset();
    m_stProgress.reset();
    m_bIsReceiveVTDURsp = false;
    LOG_INFO("Leave CNetPlaybackIngress::StopIngress()");
    return RAVO_OK;
}

void CNetPlaybackIngress::StopPlaybackThread() {
    m_pacer.Stop();
    m_hPlaybackThread.Join();
}

uint32_t CNetPlaybackIngress::NotifyVCR(uint8_t ucOperCode, uint32_t ulValue) const {
    const uint32_t ulResult = m_callback.Raise(NOTIFY_TYPE_VCR, VCR_INFO{GetIngressID(), {ucOperCode, ulValue}});
    if (ulResult != RAVO_OK) {
        LOG_ERROR("CNetPlaybackIngress PCALLBACK_NOTIFY_VCR(%d) Failed! Err:0x%X", ucOperCode, ulResult);
    }
    return ulResult;
}

uint32_t CNetPlaybackIngress::HandleMediaProgressReport(const MEDIA_PROGRESS_INFO& report) {
    if (!m_pNetVideoReceiver) return RAVO_ERROR_NOT_INIT;
    if (report.StartTime == 0 && report.SectionNo != 0) {
        // A download learns of its end from the stream itself.
        if (IsDownload()) return RAVO_OK;
        LOG_INFO("CNetPlaybackIngress::HandleMediaProgressReport()DownloadOrPlayback Finished");
        m_lastArrival = Clock::now();
        SetReceiveFinished(true);
        m_pacer.Nudge();
        return RAVO_OK;
    }

    const std::lock_guard lock(m_reportMutex);
    if (m_baseTick) {
        return MEDIA_FAIL(
            RAVO_ERROR_ALREADY_INIT,
            "Leave CNetPlaybackIngress::HandleMediaProgressReport()Already Received the ProgressReport! Err:0x%X",
            RAVO_ERROR_ALREADY_INIT);
    }
    m_baseTick = +report.StartTime;
    m_stProgress = report;
    CheckNotifySendMediaProgressReportRsp();
    return RAVO_OK;
}

void CNetPlaybackIngress::CheckNotifySendMediaProgressReportRsp() {
    // The answer sets the platform sending, so it waits until the media connection is there to take the frames.
    if (m_stProgress && m_bIsReceiveVTDURsp) {
        m_callback.Raise(NOTIFY_TYPE_MEDIA_PROGRESS_RSP, *m_stProgress);
    } else if (m_stProgress) {
        LOG_INFO("CNetPlaybackIngress::CheckNotifySendMediaProgressReportRsp Waiting for the media server's answer");
    } else {
        LOG_INFO(
            "CNetPlaybackIngress::CheckNotifySendMediaProgressReportRsp Waiting for the platform's progress report");
    }
}

uint32_t CNetPlaybackIngress::SecondsAt(uint32_t ulTick) {
    const std::lock_guard lock(m_reportMutex);
    if (!m_baseTick) m_baseTick = ulTick;
    if (IsDownload() && ulTick < *m_baseTick) {
        LOG_INFO("CNetPlaybackIngress::FrameDataDownLoadProc() TimeTick Turn Round curTimeTick=%u, ulStartTime=%u",
                 ulTick, *m_baseTick);
    }
    return TicksBetween(*m_baseTick, ulTick) / 1000;
}

// Playback

uint32_t CNetPlaybackIngress::PlayRecordControl(const RAVO_PLAYBACK_COMMAND& command) {
    if (IsDownload()) LOG_ERROR("Not be PlayBack Ingress");
    if (!m_pCache || !m_pNetVideoReceiver || !m_callback.IsRegistered()) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM,
                          "Leave CNetPlaybackIngress::PlayRecordControl()Preconditon Parameter is invalid! Err:0x%X",
                          RAVO_ERROR_PARAM);
    }
    switch (command.ucOperCode) {
    case RAVO_PLAYBACK_OPERCODE_DROP: return Seek(command);
    case RAVO_PLAYBACK_OPERCODE_SPEED:
        m_pacer.Apply(command);
        m_pCache->ResetSendStatus();
        return RAVO_OK;
    case RAVO_PLAYBACK_OPERCODE_PAUSE:
    case RAVO_PLAYBACK_OPERCODE_CONTINUE:
    case RAVO_PLAYBACK_OPERCODE_STEP: m_pacer.Apply(command); return RAVO_OK;
    default:
        return MEDIA_FAIL(RAVO_ERROR_PARAM,
                          "Leave CNetPlaybackIngress::PlayRecordControl()pCommand->ucOperCode = %d ! Err:0x%X",
                          command.ucOperCode, RAVO_ERROR_PARAM);
    }
}

uint32_t CNetPlaybackIngress::Seek(const RAVO_PLAYBACK_COMMAND& command) {
    if (command.ulOperParam >= m_ulTotalSeconds) {
        return MEDIA_FAIL(
            RAVO_ERROR_PARAM,
            "Leave CNetPlaybackIngress::PlayRecordControl Seek Pos Error MaxPos=%u, TargetPos=%u ! Err:0x%X",
            m_ulTotalSeconds, command.ulOperParam, RAVO_ERROR_PARAM);
    }
    const std::lock_guard lock(m_seekMutex);
    // Reading rests meanwhile, or the first frames from the new position could be thrown out with the old ones.
    const bool bWasPaused = m_pNetVideoReceiver->SetPause(true);
    if (const uint32_t ulResult = NotifyVCR(command.ucOperCode, command.ulOperParam)) {
        m_pNetVideoReceiver->SetPause(bWasPaused);
        return MEDIA_FAIL(ulResult,
                          "Process CNetPlaybackIngress::PlayRecordControl RAVO_PLAYBACK_OPERCODE_DROP Failed! Err:0x%X",
                          ulResult);
    }
    m_pNetVideoReceiver->ClearFrames();
    m_pCache->Clear();
    m_pCache->ResetSendStatus();
    SetReceiveFinished(false);
    m_ulCurSeconds = command.ulOperParam;
    m_ulSeekSkipsLeft = MAX_SEEK_SKIPS;
    m_pNetVideoReceiver->SetPause(false);
    if (const uint32_t ulResult = NotifyVCR(RAVO_PLAYBACK_OPERCODE_CONTINUE, 0)) {
        return MEDIA_FAIL(
            ulResult,
            "Leave CNetPlaybackIngress::PlayRecordControl PCALLBACK_NOTIFY_VCR pCallBack(cmdContinue) Failed! Err:0x%X",
            ulResult);
    }
    return RAVO_OK;
}

void CNetPlaybackIngress::SetReceiveFinished(bool bFinished) {
    m_pNetVideoReceiver->SetEndExpected(bFinished);
    m_bReceiveFinished = bFinished;
    m_pCache->NotifyReceiveFinish(bFinished);
}

uint32_t CNetPlaybackIngress::SendRequestProc(uint32_t ulSendStatus) {
    uint32_t ulResult = RAVO_OK;
    switch (ulSendStatus) {
    case CPlaybackCache::enSendFaster:
    case CPlaybackCache::enSendNormal: {
        if ((ulResult = NotifyVCR(RAVO_PLAYBACK_OPERCODE_CONTINUE, 0))) return ulResult;
        uint32_t ulSpeed = m_pacer.Speed();
        // A level that the pacing does not know yet goes to the platform as it is.
        if (ulSendStatus == CPlaybackCache::enSendFaster && IsKnownSpeed(ulSpeed)) {
            ulSpeed = std::min(ulSpeed + 1, RAVO_PLAYBACK_SPEED_FOURFOLD);
        }
        ulResult = NotifyVCR(RAVO_PLAYBACK_OPERCODE_SPEED, ulSpeed);
        break;
    }
    case CPlaybackCache::enSendPause: ulResult = NotifyVCR(RAVO_PLAYBACK_OPERCODE_PAUSE, 0); break;
    case enSendStop: ulResult = NotifyVCR(RAVO_PLAYBACK_OPERCODE_STOP, 0); break;
    default: return RAVO_ERROR_PARAM;
    }
    if (ulResult != RAVO_OK) {
        return MEDIA_FAIL(ulResult, "CNetPlaybackIngress::SendRequestProc Failed, lNewSendRequest=%d Err:0x%X",
                          ulSendStatus, ulResult);
    }
    m_pNetVideoReceiver->SetPause(ulSendStatus == CPlaybackCache::enSendPause || ulSendStatus == enSendStop);
    return RAVO_OK;
}

void CNetPlaybackIngress::FrameDataPlaybackProc(ByteView frame) {
    const uint32_t ulResult = m_pCache->PushOneFrame(frame);
    if (ulResult != RAVO_OK) LOG_ERROR("CNetPlaybackIngress::FrameDataCallBackm_pCache->PushOneFrame() Failed!");
    m_lastArrival = Clock::now();
    // Once the platform has finished the cache asks for nothing, but the socket may hold more than there is room for.
    if (m_bReceiveFinished && m_pCache->WantedStatus() == CPlaybackCache::enSendPause) {
        m_pNetVideoReceiver->SetPause(true);
    }
    m_pacer.Nudge();
}

void CNetPlaybackIngress::PlaybackThread() {
    const auto pBuffer = std::make_unique_for_overwrite<uint8_t[]>(FRAME_BUF_SIZE);
    const std::span buffer(pBuffer.get(), FRAME_BUF_SIZE);
    CLastPicture lastPicture;
    Clock::time_point lastSent;

    while (m_pacer.WaitWhilePaused()) {
        std::unique_lock lock(m_seekMutex);
        const bool bPopped = m_pCache->PopOneFrame(buffer) == RAVO_OK;
        const bool bFinished = m_bReceiveFinished;
        if (bFinished && m_pCache->WantedStatus() != CPlaybackCache::enSendPause) m_pNetVideoReceiver->SetPause(false);
        if (bFinished && !bPopped && HasPlayedEverything()) return NotifyRecordProgress(RAVO_PROGRESS_FINISHED);
        lock.unlock();
        if (!bPopped) {
            m_pacer.WaitForNudge(bFinished ? std::optional(Clock::now() + DRAIN_CHECK_PERIOD) : std::nullopt);
            continue;
        }

        const auto header = KRO_MEDIA_FRAME_HEADER::Read(buffer);
        const auto gapMs = lastPicture.GapTo(header);
        if (gapMs == 0u && header.nVideoSize != 0 && m_pacer.State() == CPlaybackPacer::enStepping) {
            LOG_DEBUG("CNetPlaybackIngress::SleepFrameInterval Skip Audio");
        }
        // Once it is due a frame goes out, whatever came meanwhile: a seek drops only what has not been taken.
        if (!m_pacer.WaitForTurn(gapMs, lastSent)) return;
        NotifyMediaData(buffer.first(header.Length()));
        if (header.nVideoSize == 0) continue;
        lastSent = Clock::now();
        lastPicture.Set(header);
        ReportPlayProgress(header.nTimeTick);
    }
}

bool CNetPlaybackIngress::HasPlayedEverything() const {
    // From the socket to the cache, the way the frames go, so that none slips between two of the checks.
    return m_pNetVideoReceiver->IsDrained() && m_pCache->IsEmpty() &&
           Clock::now() >= m_lastArrival.load() + QUIET_BEFORE_END;
}

void CNetPlaybackIngress::ReportPlayProgress(uint32_t ulTick) {
    const uint32_t ulSeconds = SecondsAt(ulTick);
    {
        const std::lock_guard lock(m_seekMutex);
        if (ulSeconds <= m_ulCurSeconds || ulSeconds > m_ulTotalSeconds) return;
        if (m_ulSeekSkipsLeft > 0 && ulSeconds - m_ulCurSeconds > SEEK_TOLERANCE_SECONDS) {
            --m_ulSeekSkipsLeft;
            return;
        }
        m_ulSeekSkipsLeft = 0;
        m_ulCurSeconds = ulSeconds;
    }
    NotifyRecordProgress(ulSeconds);
}

// Download

void CNetPlaybackIngress::SetDownloadEgress(CEgress* pEgress) {
    const std::lock_guard lock(m_downloadMutex);
    m_pDownloadEgress = pEgress;
}

void CNetPlaybackIngress::NotifyDownloadProgress(uint32_t ulPercent, uint32_t ulBytes) const {
    m_callback.Raise(NOTIFY_TYPE_DOWNLOAD_PROGRESS, DOWNLOAD_PROGRESS_INFO{GetIngressID(), ulPercent, ulBytes});
}

bool CNetPlaybackIngress::WriteDownloadFrame(ByteView frame, bool bEnd) {
    const std::lock_guard lock(m_downloadMutex);
    if (!m_pDownloadEgress) return false;
    const uint32_t ulResult = bEnd ? RAVO_OK : m_pDownloadEgress->InsertBuffer(frame);
    return ulResult == RAVO_OK || ulResult == RAVO_ERROR_PARAM;
}

void CNetPlaybackIngress::FrameDataDownLoadProc(ByteView frame) {
    const auto header = KRO_MEDIA_FRAME_HEADER::Read(frame);
    const bool bEnd = frame.size() == FRAME_HEADER_SIZE && header.ucKeyFrame == END_OF_DOWNLOAD;
    m_bWriteFailed = m_bWriteFailed || !WriteDownloadFrame(frame, bEnd);
    if (m_bWriteFailed) return;

    if (!bEnd) m_ullRecvBytes += frame.size();
    // The highest count means "finished".
    const uint32_t ulBytes = ReportedBytes(m_ullRecvBytes);
    if (bEnd) {
        LOG_INFO(
            "CNetPlaybackIngress::HandleMediaProgressReport,recv media progress msg(stop), notify UI to stop "
            "download. ");
        NotifyDownloadProgress(PERCENT_DONE, ulBytes);
        NotifyDownloadProgress(PERCENT_DONE, RAVO_PROGRESS_FINISHED);
        return;
    }

    const uint32_t ulSeconds = SecondsAt(header.nTimeTick);
    if (ulSeconds >= m_ulTotalSeconds) return;
    const uint32_t ulPercent = ulSeconds * PERCENT_DONE / m_ulTotalSeconds;
    if (ulPercent <= m_ulLastPercent) return;
    m_ulLastPercent = ulPercent;
    NotifyDownloadProgress(ulPercent, ulBytes);
}
