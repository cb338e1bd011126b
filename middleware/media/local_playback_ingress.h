#pragma once

#include <string>

#include "middleware/media/ingress.h"
#include "middleware/media/media_statistics.h"
#include "middleware/media/playback_pacer.h"
#include "middleware/media/tq8_record_file.h"
#include "middleware/runtime/os.h"

/// Plays a record file as if it were a stream: ParseRecordFile, then StartIngress. Reports frames, the position
/// and statistics. The file's end, and any failure to read it, ends the playback with RAVO_PROGRESS_FINISHED.
class CLocalPlaybackIngress final : public CIngress {
public:
    CLocalPlaybackIngress();
    ~CLocalPlaybackIngress() override;

    uint32_t Init(const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    /// While the playback runs, another start does nothing.
    uint32_t StartIngress(const CBusiness& business) override;
    uint32_t StopIngress() override;
    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& info) override;

    /// Opens and parses the business's file, each time: the code of the failed opening, or
    /// RAVO_ERROR_IEGRESS_PARSE_FAILED for what is no record file. While a file plays, its parse is answered
    /// from memory, so that the playback is not disturbed.
    uint32_t ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo);
    /// Before the start too. Always 0.
    uint32_t PlayRecordControl(const RAVO_PLAYBACK_COMMAND& command);

private:
    TQ8_FILE_INIT_PARAM InitTQ8FileParam() const;
    void PlaybackThread();
    std::optional<RECORD_FRAME_INFO> ReadNextFrame(bool bBackward);
    void CheckSeekPos();
    /// Waits until the picture is due after the one before; the first of all goes at once. False once stopped.
    bool SleepFrameInterval(const KRO_MEDIA_FRAME_HEADER& picture, bool bBackward);
    void ReportMediaInfo(size_t ulFrameLength);
    void ReportPlayProgress(uint32_t ulSecond, bool bBackward);

    const CINIConfig* m_pINIConfig = nullptr;
    std::unique_ptr<CTQ8RecordFile> m_pFile;
    std::string m_strFilePath;
    std::optional<RECORD_FILE_INFO> m_fileInfo;
    uint32_t m_ulTotalSeconds = 0;

    CPlaybackPacer m_pacer;
    std::atomic<bool> m_bRunning = false;

    // The playback thread's own. A start after a stop goes on with them.
    const std::unique_ptr<uint8_t[]> m_pFrameBuf = std::make_unique_for_overwrite<uint8_t[]>(FRAME_BUF_SIZE);
    std::optional<RECORD_FRAME_INFO> m_heldFrame;  ///< in the buffer, and not gone out yet when it was stopped
    std::atomic<uint32_t> m_ulPlayInterval = 0;    ///< of the last single-frame command, for the log
    CPlaybackPacer::Clock::time_point m_lastSend;
    CLastPicture m_lastPicture;
    uint32_t m_ulNormalDelay = 0;  ///< the gap between the last two pictures, which a seek leaves unmeasured
    bool m_bSeekPending = false;
    uint32_t m_ulCurSecond = 0;
    CMediaStatistics m_statistics;

    ULX_THREAD m_hPlaybackThread;
};
