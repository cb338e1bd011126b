#pragma once

#include <source_location>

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
    CKroMediaStack(CKroMessageMgr& messageMgr, const CUnifyCallback& callback)
        : CKroStackBase(messageMgr, callback), m_callback(callback) {}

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
    /// The words in which one request tells of its course.
    struct MEDIA_TEXTS {
        const char* name;  ///< for the start line; none when the operation has its own
        const char* notLoggedIn;
        const char* sendFailed;
        const char* waitTimeout = nullptr;  ///< for a request that waits for its answer
    };

    /// Sends, and with `parse` waits for the answer and reads it. A send failure gives `ulSendFailed`.
    /// Each operation writes its own end line.
    uint32_t Send(const MEDIA_TEXTS& texts, const Create& create, const Parse& parse, uint32_t ulSendFailed,
                  std::optional<uint16_t> usTransNum = {},
                  std::source_location where = std::source_location::current());

    void ReportMediaProgressPacket(const CKroPacket& report);
    void ReportStreamShutdown(const CKroPacket& report);
    uint32_t UnifyCallBack(uint32_t ulNotifyType, std::span<uint8_t> body);

    const CUnifyCallback& m_callback;
};
