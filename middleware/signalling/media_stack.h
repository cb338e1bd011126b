#pragma once

#include "middleware/signalling/media_packet.h"
#include "middleware/signalling/stack_base.h"

/// The media channels' share of IQivStack, which has the contracts.
class IMediaControlStack {
public:
    virtual ~IMediaControlStack() = default;

    virtual uint32_t InitMediaControlStack() = 0;
    virtual uint32_t StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) = 0;
    virtual uint32_t StopRealVideoChannel(uint32_t ulStreamID) = 0;
    virtual uint32_t StartRecordChannel(RECORD_CHANNEL_INFO& info) = 0;
    virtual uint32_t PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) = 0;
    virtual uint32_t RequestKeyFrame(std::string_view cameraID) = 0;
    virtual uint32_t ReleaseMediaControlStack() = 0;
    virtual uint32_t NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) = 0;
};

/// Opens, steers and closes media channels, and raises the platform's reports on them. It keeps nothing about a
/// stream: stream IDs and addresses live in the caller's records.
class CKroMediaStack final : public IMediaControlStack, private CKroStackBase {
public:
    CKroMediaStack(CKroMessageMgr& messageMgr, const CUnifyCallback& callback) : CKroStackBase(messageMgr, callback) {}

    /// The codec has no state, and the message manager takes the report handler when it starts: nothing to make.
    uint32_t InitMediaControlStack() override;
    uint32_t StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) override;
    uint32_t StopRealVideoChannel(uint32_t ulStreamID) override;
    uint32_t StartRecordChannel(RECORD_CHANNEL_INFO& info) override;
    uint32_t PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) override;
    uint32_t RequestKeyFrame(std::string_view cameraID) override;
    uint32_t ReleaseMediaControlStack() override;
    uint32_t NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) override;

    /// For the message manager, on its notification thread.
    void HandleReportPacket(const CKroPacket& report);

private:
    void ReportMediaProgressPacket(const CKroPacket& report);
    void ReportStreamShutdown(const CKroPacket& report);
};
