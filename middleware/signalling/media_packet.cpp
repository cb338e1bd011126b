/*
 * Builds the messages that start, steer and stop live and recorded streams, and reads the answers
 * and reports that come back. A create function begins the packet with its message type and
 * appends the body fields in wire order. A parser of an answer looks for a standard error first,
 * then fills the caller's record and returns a result code; a parser of a report returns what it
 * read. Nothing is kept from one call to the next.
 */
#include "middleware/signalling/media_packet.h"

#include <netinet/in.h>

#include <optional>

#include "middleware/runtime/log.h"
#include "middleware/signalling/signalling_results.h"
#include "platform/text/text.h"

namespace {

constexpr uint8_t REAL_VIDEO_FLAG = 1;
constexpr uint16_t TLV_REAL_VIDEO_OPTIONS[] = {10, 9};  ///< always sent, and always 0
constexpr uint16_t TLV_STREAM_ROUTE = 4;
constexpr uint8_t ROUTE_THROUGH_VTDU = 3;
constexpr size_t REAL_VIDEO_TLV_OFFSET = 40;

constexpr size_t KEY_FRAME_RESERVED_SIZE = 4;
constexpr size_t PROGRESS_RSP_RESERVED_SIZE = 30;

constexpr KRO_ERROR_MAPPING ERROR_TABLE[] = {{7, 0x13D}, {0x68, 0x141}, {0x324, 0x13E}};

/// The answers to both start requests begin with the stream and the place to fetch it from: read into `info`,
/// or `ulDefault` when they are short. The caller logs.
uint32_t ReadChannel(const CKroPacket& answer, uint32_t ulDefault, auto& info) {
    // All three fields go into locals first, so a short answer leaves the record as it was.
    CByteReader body = answer.Body();
    const uint32_t ulStreamID = body.U32();
    const uint32_t ulServerIP = body.U32BE();
    const uint16_t usServerPort = body.U16();
    if (!body.Ok()) return ulDefault;
    info.ulStreamID = ulStreamID;
    // The record holds address and port in network byte order. Address bytes 10, 0, 0, 5 are read
    // as 0x0A000005, and htonl lays them out in memory as 10, 0, 0, 5 again; port 8000 (0x1F40)
    // becomes 0x401F on a little-endian host.
    info.ulServerIP = htonl(ulServerIP);
    info.usServerPort = htons(usServerPort);
    return RAVO_OK;
}

/// The header of a message as the log shows it, from the caller's place. The session identifier stays out.
void LogHeader(const char* operation, const CKroPacket& message,
               std::source_location where = std::source_location::current()) {
    // The default argument is evaluated where LogHeader is called, so the line names the create or
    // parse function and not this helper.
    LOG_FROM(where, LOG_LEVEL_INFO, "%s. MsgType: 0x%04X, ProtocolVersion: 0x%04X, TransNum: 0x%04X, PacketLength: %zu",
             operation, message.GetMsgType(), message.At(0).U16(), message.GetTransNum(), message.GetDataLen());
}

}  // namespace

void CKroMediaPacket::CreateStartRealVideoPacket(CKroPacket& packet, const REAL_VIDEO_CHANNEL_INFO& info) {
    CByteWriter body = packet.Begin(MSG_START_REAL_VIDEO);
    body.Text(FieldText(info.szCameraID), RAVO_ID_LEN).U8(REAL_VIDEO_FLAG);
    // The length given to SetTLV has to match the value appended after it, here one byte.
    for (const uint16_t option : TLV_REAL_VIDEO_OPTIONS) SetTLV(body, option, 1).U8(0);
}

uint32_t CKroMediaPacket::ParseRealVideoResp(const CKroPacket& answer, REAL_VIDEO_CHANNEL_INFO& info) {
    info.bIsUseVTDU = 1;
    if (const auto error = answer.StandardError()) {
        LOG_ERROR("CKroMediaStack::ParseRealVideoResp(),Standard Error:0x%04x!", error->ulErrorCode);
        return ConvertErrorCode(ERROR_TABLE, error->ulErrorCode, KRO_ERROR_REAL_VIDEO);
    }
    // The fields are gathered in a copy, because the route is checked after the stream and the
    // address have been read, and a rejected route must not leave a half-filled record behind.
    REAL_VIDEO_CHANNEL_INFO read = info;
    if (const uint32_t result = ReadChannel(answer, KRO_ERROR_REAL_VIDEO, read)) return result;

    const ByteView area = answer.From(REAL_VIDEO_TLV_OFFSET);
    const auto route = FindTLV(area, TLV_STREAM_ROUTE, 1);
    // An answer that ends before the TLV area is accepted and counts as routed through the VTDU.
    // If there is an area, the route must be in it: value 3 sets the flag, another value such as 2
    // clears it, and a missing route fails the request.
    if (!area.empty() && !route) return KRO_ERROR_REAL_VIDEO;
    read.bIsUseVTDU = !route || route->front() == ROUTE_THROUGH_VTDU;
    info = read;
    LOG_DEBUG("CKroMediaStack::ParseRealVideoResp()Request Success !StreamID:%u,ServerIP:%u,ServerPort:%u",
              info.ulStreamID, info.ulServerIP, info.usServerPort);
    return RAVO_OK;
}

