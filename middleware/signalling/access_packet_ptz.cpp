// Steering cameras, and the matrix console, whose messages alone are big-endian throughout.

#include "middleware/runtime/log.h"
#include "middleware/signalling/access_packet.h"
#include "platform/text/text.h"

namespace {

constexpr size_t RESERVED_SIZE = 3;
constexpr size_t LOCK_RESULT_OFFSET = 48;

constexpr size_t CONSOLE_TLV_OFFSET = 36;
constexpr uint16_t TLV_ANALOG_CAMERA = 0x8005;
constexpr uint16_t TLV_TRUNK = 0x8006;
constexpr uint16_t TLV_CONTROL_CODE = 0x8007;
constexpr uint16_t TLV_CONTROL_PARAM = 0x8008;
constexpr uint16_t TLV_DEVICE_ID = 0x8009;
constexpr uint16_t TLV_DECODER_ID = 0x800A;
constexpr uint16_t TLV_CHANNEL = 0x800B;

CByteWriter BeginSteering(CKroPacket& packet, KRO_MSG_TYPE type, std::span<const char> deviceID, uint8_t ucPtzAuth) {
    return packet.Begin(type).Text(FieldText(deviceID), RAVO_ID_LEN).U8(ucPtzAuth);
}

/// Only an answer that says so grants the lock: neither a cut one nor the standard response with code 0 does.
uint32_t ParseLockResp(const CKroPacket& answer, const char* request, uint32_t ulDefault, PTZ_DEVICE_LOCK_INFO& info) {
    if (const auto code = answer.StandardResp(request)) return CKroAccessPacket::ConvertErrorCode(*code, ulDefault);
    if (answer.GetDataLen() <= LOCK_RESULT_OFFSET) return ulDefault;
    CByteReader body = answer.At(LOCK_RESULT_OFFSET);
    info.ulRetCode = body.U8();
    info.ulStatus = body.U8();
    info.ucPtzAuth = body.U8();
    return RAVO_OK;
}

/// Finds an element of the platform's console request, and logs in the parser's words when it is missing.
std::optional<ByteView> ConsoleElement(ByteView area, uint16_t type, size_t length, const char* missing,
                                       std::source_location where = std::source_location::current()) {
    const auto value = GetValueOfTLV(area, type, length);
    if (!value) LOG_FROM(where, LOG_LEVEL_ERROR, missing, type, KRO_ERROR_MALFORMED, static_cast<const void*>(nullptr));
    return value;
}

/// Whether the request is long enough to hold its elements; logs in the parser's words when not.
bool HasConsoleElements(const CKroPacket& report, const char* tooShort,
                        std::source_location where = std::source_location::current()) {
    if (report.GetDataLen() >= CONSOLE_TLV_OFFSET) return true;
    LOG_FROM(where, LOG_LEVEL_ERROR, tooShort, static_cast<int>(report.GetDataLen()),
             static_cast<int>(CONSOLE_TLV_OFFSET));
    return false;
}

CByteWriter BeginConsoleCommand(CKroPacket& packet, KRO_MSG_TYPE type, uint32_t ulConsoleID, uint32_t ulMUID,
                                uint32_t ulAnalogCameraID) {
    CByteWriter body = packet.Begin(type).U32BE(ulConsoleID).U32BE(ulMUID);
    return SetTLV(body, TLV_ANALOG_CAMERA, 4).U32BE(ulAnalogCameraID);
}

}  // namespace

void CKroAccessPacket::CreateDeviceControlPacket(CKroPacket& packet, const DEVICE_CONTROL_INFO& info) {
    CByteWriter body = BeginSteering(packet, MSG_DEVICE_CONTROL, info.szDeviceID, info.ucPtzAuth);
    body.U16(info.ulDevControlCode).U32(info.ulParam).Zeros(RESERVED_SIZE);
    // The whole request but the session, which stays out of the log.
    LOG_DEBUG(
        "CreateDeviceControlPacket. MsgType: 0x%04X, ProtocolVersion: 0x%04X, TransNum: 0x%04X, PacketLength: %zu. "
        "DeviceID is %.20s. PtzAuth is %u. DevControlCode is 0x%04X. Param is %u.",
        packet.GetMsgType(), packet.At(0).U16(), packet.GetTransNum(), packet.GetDataLen(), info.szDeviceID,
        info.ucPtzAuth, static_cast<uint16_t>(info.ulDevControlCode), info.ulParam);
}

