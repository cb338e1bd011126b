// Live video and playback in a pane, and streams that are decoded for the page.

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"

namespace {

/// The middleware refuses null as it should refuse a path that is none.
const char* PathOrNull(const std::optional<std::string>& path) {
    // The pointer belongs to the caller's string and must not be kept beyond it. An absent path
    // and one that IsPath rejects both end as null.
    return path && IsPath(*path) ? path->c_str() : nullptr;
}

}  // namespace

// The same destination goes to StartLive and to Adopt, so the stream is started for the very pane
// that adopts it.
int32_t CPelmoCtrl::PlayVideo(int32_t hWnd, Text sCameraID) {
    const CDestination pane{PLAY_TYPE_WINDOW, hWnd};
    return Adopt(StartLive(WireID(sCameraID), pane), pane);
}

// The lookup is passed on unchecked: a CLookup carries its own result code beside the business ID,
// so a failed search travels into StopLive. The other pane methods rely on the same.
int32_t CPelmoCtrl::StopVideo(int32_t hWnd) {
    return StopLive(FindBIDByHwnd(hWnd));
}

// Ask receives the lookup, the CRavo method to call and that method's further arguments. Most pane
// commands are this one line with another method.
int32_t CPelmoCtrl::SetVolume(int32_t hWnd, int32_t lVolume) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::SetVolume, lVolume);
}

int32_t CPelmoCtrl::PlayAudio(int32_t hWnd) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::PlayAudio, true);
}

// Sound on and sound off are one middleware method, told apart by the flag.
int32_t CPelmoCtrl::StopAudio(int32_t hWnd) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::PlayAudio, false);
}

int32_t CPelmoCtrl::StartTalk(int32_t hWnd, int32_t lBroadcast) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::StartAudioCall, lBroadcast);
}

int32_t CPelmoCtrl::StopTalk(int32_t hWnd) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::StopAudioCall);
}

// Takes no pane, because the talk volume is not kept per business.
int32_t CPelmoCtrl::SetTalkVolume(int32_t lVolume) {
    return m_Ravo.SetVolumeForAudioCall(lVolume);
}

int32_t CPelmoCtrl::GetTalkVolume() {
    // The page gets a volume and no result code, so it reads 0 if the call writes nothing.
    int32_t volume = 0;
    m_Ravo.GetVolumeForAudioCall(&volume);
    return volume;
}

int32_t CPelmoCtrl::CaptureImage(int32_t hWnd, Nullable sFileName) {
    // A snapshot names its file in no field, so any length serves; a path cut at a NUL would name another file.
    const bool isPath = sFileName && sFileName->find('\0') == std::string::npos;
    return Ask(FindBIDByHwnd(hWnd), &CRavo::CaptureImage, isPath ? sFileName->c_str() : nullptr);
}

int32_t CPelmoCtrl::StartLocalRecord(int32_t hWnd, Nullable sFilePath, int32_t lSaveType) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::StartLocalRecord, PathOrNull(sFilePath), lSaveType);
}

int32_t CPelmoCtrl::StopLocalRecord(int32_t hWnd) {
    return Ask(FindBIDByHwnd(hWnd), &CRavo::StopLocalRecord);
}

int32_t CPelmoCtrl::PlayNetRecord(int32_t hWnd, int32_t dest, Text sCameraID, Text sStartTime, Text sEndTime) {
    const CDestination pane{PLAY_TYPE_WINDOW, hWnd};
    return Adopt(StartNetRecord(WireID(sCameraID), dest, sStartTime, sEndTime, pane), pane);
}

// Only prepares the file; the picture starts with PlayLocalRecord on the same pane.
std::string CPelmoCtrl::PrePlayLocalRecord(int32_t hWnd, Text sFilePath) {
    return AdoptLocalRecord(sFilePath, {PLAY_TYPE_WINDOW, hWnd});
}

// Second step after PrePlayLocalRecord. What the pane showed before is stopped only once the new
// playback has started; if the start fails, it stays in m_mapHwndToSuperseded.
int32_t CPelmoCtrl::PlayLocalRecord(int32_t hWnd) {
    const int32_t result = StartPrepared(FindBIDByHwnd(hWnd));
    if (result == RAVO_OK) {
        // extract takes the entry out of the map, so a later start in this pane cannot stop the
        // same business twice.
        if (auto shown = m_mapHwndToSuperseded.extract(hWnd)) StopShown(shown.mapped());
    }
    return result;
}

int32_t CPelmoCtrl::PausePlayRecord(int32_t hWnd) {
    return Command(FindBIDByHwnd(hWnd), RAVO_PLAYBACK_OPERCODE_PAUSE);
}

int32_t CPelmoCtrl::ContinuePlayRecord(int32_t hWnd) {
    return Command(FindBIDByHwnd(hWnd), RAVO_PLAYBACK_OPERCODE_CONTINUE);
}

int32_t CPelmoCtrl::StopPlayRecord(int32_t hWnd) {
    return StopPlayback(FindBIDByHwnd(hWnd));
}

int32_t CPelmoCtrl::SetPlayRecordPos(int32_t hWnd, int32_t lPos) {
    return Command(FindBIDByHwnd(hWnd), RAVO_PLAYBACK_OPERCODE_DROP, lPos);
}

int32_t CPelmoCtrl::SetPlayRecordSpeed(int32_t hWnd, int32_t lSpeed) {
    return SetSpeed(FindBIDByHwnd(hWnd), lSpeed);
}

int32_t CPelmoCtrl::StepRecord(int32_t hWnd, int32_t lTime) {
    return Command(FindBIDByHwnd(hWnd), RAVO_PLAYBACK_OPERCODE_STEP, lTime);
}

int32_t CPelmoCtrl::BackPlayLocalRecord(int32_t hWnd) {
    return Command(FindBIDByHwnd(hWnd), RAVO_PLAYBACK_OPERCODE_BACKPLAY);
}

// Starts a stream that belongs to no pane and is not passed to Adopt. The page therefore has to
// keep the business ID from the returned text, as StopStreamCallBack takes nothing else.
std::string CPelmoCtrl::StartStreamCallBack(Nullable sCameraID, uint32_t ulStreamType) {
    // ulStreamType is an index into this table: 0 asks for both, 1 for video, 2 for audio, and 3
    // or more is refused. The order of the entries is thus part of the page's interface.
    constexpr uint32_t PLAY_TYPES[] = {PLAY_TYPE_CALLBACK_BOTH, PLAY_TYPE_CALLBACK_VIDEO, PLAY_TYPE_CALLBACK_AUDIO};
    if (!sCameraID || ulStreamType >= std::size(PLAY_TYPES)) return BusinessInfoText(Invalid(__func__), 0);
    const CLookup started = StartLive(WireID(*sCameraID), {PLAY_TYPES[ulStreamType]});
    return BusinessInfoText(started.result, started.businessID);
}

int32_t CPelmoCtrl::StopStreamCallBack(int32_t lBusinessID) {
    // The page holds the ID itself, so a successful lookup is made up around it to suit StopLive.
    return StopLive({RAVO_OK, lBusinessID});
}
