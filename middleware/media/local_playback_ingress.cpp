/*
 * Plays a local record file as a source of frames, on a thread of its own. Init makes the file
 * object, ParseRecordFile sets the path and the length, and StartIngress opens that path and
 * starts the thread. Each round of the thread waits out a pause, carries out a seek, gets a frame
 * in m_pFrameBuf, paces it if it is a picture, and sends it. PlayRecordControl reaches the thread
 * through m_pacer, and StopIngress ends it the same way.
 */
#include "middleware/media/local_playback_ingress.h"

#include "middleware/media/fail.h"
#include "platform/text/text.h"

namespace {

/// Backward play shows one key frame a second, scaled by the speed.
constexpr uint32_t BACK_PLAY_GAP_MS = 1000;
/// In the statistics, beside UDP and TCP.
constexpr uint32_t PROTOCOL_TYPE_FILE = 2;

}  // namespace

CLocalPlaybackIngress::CLocalPlaybackIngress() : CIngress(enLocalPlaybackIngress) {
    m_statistics.m_stMediaInfo.ProtocolType = PROTOCOL_TYPE_FILE;
}

CLocalPlaybackIngress::~CLocalPlaybackIngress() {
    StopIngress();
}

uint32_t CLocalPlaybackIngress::Init(const INIT_PARAM_INFO& param) {
    Release();
    m_pINIConfig = param.pINIConfig;
    m_statistics.SetTuning(TuningOf(param));
    m_pFile = ULX_NEW<CTQ8RecordFile>();
    return RAVO_OK;
}

uint32_t CLocalPlaybackIngress::Release() {
    StopIngress();
    m_pFile.reset();
    m_fileInfo.reset();
    m_heldFrame.reset();
    return RAVO_OK;
}

TQ8_FILE_INIT_PARAM CLocalPlaybackIngress::InitTQ8FileParam() const {
    return {.path = m_strFilePath, .pINIConfig = m_pINIConfig};
}

// Remembers the path, which StartIngress plays: the business given there supplies only its ID.
// m_fileInfo is set only after a successful parse, so the next call after a failure parses again.
uint32_t CLocalPlaybackIngress::ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo) {
    if (!m_pFile) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CLocalPlaybackIngress::ParseRecordFile m_pFileis NULL");
    const auto* pRecord = dynamic_cast<const CPlayLocalRecordBusiness*>(&business);
    if (!pRecord) {
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CLocalPlaybackIngress::ParseRecordFilepRecordBusiness is NULL");
    }
    // Parsed again, the file would be closed under the playback.
    if (m_bRunning && m_fileInfo && m_strFilePath == FieldText(pRecord->m_pszLocalFileName)) {
        fileInfo = *m_fileInfo;
        return RAVO_OK;
    }

    // Joins the thread before the file object that it reads from is replaced.
    StopIngress();
    m_strFilePath = FieldText(pRecord->m_pszLocalFileName);
    // A fresh object, which remembers no earlier parse.
    m_pFile = ULX_NEW<CTQ8RecordFile>();
    m_fileInfo.reset();
    m_heldFrame.reset();
    if (!m_pFile) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CLocalPlaybackIngress::ParseRecordFile m_pFileis NULL");
    if (const uint32_t ulResult = m_pFile->Open(InitTQ8FileParam())) {
        return MEDIA_FAIL(ulResult, "CLocalPlaybackIngress::ParseRecordFile OpenFile Failed,ErrorCode=0x%04x",
                          ulResult);
    }
    if (const uint32_t ulResult = m_pFile->ParseFile(fileInfo)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_PARSE_FAILED,
                          "CLocalPlaybackIngress::ParseRecordFile ParseFailed,ErrorCode=0x%04x", ulResult);
    }
    m_fileInfo = fileInfo;
    // From the start of the first section to the end of the last, gaps included: sections 100 to
    // 160 and 220 to 300 give 200, not 140.
    m_ulTotalSeconds = fileInfo.stTimeSpan[fileInfo.ulSectionCount - 1].ulEndTime - fileInfo.stTimeSpan[0].ulStartTime;
    LOG_INFO("CLocalPlaybackIngress::ParseRecordFile Success,SectionCount=%d,RecordFileTotalSecond=%d",
             fileInfo.ulSectionCount, m_ulTotalSeconds);
    return RAVO_OK;
}

uint32_t CLocalPlaybackIngress::StartIngress(const CBusiness& business) {
    if (m_bRunning) return RAVO_OK;
    if (!m_pFile) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CLocalPlaybackIngress::StartIngressm_pFile is NULL");
    // After the end of the file the thread has cleared m_bRunning, but its handle is still to be
    // joined.
    m_hPlaybackThread.Join();
    m_ulBusinessID = business.m_lBusinessID;
    if (const uint32_t ulResult = m_pFile->Open(InitTQ8FileParam())) {
        return MEDIA_FAIL(ulResult, "CLocalPlaybackIngress::StartIngress Open FileFailed,ErrorCode=0x%04x", ulResult);
    }

    // Set before the thread exists: a thread that finds nothing to read clears the flag at once,
    // and setting it afterwards would undo that.
    m_bRunning = true;
    m_pacer.Start();
    if (ULX_CreateThread(m_hPlaybackThread, "local playback", [this] { PlaybackThread(); }) == ULX_OK) return RAVO_OK;
    m_bRunning = false;
    return MEDIA_FAIL(RAVO_ERROR_IEGRESS_THREAD_FAILED, "CLocalPlaybackIngress::StartIngressCreateThread Failed");
}