void CKroAccessPacket::CreateQueryUserPTZAuthPacket(CKroPacket& packet) {
    packet.Begin(MSG_QUERY_PTZ_AUTH);
}

uint32_t CKroAccessPacket::ParseQueryUserPTZAuthPacket(const CKroPacket& answer, uint8_t& ucPtzAuth) {
    if (answer.StandardResp("QueryUserPTZAuth")) return KRO_ERROR_QUERY_PTZ_AUTH;
    ucPtzAuth = answer.Body().U8();
    return RAVO_OK;
}

void CKroAccessPacket::CreateLockPTZDevicePacket(CKroPacket& packet, const PTZ_DEVICE_LOCK_INFO& info) {
    BeginSteering(packet, MSG_LOCK_PTZ, info.szDeviceID, info.ucPtzAuth).U32(info.ulParam).Zeros(RESERVED_SIZE);
}

uint32_t CKroAccessPacket::ParseLockPTZDevicePacket(const CKroPacket& answer, PTZ_DEVICE_LOCK_INFO& info) {
    return ParseLockResp(answer, "LockPTZDevice", KRO_ERROR_LOCK_PTZ, info);
}

void CKroAccessPacket::CreateUnLockPTZDevicePacket(CKroPacket& packet, const PTZ_DEVICE_LOCK_INFO& info) {
    BeginSteering(packet, MSG_UNLOCK_PTZ, info.szDeviceID, info.ucPtzAuth);
}

uint32_t CKroAccessPacket::ParseUnLockPTZDevicePacket(const CKroPacket& answer, PTZ_DEVICE_LOCK_INFO& info) {
    return ParseLockResp(answer, "UnLockPTZDevice", KRO_ERROR_UNLOCK_PTZ, info);
}

std::optional<PTZ_STATUS_INFO> CKroAccessPacket::ParsePTZStatusPacket(const CKroPacket& report) {
    if (report.StandardResp("PTZStatus")) return std::nullopt;
    PTZ_STATUS_INFO info{};
    CByteReader body = report.Body();
    ReadTerminated(body, info.szPTZID);
    info.ulStatus = body.U8();
    info.ucLockPtzAuth = body.U8();
    info.ulLockTime = body.U32();
    return body.Ok() ? std::optional(info) : std::nullopt;
}

void CKroAccessPacket::CreateConsoleRegisterPacket(CKroPacket& packet, uint32_t ulConsoleID, uint32_t ulFlag) {
    LOG_INFO("CreateConsoleRegisterPacket Start. ConsoleID is %d. Flag is %d.", ulConsoleID, ulFlag);
    packet.Begin(MSG_CONSOLE_REGISTER).U32BE(ulConsoleID).U32BE(ulFlag);
    LOG_INFO("CreateConsoleRegisterPacket End. ConsoleID is %d. Flag is %d.", ulConsoleID, ulFlag);
}

void CKroAccessPacket::CreateSwitchVideoPacket(CKroPacket& packet, uint32_t ulConsoleID, const IPI_SWITCHVIDEO& info) {
    LOG_INFO("CreateSwitchVideoPacket Start. ConsoleID is %d. MUID is %d. AnalogCameraID is %d. TrunkID is %d.",
             ulConsoleID, info.ulMUID, info.ulAnalogCameraID, info.ulTrunkID);
    CByteWriter body = BeginConsoleCommand(packet, MSG_SWITCH_VIDEO, ulConsoleID, info.ulMUID, info.ulAnalogCameraID);
    SetTLV(body, TLV_TRUNK, 4).U32BE(info.ulTrunkID);
}

