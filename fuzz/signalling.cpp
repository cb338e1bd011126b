// The access server's byte stream as the client cuts and reads it: every message goes through every reader,
// as any of them may be handed a message of another kind.

#include <cstring>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/middleware_log.h"
#include "middleware/signalling/access_packet.h"
#include "middleware/signalling/media_packet.h"

namespace {

using Codec = CKroAccessPacket;

/// What the callers rely on: a text field ends within itself, and a count stays within its room.
void Expect(bool holds) {
    // A trap ends the process in every build, where an assert would vanish under NDEBUG.
    if (!holds) __builtin_trap();
}

template <size_t Size>
void Terminated(const char (&field)[Size]) {
    // Size comes from the array's type, so the search stays inside the field, and a plain pointer
    // does not compile here.
    Expect(std::memchr(field, 0, Size) != nullptr);
}

void ReadAnswers(const CKroPacket& answer) {
    static ACCESS_NODE_INFO nodes[MAX_ACCESS_NODES];
    LOGIN_INFO login{.pAccessNodeBuf = nodes};
    // Fields are checked only after RAVO_OK; a parser that refuses the message promises nothing
    // about what it leaves in them.
    if (Codec::ParseLoginResp(answer, login) == RAVO_OK) {
        Terminated(login.szSessionID);
        Expect(login.ulAccessNodeNum <= MAX_ACCESS_NODES);
    }
    CHECK_VERSION_INFO version{};
    if (Codec::ParseCheckVersionResp(answer, version) == RAVO_OK) {
        Terminated(version.szLink);
        Terminated(version.szMessage);
    }
    Codec::ParseChangeUserPassWDPacket(answer);
    IPI_GETSMSINFO sms{};
    if (Codec::ParseGetSMSInfoResp(answer, sms) == RAVO_OK) Terminated(sms.pszSMSURL);
    Codec::ParseErrorResp(answer, KRO_ERROR_FAILED);

    // Allocated once and cleared for every message, so that a count or length left by an earlier
    // message cannot be taken for this one's. The same holds for the other static structures
    // below, but not for the node array above.
    static auto devices = std::make_unique<DEVICE_REQ_INFO>();
    *devices = {};
    if (Codec::ParseDeviceListResp(answer, *devices) == RAVO_OK) {
        // The count and the byte length are separate limits, and a message could break either
        // alone.
        Expect(devices->ulDevCount <= MAX_DEVICE_NODES && devices->ulDevInfoLen <= sizeof devices->DevInfo);
    }
    std::vector<DEVICE_NODE_INFO> nodeList;
    Codec::ParseAsyncDeviceList(answer, nodeList);

    static auto parameters = std::make_unique<DEVICE_PARAM_CONFIG>();
    *parameters = {};
    if (Codec::ParseGetParamterResp(answer, *parameters) == RAVO_OK) {
        Terminated(parameters->szIP);
        Terminated(parameters->szDeviceName);
        // The description fills its field with no terminator when it is 256 bytes long; its readers are bounded.
    }
    IPI_CAMERAMOTIONDETECT motion{};
    Codec::ParseGetCameraMotionDetectResp(answer, motion);

    uint8_t ptzAuth = 0;
    Codec::ParseQueryUserPTZAuthPacket(answer, ptzAuth);
    PTZ_DEVICE_LOCK_INFO lock{};
    Codec::ParseLockPTZDevicePacket(answer, lock);
    Codec::ParseUnLockPTZDevicePacket(answer, lock);

    // The six readers share one signature, so one loop covers them. Each gets a new page, and no
    // records pass from one reader to the next.
    for (auto parse : {&Codec::ParseQueryRecordPacket, &Codec::ParseQueryFrontRecordPacket,
                       &Codec::ParseQueryEventRecordPacket, &Codec::ParseQueryRecordAsyncPacket,
                       &Codec::ParseQueryFrontRecordAsyncPacket, &Codec::ParseQueryEventRecordAsyncPacket}) {
        RECORD_PAGE page;
        // Strictly less: data of exactly RAVO_ANSWER_BUFFER_SIZE bytes traps as well.
        if (parse(answer, page) == RAVO_OK) Expect(page.data.size() < RAVO_ANSWER_BUFFER_SIZE);
    }
    static auto manual = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    *manual = {};
    if (Codec::ParseQueryManualRecordPacket(answer, *manual) == RAVO_OK) {
        Expect(manual->ulRealLen <= sizeof manual->stRecords);
    }

    REAL_VIDEO_CHANNEL_INFO video{};
    if (CKroMediaPacket::ParseRealVideoResp(answer, video) == RAVO_OK) Terminated(video.szCameraID);
    RECORD_CHANNEL_INFO channel{};
    CKroMediaPacket::ParseStartRecordChannelPacket(answer, channel);
}

void ReadReports(const CKroPacket& report) {
    Codec::ParseHeartBeatPacket(report);
    // This reader returns a structure rather than an optional, so its field must be terminated
    // whatever the message holds. The readers tested with "if" below are checked only when they
    // return a value.
    Terminated(Codec::ParseStatusNotifyPacket(report).NotifyID);
    if (const auto status = Codec::ParseDeviceStatusPacket(report)) Terminated(status->pszCameraID);
    Codec::ParseAlarmReportPacket(report);
    if (const auto status = Codec::ParsePTZStatusPacket(report)) Terminated(status->szPTZID);
    if (const auto request = Codec::ParseACDSwitchVideoPacket(report)) {
        Terminated(request->szDeviceID);
        Terminated(request->szDecodeID);
    }
    if (const auto request = Codec::ParseACDPTZControlPacket(report)) Terminated(request->szDeviceID);
    Codec::ParseManualRecordStatusPacket(report);
    CKroMediaPacket::ParsePlayProgressPacket(report);
    CKroMediaPacket::ParseStreamShutDownPacket(report);
}

// The callback that the framer is given for its messages. Both groups get the same constant
// packet, whatever its kind.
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
        // Finish comes after the maker has written its fields and before the buffer is copied, so
        // the stream receives the completed packet.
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
    // A first byte of 5 cuts after 20 bytes; the highest, 255, after 1020. A shorter stream is cut
    // at its end, which leaves the second part empty.
    const size_t cut = std::min<size_t>(data[0] * 4, stream.size());
    CKroFramer framer;
    // Both parts go to the same framer, since a message that straddles the cut can only be
    // completed from the bytes kept from the first part. If the first Feed returns false, the rest
    // is not fed.
    if (framer.Feed(stream.first(cut), Read)) framer.Feed(stream.subspan(cut), Read);
    return 0;
}