void CKroMediaPacket::CreateStopRealVideoPacket(CKroPacket& packet, uint32_t ulStreamID) {
    packet.Begin(MSG_STOP_REAL_VIDEO).U32(ulStreamID).U8(REAL_VIDEO_FLAG);
}

void CKroMediaPacket::CreateRequestKeyFrame(CKroPacket& packet, std::string_view cameraID) {
    packet.Begin(MSG_KEY_FRAME).Text(cameraID, RAVO_ID_LEN).Zeros(KEY_FRAME_RESERVED_SIZE);
    LogHeader("CreateRequestKeyFrame", packet);
    // A string_view need not end in a zero, hence the copy for %s.
    LOG_INFO("CreateRequestKeyFrame. CameraID is %.20s.", std::string(cameraID).c_str());
}

void CKroMediaPacket::CreateStartRecordChannelPacket(CKroPacket& packet, const RECORD_CHANNEL_INFO& info) {
    LOG_INFO("CreateStartRecordChannelPacket. DeviceID is %.20s. StartTime is %.14s. EndTime is %.14s. FileType is %u.",
             info.szDeviceID, info.szStartTime, info.szEndTime, info.ulFileType);
    // The times are as wide on the wire as the record's arrays, so resizing those arrays changes
    // the message and shifts the file type behind them.
    packet.Begin(MSG_START_RECORD_CHANNEL)
        .Text(FieldText(info.szDeviceID), RAVO_ID_LEN)
        .Text(FieldText(info.szStartTime), sizeof info.szStartTime)
        .Text(FieldText(info.szEndTime), sizeof info.szEndTime)
        .U8(info.ulFileType);
    LogHeader("CreateStartRecordChannelPacket", packet);
}

uint32_t CKroMediaPacket::ParseStartRecordChannelPacket(const CKroPacket& answer, RECORD_CHANNEL_INFO& info) {
    if (const auto error = answer.StandardError()) {
        LOG_ERROR(
            "Standard Error Resp In ParseStartRecordChannelPacket. TransNum is 0x%04X. RequestMsgType is 0x%04X. "
            "ErrorCode is 0x%04X.",
            answer.GetTransNum(), error->usRequestType, error->ulErrorCode);
        return ConvertErrorCode(ERROR_TABLE, error->ulErrorCode, KRO_ERROR_RECORD_CHANNEL);
    }
    // No copy is needed as in ParseRealVideoResp, since nothing after ReadChannel can fail.
    if (const uint32_t result = ReadChannel(answer, KRO_ERROR_RECORD_CHANNEL, info)) return result;
    LOG_DEBUG("ParseStartRecordChannelPacket. MsgType: 0x%04X, TransNum: 0x%04X. StreamID:%u,VTDUIP:%u,VTDUPORT:%u",
              answer.GetMsgType(), answer.GetTransNum(), info.ulStreamID, info.ulServerIP, info.usServerPort);
    return RAVO_OK;
}

void CKroMediaPacket::CreateVCRRequestPacket(CKroPacket& packet, uint32_t ulStreamID,
                                             const RAVO_PLAYBACK_COMMAND& command) {
    LOG_INFO("CreateVCRRequestPacket. StreamID is %u. OperCode is %u. Value is %u.", ulStreamID, command.ucOperCode,
             command.ulOperParam);
    packet.Begin(MSG_VCR).U32(ulStreamID).U8(command.ucOperCode).U32(command.ulOperParam);
    LogHeader("CreateVCRRequestPacket", packet);
}

MEDIA_PROGRESS_INFO CKroMediaPacket::ParsePlayProgressPacket(const CKroPacket& report) {
    CByteReader body = report.Body();
    // A braced list is evaluated from left to right, and each read moves the reader on: offsets 0,
    // 4, 6, 10 and 14 of the body. Reordering these lines would mix up the fields.
    const MEDIA_PROGRESS_INFO progress{.StreamID = body.U32(),
                                       .SectionNo = body.U16(),
                                       .LastSequence = body.U32(),
                                       .StreamSize = body.U32(),
                                       .StartTime = body.U32(),
                                       .TransactionNo = report.GetTransNum()};
    LOG_DEBUG("ParsePlayProgressPacket. StreamID:%u,SectionNO:%u,LastSequence:%u,StreamSize:%u,StartTime:%u",
              progress.StreamID, progress.SectionNo, progress.LastSequence, progress.StreamSize, progress.StartTime);
    return progress;
}

void CKroMediaPacket::CreateMediaProgressRspPacket(CKroPacket& packet, uint32_t ulStreamID) {
    packet.Begin(MSG_MEDIA_PROGRESS_RESP).U32(ulStreamID).Zeros(PROGRESS_RSP_RESERVED_SIZE);
    LogHeader("CreateMediaProgressRspPacket", packet);
    LOG_INFO("CreateMediaProgressRspPacket. StreamID is %u.", ulStreamID);
}

std::optional<std::vector<uint8_t>> CKroMediaPacket::ParseStreamShutDownPacket(const CKroPacket& report) {
    CByteReader body = report.Body();
    // The count has to be taken off the reader before ReadList goes on with the entries.
    const STREAM_ID_LIST head{body.U32()};
    LogHeader("ParseStreamShutDownPacket", report);
    LOG_INFO("ParseStreamShutDownPacket. StreamIDCount is %u.", +head.ulStreamIDCount);
    return ReadList(head, body);
}
