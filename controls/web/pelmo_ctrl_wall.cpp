// The channels of remote decoders, and their previews in a pane.

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"

// Plays live video and recordings on the channels of remote decoders, and shows in a local pane
// what such a channel is playing. The channel, made from decoder ID and number, does here what the
// pane number does for a pane: it travels in the CDestination to the start and to Adopt, and
// FindBIDByDecoder later finds the business again for each command. RDPreview reads the channel's
// business and starts a second one like it in a pane, which RDStopPreview then finds by the pane
// alone. Among the starts, RDPlayVideo itself turns down a busy channel.
int32_t CPelmoCtrl::RDPlayVideo(Nullable sCameraID, Nullable sDecoderID, int32_t lChannelNo) {
    if (!sCameraID || !sDecoderID) return Invalid(__func__);
    const CDestination wall{PLAY_TYPE_REMOTE_DECODER, 0, MakeChannel(*sDecoderID, lChannelNo)};
    if (BusinessOnChannel(wall.channel)) return RAVO_ERROR_CHANNEL_BUSY;
    return Adopt(StartLive(WireID(*sCameraID), wall), wall);
}

// The decoder ID is not tested for null here: the lookup accepts it as it comes, and its result
// code reaches StopLive inside the CLookup. The other commands on a channel do the same.
int32_t CPelmoCtrl::RDStopVideo(Nullable sDecoderID, int32_t lChannelNo) {
    return StopLive(FindBIDByDecoder(sDecoderID, lChannelNo));
}

int32_t CPelmoCtrl::RDSetVolume(Nullable sDecoderID, int32_t lChannelNo, int32_t lVolume) {
    return Ask(FindBIDByDecoder(sDecoderID, lChannelNo), &CRavo::SetVolume, lVolume);
}

int32_t CPelmoCtrl::RDPlayAudio(Nullable sDecoderID, int32_t lChannelNo) {
    return Ask(FindBIDByDecoder(sDecoderID, lChannelNo), &CRavo::PlayAudio, true);
}

// Calls the same middleware method as RDPlayAudio, with the flag reversed.
int32_t CPelmoCtrl::RDStopAudio(Nullable sDecoderID, int32_t lChannelNo) {
    return Ask(FindBIDByDecoder(sDecoderID, lChannelNo), &CRavo::PlayAudio, false);
}

int32_t CPelmoCtrl::RDStartTalk(Nullable sDecoderID, int32_t lChannelNo, int32_t lBroadcast) {
    return Ask(FindBIDByDecoder(sDecoderID, lChannelNo), &CRavo::StartAudioCall, lBroadcast);
}

int32_t CPelmoCtrl::RDStopTalk(Nullable sDecoderID, int32_t lChannelNo) {
    return Ask(FindBIDByDecoder(sDecoderID, lChannelNo), &CRavo::StopAudioCall);
}

int32_t CPelmoCtrl::RDPlayNetRecord(Text sDecoderID, int32_t lChannelNo, int32_t dest, Text sCameraID, Text sStartTime,
                                    Text sEndTime) {
    // The 0 stands in the pane's place, which a channel does not use.
    const CDestination wall{PLAY_TYPE_REMOTE_DECODER, 0, MakeChannel(sDecoderID, lChannelNo)};
    return Adopt(StartNetRecord(WireID(sCameraID), dest, sStartTime, sEndTime, wall), wall);
}

// Prepares the file for the channel without starting it; RDPlayLocalRecord is the second step.
std::string CPelmoCtrl::RDPrePlayLocalRecord(Text sDecoderID, int32_t lChannelNo, Text sFilePath) {
    return AdoptLocalRecord(sFilePath, {PLAY_TYPE_REMOTE_DECODER, 0, MakeChannel(sDecoderID, lChannelNo)});
}

// Starts what RDPrePlayLocalRecord prepared. Unlike PlayLocalRecord it has no superseded business
// to stop afterwards.
int32_t CPelmoCtrl::RDPlayLocalRecord(Nullable sDecoderID, int32_t lChannelNo) {
    return StartPrepared(FindBIDByDecoder(sDecoderID, lChannelNo));
}

int32_t CPelmoCtrl::RDPausePlayRecord(Nullable sDecoderID, int32_t lChannelNo) {
    return Command(FindBIDByDecoder(sDecoderID, lChannelNo), RAVO_PLAYBACK_OPERCODE_PAUSE);
}

int32_t CPelmoCtrl::RDContinuePlayRecord(Nullable sDecoderID, int32_t lChannelNo) {
    return Command(FindBIDByDecoder(sDecoderID, lChannelNo), RAVO_PLAYBACK_OPERCODE_CONTINUE);
}