void CKroAccessPacket::CreateDCAPTZControlPacket(CKroPacket& packet, uint32_t ulConsoleID,
                                                 const IPI_DCAPTZControl& info) {
    LOG_INFO(
        "CreateDCAPTZControlPacket Start. ConsoleID is %d. MUID is %d. AnalogCameraID is %d. ControlCode is 0x%04X. "
        "Param is %d",
        ulConsoleID, info.ulMUID, info.ulAnalogCameraID, info.lControlCode, info.lParam);
    CByteWriter body =
        BeginConsoleCommand(packet, MSG_DCA_PTZ_CONTROL, ulConsoleID, info.ulMUID, info.ulAnalogCameraID);
    SetTLV(body, TLV_CONTROL_CODE, 2).U16BE(info.lControlCode);
    SetTLV(body, TLV_CONTROL_PARAM, 4).U32BE(info.lParam);
}

std::optional<ACD_SWITCH_VIDEO_REQ> CKroAccessPacket::ParseACDSwitchVideoPacket(const CKroPacket& report) {
    constexpr const char* MISSING =
        "ParseACDSwitchVideoPacket End. GetValueOfTLV(Type = 0x%04X) Failed. Result = 0x%04X. pstTLV = %p.";
    if (!HasConsoleElements(report, "ParseACDSwitchVideoPacket End. PacketLength(%d) < MinLength(%d)")) {
        return std::nullopt;
    }
    const ByteView area = report.From(CONSOLE_TLV_OFFSET);
    const auto device = ConsoleElement(area, TLV_DEVICE_ID, RAVO_ID_LEN, MISSING);
    if (!device) return std::nullopt;
    const auto decoder = ConsoleElement(area, TLV_DECODER_ID, RAVO_ID_LEN, MISSING);
    if (!decoder) return std::nullopt;
    const auto channel = ConsoleElement(area, TLV_CHANNEL, 4, MISSING);
    if (!channel) return std::nullopt;

    ACD_SWITCH_VIDEO_REQ request{.ulReqNo = report.GetTransNum(),
                                 .ulReqType = report.GetMsgType(),
                                 .ulChannelID = CByteReader(*channel).U32BE()};
    std::ranges::copy(*device, request.szDeviceID);
    std::ranges::copy(*decoder, request.szDecodeID);
    LOG_INFO(
        "ParseACDSwitchVideoPacket End. Result = 0x%04X. ReqNo = 0x%04X. DeviceID = %.20s. DecodeID = %.20s. "
        "ChannleID = %d.",
        RAVO_OK, request.ulReqNo, request.szDeviceID, request.szDecodeID, request.ulChannelID);
    return request;
}

std::optional<ACD_PTZ_CONTROL_REQ> CKroAccessPacket::ParseACDPTZControlPacket(const CKroPacket& report) {
    constexpr const char* MISSING =
        "ParseACDPTZControlPacket End. GetValueOfTLV(Type = 0x%04X) Failed. Result = 0x%04X. pstTLV = %p.";
    if (!HasConsoleElements(report, "ParseACDPTZControlPacket End. PacketLength(%d) < MinLength(%d)")) {
        return std::nullopt;
    }
    const ByteView area = report.From(CONSOLE_TLV_OFFSET);
    const auto device = ConsoleElement(area, TLV_DEVICE_ID, RAVO_ID_LEN, MISSING);
    if (!device) return std::nullopt;
    const auto code = ConsoleElement(area, TLV_CONTROL_CODE, 2, MISSING);
    if (!code) return std::nullopt;
    const auto parameter = ConsoleElement(area, TLV_CONTROL_PARAM, 4, MISSING);
    if (!parameter) return std::nullopt;

    ACD_PTZ_CONTROL_REQ request{.ulReqNo = report.GetTransNum(),
                                .ulReqType = report.GetMsgType(),
                                .ulControlCode = CByteReader(*code).U16BE(),
                                .lParam = static_cast<int32_t>(CByteReader(*parameter).U32BE())};
    std::ranges::copy(*device, request.szDeviceID);
    LOG_INFO(
        "ParseACDPTZControlPacket End. Result = 0x%04X. ReqNo = 0x%04X. DeviceID = %.20s. ControlCode = 0x%04X. "
        "Param = %d.",
        RAVO_OK, request.ulReqNo, request.szDeviceID, request.ulControlCode, request.lParam);
    return request;
}
