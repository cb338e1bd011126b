#include "middleware/signalling/media_stack.h"

namespace {

using Codec = CKroMediaPacket;

uint32_t WithSendFailureAs(uint32_t ulInstead, uint32_t ulResult) {
    return ulResult == KRO_ERROR_SEND ? ulInstead : ulResult;
}

}  // namespace

uint32_t CKroMediaStack::StartRealVideoChannel(REAL_VIDEO_CHANNEL_INFO& info) {
    return Request(
        {__func__, KRO_ERROR_NOT_LOGIN}, [&](auto& request) { Codec::CreateStartRealVideoPacket(request, info); },
        [&](auto& answer) { return Codec::ParseRealVideoResp(answer, info); });
}

// A stream ends with the link, so the caller of these two has nothing to make good when they cannot be sent.

uint32_t CKroMediaStack::StopRealVideoChannel(uint32_t ulStreamID) {
    const auto create = [&](auto& request) { Codec::CreateStopRealVideoPacket(request, ulStreamID); };
    return WithSendFailureAs(RAVO_OK, SendReqMsgWithNoResp({__func__, KRO_ERROR_NOT_LOGIN}, create));
}

uint32_t CKroMediaStack::RequestKeyFrame(std::string_view cameraID) {
    const auto create = [&](auto& request) { Codec::CreateRequestKeyFrame(request, cameraID); };
    return WithSendFailureAs(RAVO_OK, SendReqMsgWithNoResp({__func__, KRO_ERROR_NOT_LOGIN}, create));
}

uint32_t CKroMediaStack::StartRecordChannel(RECORD_CHANNEL_INFO& info) {
    return Request(
        {__func__, KRO_ERROR_NOT_LOGIN}, [&](auto& request) { Codec::CreateStartRecordChannelPacket(request, info); },
        [&](auto& answer) { return Codec::ParseStartRecordChannelPacket(answer, info); });
}

uint32_t CKroMediaStack::PlayRecordCtrl(uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command) {
    return SendReqMsgWithNoResp({__func__, KRO_ERROR_NOT_LOGIN},
                                [&](auto& request) { Codec::CreateVCRRequestPacket(request, ulStreamID, command); });
}

uint32_t CKroMediaStack::NotifySendMediaProgressReportRsp(const MEDIA_PROGRESS_INFO& progress) {
    const OPERATION operation{__func__, KRO_ERROR_NOT_LOGIN, progress.TransactionNo | KRO_ANSWER_BIT};
    const auto create = [&](auto& response) { Codec::CreateMediaProgressRspPacket(response, progress.StreamID); };
    return WithSendFailureAs(KRO_ERROR_PROGRESS_RSP, SendReqMsgWithNoResp(operation, create));
}

void CKroMediaStack::HandleReportPacket(const CKroPacket& report) {
    switch (report.GetMsgType()) {
    case MSG_MEDIA_PROGRESS: UnifyCallBack(NOTIFY_TYPE_MEDIA_PROGRESS, Codec::ParsePlayProgressPacket(report)); return;
    case MSG_STREAM_SHUTDOWN:
        return RaiseReport(NOTIFY_TYPE_SHUTDOWN_STREAMS, report, Codec::ParseStreamShutDownPacket(report));
    }
}