int32_t CPelmoCtrl::RDStopPlayRecord(Nullable sDecoderID, int32_t lChannelNo) {
    return StopPlayback(FindBIDByDecoder(sDecoderID, lChannelNo));
}

int32_t CPelmoCtrl::RDSetPlayRecordPos(Nullable sDecoderID, int32_t lChannelNo, int32_t lPos) {
    return Command(FindBIDByDecoder(sDecoderID, lChannelNo), RAVO_PLAYBACK_OPERCODE_DROP, lPos);
}

int32_t CPelmoCtrl::RDSetPlayRecordSpeed(Nullable sDecoderID, int32_t lChannelNo, int32_t lSpeed) {
    return SetSpeed(FindBIDByDecoder(sDecoderID, lChannelNo), lSpeed);
}

int32_t CPelmoCtrl::RDStepRecord(Nullable sDecoderID, int32_t lChannelNo, int32_t lTime) {
    return Command(FindBIDByDecoder(sDecoderID, lChannelNo), RAVO_PLAYBACK_OPERCODE_STEP, lTime);
}

int32_t CPelmoCtrl::RDBackPlayLocalRecord(Nullable sDecoderID, int32_t lChannelNo) {
    return Command(FindBIDByDecoder(sDecoderID, lChannelNo), RAVO_PLAYBACK_OPERCODE_BACKPLAY);
}

// Needs a channel that is playing something: without a business on it there is nothing to copy,
// and the call is refused as invalid.
int32_t CPelmoCtrl::RDPreview(Nullable sDecoderID, int32_t lChannelNo, int32_t hWnd) {
    if (!sDecoderID) return Invalid(__func__);
    // A preview names both places, the pane that shows it and the channel it follows.
    const CDestination preview{PLAY_TYPE_PREVIEW, hWnd, MakeChannel(*sDecoderID, lChannelNo)};
    // The whole business is fetched and not just its ID, because StartPreview needs its camera,
    // times or file name.
    const auto shown = FindBInfoByDecoder(preview.channel);
    return shown ? Adopt(StartPreview(*shown, preview), preview) : Invalid(__func__);
}

// Starts the channel's content anew in the pane, by the kind of business. A recording is opened
// with its original begin and end times, so the position the channel has reached is not carried
// over.
CPelmoCtrl::CLookup CPelmoCtrl::StartPreview(const BUSINESS_INFO& shown, const CDestination& destination) {
    switch (shown.lBusinessType) {
    // The camera ID comes from a business that is already running, so it is used without WireID.
    case BUSINESS_TYPE_RD_REAL_VIDEO: return StartLive(shown.szCameraID, destination);
    case BUSINESS_TYPE_RD_PLAY_NET_RECORD:
        return StartNetRecord(shown.szCameraID, RECORD_TYPE_PLATFORM, shown.szBeginTime, shown.szEndTime, destination);
    case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD: {
        // Both steps of a local playback run in one go here, while the page takes them one by one.
        // A failed preparation is passed on to StartPrepared within the lookup.
        const CLookup prepared = PrepareLocalRecord(shown.szRecordFileName, destination).first;
        // Result of the start, but ID of the preparation: the two together are what Adopt gets.
        return {StartPrepared(prepared), prepared.businessID};
    }
    default: return {Invalid(__func__)};
    }
}

// The decoder ID must be present, yet the pane alone decides what is stopped.
int32_t CPelmoCtrl::RDStopPreview(Nullable sDecoderID, int32_t /*lChannelNo*/, int32_t hWnd) {
    if (!sDecoderID) return Invalid(__func__);
    const CLookup pane = FindBIDByHwnd(hWnd);
    // Any code other than zero means that the pane has no business to stop, and goes back to the
    // page as it is.
    if (pane.result) return pane.result;
    // Done before the checks that follow, so the pane is free even if the business is unknown or
    // the stop fails. The ID needed below is already held in the local lookup.
    RemoveHwndMap(hWnd);
    const auto shown = GetBusinessInfo(pane.businessID);
    if (!shown) return Invalid(__func__);
    // A pane that shows anything but a preview is only forgotten.
    switch (shown->lBusinessType) {
    case BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO: return m_Ravo.StopRealVideo(pane.businessID);
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD:
    // Playbacks end through an operation code, whereas live video has a stop call of its own.
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD: return Command(pane, RAVO_PLAYBACK_OPERCODE_STOP);
    default: return RAVO_OK;
    }
}
