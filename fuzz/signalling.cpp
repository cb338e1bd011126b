// The access server's byte stream as the client cuts and reads it: every message goes through every reader,
// as any of them may be handed a message of another kind.

#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/middleware_log.h"
#include "middleware/signalling/access_packet.h"
#include "middleware/signalling/media_packet.h"

namespace {

using Codec = CKroAccessPacket;

void ReadAnswers(const CKroPacket& answer) {
    static ACCESS_NODE_INFO nodes[MAX_ACCESS_NODES];
    LOGIN_INFO login{.pAccessNodeBuf = nodes};
    Codec::ParseLoginResp(answer, login);
    CHECK_VERSION_INFO version{};
    Codec::ParseCheckVersionResp(answer, version);
    Codec::ParseChangeUserPassWDPacket(answer);
    IPI_GETSMSINFO sms{};
    Codec::ParseGetSMSInfoResp(answer, sms);
    Codec::ParseErrorResp(answer, "Fuzz", KRO_ERROR_FAILED);

    static auto devices = std::make_unique<DEVICE_REQ_INFO>();
    *devices = {};
    Codec::ParseDeviceListResp(answer, *devices);
    std::vector<DEVICE_NODE_INFO> nodeList;
    Codec::ParseAsyncDeviceList(answer, nodeList);

    static auto parameters = std::make_unique<DEVICE_PARAM_CONFIG>();
    *parameters = {};
    Codec::ParseGetParamterResp(answer, *parameters);
    IPI_CAMERAMOTIONDETECT motion{};
    Codec::ParseGetCameraMotionDetectResp(answer, motion);

    uint8_t ptzAuth = 0;
    Codec::ParseQueryUserPTZAuthPacket(answer, ptzAuth);
    PTZ_DEVICE_LOCK_INFO lock{};
    Codec::ParseLockPTZDevicePacket(answer, lock);
    Codec::ParseUnLockPTZDevicePacket(answer, lock);

    for (auto parse : {&Codec::ParseQueryRecordPacket, &Codec::ParseQueryFrontRecordPacket,
                       &Codec::ParseQueryEventRecordPacket, &Codec::ParseQueryRecordAsyncPacket,
                       &Codec::ParseQueryFrontRecordAsyncPacket, &Codec::ParseQueryEventRecordAsyncPacket}) {
        RECORD_PAGE page;
        parse(answer, page);
    }
    static auto manual = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    *manual = {};
    Codec::ParseQueryManualRecordPacket(answer, *manual);

    REAL_VIDEO_CHANNEL_INFO video{};
    CKroMediaPacket::ParseRealVideoResp(answer, video);
    RECORD_CHANNEL_INFO channel{};
    CKroMediaPacket::ParseStartRecordChannelPacket(answer, channel);
}

void ReadReports(const CKroPacket& report) {
    Codec::ParseHeartBeatPacket(report);
    Codec::ParseStatusNotifyPacket(report);
    Codec::ParseDeviceStatusPacket(report);
    Codec::ParseAlarmReportPacket(report);
    Codec::ParsePTZStatusPacket(report);
    Codec::ParseACDSwitchVideoPacket(report);
    Codec::ParseACDPTZControlPacket(report);
    Codec::ParseManualRecordStatusPacket(report);
    CKroMediaPacket::ParsePlayProgressPacket(report);
    CKroMediaPacket::ParseStreamShutDownPacket(report);
}

void Read(ByteView message) {
    const CKroPacket packet(message);
    ReadAnswers(packet);
    ReadReports(packet);
}

fuzz::Bytes Stream(std::initializer_list<void (*)(CKroPacket&)> makers) {
    fuzz::Bytes stream;
    for (auto make : makers) {
        CKroPacket packet;
        make(packet);
        packet.Finish();
        stream.insert(stream.end(), packet.GetBuffer().begin(), packet.GetBuffer().end());
    }
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LogEverything();
    fuzz::WriteSeeds({
        Stream({Codec::CreateHeartBeatPacket}),
        Stream({[](CKroPacket& p) { Codec::CreateErrorRespPacket(p, MSG_LOGIN, 0); }, Codec::CreateLogOutPacket}),
        Stream({[](CKroPacket& p) { Codec::CreateGetSMSInfoPacket(p); },
                [](CKroPacket& p) { CKroMediaPacket::CreateStopRealVideoPacket(p, 7); }}),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte says where the stream is cut in two, as reads may cut it.
    if (size == 0) return 0;
    const ByteView stream(data + 1, size - 1);
    const size_t cut = std::min<size_t>(data[0] * 4, stream.size());
    CKroFramer framer;
    if (framer.Feed(stream.first(cut), Read)) framer.Feed(stream.subspan(cut), Read);
    return 0;
}
