#pragma once

#include <algorithm>

#include "middleware/media/ingress.h"
#include "middleware/media/playback_pacer.h"
#include "middleware/runtime/os.h"

class CEgress;
class CNetVideoReceiver;
class CPlaybackCache;

/// A download's count of bytes as its reports carry it, below RAVO_PROGRESS_FINISHED, which means the end.
inline uint32_t ReportedBytes(uint64_t ullBytes) {
    return static_cast<uint32_t>(std::min<uint64_t>(ullBytes, RAVO_PROGRESS_FINISHED - 1));
}

/// A recording kept on the platform. A playback buffers its frames and hands them on at the pace of their ticks,
/// steering the platform's sending by NOTIFY_TYPE_VCR. A download hands them straight to its egress, as fast as
/// they come. PlayRecordControl, HandleMediaProgressReport and StopIngress also report on the caller's thread.
class CNetPlaybackIngress final : public CIngress {
public:
    explicit CNetPlaybackIngress(bool bDownload);
    ~CNetPlaybackIngress() override;

    uint32_t Init(const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartIngress(const CBusiness& business) override;
    uint32_t StopIngress() override;

    /// Playback only. Stop, backward play and a position outside the span give RAVO_ERROR_PARAM.
    uint32_t PlayRecordControl(const RAVO_PLAYBACK_COMMAND& command);
    /// The platform's report that it starts sending, which may precede StartIngress, or that it has sent everything.
    uint32_t HandleMediaProgressReport(const MEDIA_PROGRESS_INFO& report);

    /// Where a download goes. Start that egress before this ingress: a download that lost a frame never reports
    /// 100 %. It must live until StopIngress, or a call with null, has returned.
    void SetDownloadEgress(CEgress* pEgress);

private:
    using Clock = CPlaybackPacer::Clock;

    bool IsDownload() const { return GetIngressType() == enDownloadIngress; }
    uint32_t NotifyVCR(uint8_t ucOperCode, uint32_t ulValue) const;
    /// With m_reportMutex held, once for each of its two conditions.
    void CheckNotifySendMediaProgressReportRsp();
    uint32_t SecondsAt(uint32_t ulTick);

    uint32_t Seek(const RAVO_PLAYBACK_COMMAND& command);
    void SetReceiveFinished(bool bFinished);
    /// The stop: the request that follows the cache's SEND_STATUS values.
    static constexpr uint32_t enSendStop = 4;
    /// Tells the platform how to send, and the receiver whether to read.
    uint32_t SendRequestProc(uint32_t ulSendStatus);
    void FrameDataPlaybackProc(ByteView frame);
    void PlaybackThread();
    void StopPlaybackThread();
    bool HasPlayedEverything() const;
    void ReportPlayProgress(uint32_t ulTick);

    void FrameDataDownLoadProc(ByteView frame);
    bool WriteDownloadFrame(ByteView frame, bool bEnd);
    void NotifyDownloadProgress(uint32_t ulPercent, uint32_t ulBytes) const;

    std::unique_ptr<CPlaybackCache> m_pCache;
    std::unique_ptr<CNetVideoReceiver> m_pNetVideoReceiver;
    bool m_bStarted = false;
    uint32_t m_ulTotalSeconds = 0;

    std::mutex m_reportMutex;            ///< guards the next three
    std::optional<uint32_t> m_baseTick;  ///< the tick of position 0
    std::optional<MEDIA_PROGRESS_INFO> m_stProgress;
    bool m_bIsReceiveVTDURsp = false;

    std::mutex m_downloadMutex;  ///< guards the pointer, and is held while the egress writes
    CEgress* m_pDownloadEgress = nullptr;
    uint64_t m_ullRecvBytes = 0;  ///< the receive thread's own, like the next two
    uint32_t m_ulLastPercent = 0;
    bool m_bWriteFailed = false;

    CPlaybackPacer m_pacer;
    /// Makes a seek one step for the playback thread; taken before the cache's locks. It guards the two counts.
    std::mutex m_seekMutex;
    uint32_t m_ulCurSeconds = 0;
    uint32_t m_ulSeekSkipsLeft = 0;
    std::atomic<bool> m_bReceiveFinished = false;
    std::atomic<Clock::time_point> m_lastArrival;
    ULX_THREAD m_hPlaybackThread;
};
