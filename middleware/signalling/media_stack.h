#pragma once

#include "middleware/signalling/media_packet.h"
#include "middleware/signalling/stack_base.h"

/// The media channels' share of IQivStack, which has the contracts. It keeps nothing about a stream.
class CKroMediaStack : public CKroStackBase {
public:
    using CKroStackBase::CKroStackBase;

    uint32_t StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info);
    uint32_t StopRealVideoChannel(uint32_t ulStreamID);
    uint32_t RequestKeyFrame(std::string_view cameraID);
    uint32_t StartRecordChannel(RECORD_CHANNEL_INFO& info);
    uint32_t PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command);
    uint32_t NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress);

    /// For the message manager.
    void HandleReportPacket(const CKroPacket& report);
};