uint32_t CLocalPlaybackIngress::StopIngress() {
    // The pacer goes first, since a paused thread leaves its wait only through the pacer and the
    // join would wait for it. The file is closed after the join because the thread reads it.
    m_pacer.Stop();
    m_hPlaybackThread.Join();
    m_bRunning = false;
    if (m_pFile) m_pFile->Close();
    return RAVO_OK;
}

uint32_t CLocalPlaybackIngress::RegisterCallBack(const CALLBACK_FUN_INFO& info) {
    LOG_INFO("CLocalPlaybackIngress::RegisterCallBackCallbackType=%d", info.ulCallbackType);
    return CIngress::RegisterCallBack(info);
}

uint32_t CLocalPlaybackIngress::PlayRecordControl(const RAVO_PLAYBACK_COMMAND& command) {
    // Stored before Apply, so that a thread set stepping by this command already logs the new
    // interval.
    if (command.ucOperCode == RAVO_PLAYBACK_OPERCODE_STEP) m_ulPlayInterval = command.ulOperParam;
    m_pacer.Apply(command);
    LOG_INFO("CLocalPlaybackIngress::PlayRecordControl Finished,Current State=0x%x,Current Speed=0x%x", m_pacer.State(),
             m_pacer.Speed());
    return RAVO_OK;
}

void CLocalPlaybackIngress::PlaybackThread() {
    while (true) {
        if (m_pacer.State() == CPlaybackPacer::enPaused) LOG_DEBUG("CLocalPlaybackIngress::PlaybackThread Pause State");
        // Ended by the pacer, the thread sends no finished report and leaves m_bRunning to
        // StopIngress.
        if (!m_pacer.WaitWhilePaused()) break;
        CheckSeekPos();
        // Read once a round, so that reading, pacing and progress agree even if a command turns
        // the direction meanwhile.
        const bool bBackward = m_pacer.IsBackward();
        const auto frame = m_heldFrame ? std::exchange(m_heldFrame, std::nullopt) : ReadNextFrame(bBackward);
        if (!frame) {
            // A failed read counts as the end, whatever the error. The flag is cleared before the
            // report, so that a start which follows the report is not taken for already running.
            m_bRunning = false;
            return NotifyRecordProgress(RAVO_PROGRESS_FINISHED);
        }

        // Only pictures are paced: sound goes at once.
        const KRO_MEDIA_FRAME_HEADER& header = frame->stHeader;
        if (header.nVideoSize != 0 && !SleepFrameInterval(header, bBackward)) {
            // A start goes on with it.
            m_heldFrame = frame;
            // The frame's bytes stay in m_pFrameBuf, since no read comes before the held frame is
            // used or dropped.
            break;
        }
        NotifyMediaData({m_pFrameBuf.get(), header.Length()});
        // Taken after the callback returns, and for sound too: the next picture's wait counts from
        // here.
        m_lastSend = CPlaybackPacer::Clock::now();
        ReportMediaInfo(header.Length());
        if (header.nVideoSize == 0) {
            LOG_DEBUG("CLocalPlaybackIngress::PlaybackThread Audio Frame!");
            continue;
        }
        ReportPlayProgress(frame->ulSecond, bBackward);
    }
}

std::optional<RECORD_FRAME_INFO> CLocalPlaybackIngress::ReadNextFrame(bool bBackward) {
    const std::span buffer(m_pFrameBuf.get(), FRAME_BUF_SIZE);
    RECORD_FRAME_INFO frame;
    const uint32_t ulResult =
        bBackward ? m_pFile->BackPlay_ReadLastKeyFrame(buffer, frame) : m_pFile->ReadOneFrame(buffer, frame);
    if (ulResult != RAVO_OK) {
        LOG_INFO(
            "CLocalPlaybackIngress::PlaybackThread ReadOneFrame Failed, Thread Stop, "
            "RAVO_ERROR_IEGRESS_END_OF_FILE=0x%X, ErrCode:0x%X",
            RAVO_ERROR_IEGRESS_END_OF_FILE, ulResult);
        return {};
    }
    return frame;
}

void CLocalPlaybackIngress::CheckSeekPos() {
    const auto target = m_pacer.TakeSeek();
    if (!target) return;
    // Whether or not the file moves, the gap to the next picture is not measured across the seek.
    m_bSeekPending = true;
    LOG_INFO("CLocalPlaybackIngress::CheckSeekPos DropOper");
    if (m_pFile->MoveInputFileReadPtr(*target) != RAVO_OK) {
        return LOG_ERROR("CLocalPlaybackIngress::CheckSeekPosMoveInputFileReadPtr Failed");
    }
    LOG_INFO("CLocalPlaybackIngress::CheckSeekPosMoveInputFileReadPtr Success,DropPos=%d second", *target);
    // Progress goes on from the target. After a seek from second 90 back to 30, forward play would
    // otherwise report nothing until second 91.
    m_ulCurSecond = *target;
    // A held frame belongs to the old position. When the move fails, it is kept and sent.
    m_heldFrame.reset();
}

// Works out the gap before a picture, then waits for its turn. False means that the pacer ended
// the wait; m_lastPicture is then unchanged, so the held picture is measured from the same
// predecessor at the next start.
bool CLocalPlaybackIngress::SleepFrameInterval(const KRO_MEDIA_FRAME_HEADER& picture, bool bBackward) {
    using std::chrono::milliseconds;
    const std::optional<uint32_t> gapMs = m_lastPicture.GapTo(picture);
    // A frame read before the turn to backward play is still a forward one.
    const bool bStepsBack = bBackward && picture.IsKeyFrame() && m_lastPicture.IsAtOrAfter(picture);
    const auto due = [&](std::optional<uint32_t> pacedMs) {
        if (!m_pacer.WaitForTurn(pacedMs, m_lastSend)) return false;
        m_lastPicture.Set(picture);
        return true;
    };
    if (!gapMs) return due(std::nullopt);
    const bool bAcrossSeek = std::exchange(m_bSeekPending, false);
    // With pictures 40 ms apart, a seek from second 10 to 60 would give a gap of about 50000 ms;
    // the stored 40 is used instead. A step back takes 1000 however far apart the key frames are.
    if (!bAcrossSeek) m_ulNormalDelay = bStepsBack ? BACK_PLAY_GAP_MS : *gapMs;
    // Across a seek the gap before is taken again; where none was ever measured, the picture is like the first.
    const std::optional<uint32_t> pacedMs =
        bAcrossSeek && m_ulNormalDelay == 0 ? std::nullopt : std::optional(m_ulNormalDelay);

    // The time passed and the delay below serve only the log; WaitForTurn does the waiting. With a
    // delay of 40 ms and 15 ms passed, the log says 25.
    const auto ulPassedMs = static_cast<uint32_t>(
        std::chrono::duration_cast<milliseconds>(CPlaybackPacer::Clock::now() - m_lastSend).count());
    if (m_pacer.State() == CPlaybackPacer::enStepping) {
        if (pacedMs == 0u) {
            LOG_DEBUG("CLocalPlaybackIngress::SleepFrameInterval Skip Audio");
        } else if (m_ulPlayInterval == 0) {
            LOG_DEBUG("CLocalPlaybackIngress::SleepFrameInterval Single Frame");
        } else {
            LOG_DEBUG("CLocalPlaybackIngress::SleepFrameInterval Single Frame,m_ulPlayInterval=%d ms",
                      m_ulPlayInterval.load());
        }
    } else {
        const auto ulDelayMs = static_cast<uint32_t>(
            std::chrono::duration_cast<milliseconds>(CPlaybackPacer::GetPlaybackDelay(m_pacer.Speed(), m_ulNormalDelay))
                .count());
        if (ulDelayMs == 0) {
            LOG_DEBUG("CLocalPlaybackIngress::SleepFrameInterval m_ulPlaybackDelay==0,don't sleep");
        } else {
            LOG_DEBUG("CLocalPlaybackIngress::SleepFrameInterval ulPassedTime=%d,Sleep %d ms", ulPassedMs,
                      ulDelayMs > ulPassedMs ? ulDelayMs - ulPassedMs : 0);
        }
    }
    return due(pacedMs);
}

void CLocalPlaybackIngress::ReportMediaInfo(size_t ulFrameLength) {
    ++m_statistics.m_stMediaInfo.RecvFrame;
    m_statistics.AddBytes(ulFrameLength);
    const auto report = m_statistics.TakeReport();
    if (!report) return;
    if (!m_callback.IsRegistered()) {
        LOG_CRITICAL("CLocalPlaybackIngress::ReportMediaInfo: Report MediaInfo Callback function pointer is NULL!");
        return;
    }
    NotifyMediaBasicInfo(*report);
}

void CLocalPlaybackIngress::ReportPlayProgress(uint32_t ulSecond, bool bBackward) {
    // At most one report for a run of pictures in the same second: of 25 in second 12, only the
    // first passes. Forward play drops an earlier second, backward play lets it through, and
    // neither reports beyond the total.
    if (ulSecond > m_ulTotalSeconds || ulSecond == m_ulCurSecond || (ulSecond < m_ulCurSecond && !bBackward)) {
        LOG_DEBUG("CLocalPlaybackIngress::PlaybackThread Real Passed %ds,Already Played %ds,TotalSecond %ds!", ulSecond,
                  m_ulCurSecond, m_ulTotalSeconds);
        return;
    }
    m_ulCurSecond = ulSecond;
    NotifyRecordProgress(ulSecond);
    LOG_INFO("CLocalPlaybackIngress::PlaybackThread Progress Report,m_ulCurSecond=%d second", ulSecond);
}
