#include <cstdlib>

#include "middleware/runtime/log.h"
#include "middleware/signalling/access_packet.h"
#include "platform/text/text.h"

namespace {

constexpr size_t DEVICE_FRAME_SIZE = 54;
static_assert((PACKET_MAXSIZE - KRO_BODY_OFFSET) / DEVICE_FRAME_SIZE <= MAX_DEVICE_NODES);

constexpr size_t DEVICE_STATUS_OFFSET = 72;
constexpr size_t ALARM_CONTROL_CODE_OFFSET = 9;

/// An ID spells its device's type in two decimal digits.
uint32_t DeviceTypeOf(const char* deviceID) {
    const char digits[] = {deviceID[10], deviceID[11], '\0'};
    return std::atoi(digits);
}

/// Fills in all but the parent, and gives the number of the frame's children.
uint16_t ParseDeviceFrame(CByteReader& frames, DEVICE_NODE_INFO& node) {
    node.ulNodeType = frames.U8();
    ReadTerminated(frames, node.szDeviceID);
    ReadTerminated(frames, node.szName);
    node.ucStatus = frames.U8();
    node.ulDeviceType = DeviceTypeOf(node.szDeviceID);
    return frames.U16();
}

/// Flattens the tree, which comes in pre-order. The announced count ends the walk, whatever children are still due.
uint32_t ParseDeviceFrames(CByteReader body, std::vector<DEVICE_NODE_INFO>& nodes) {
    const size_t count = body.U16();
    if (count > std::min(body.Remaining() / DEVICE_FRAME_SIZE, MAX_DEVICE_NODES)) {
        LOG_ERROR("ParseDeviceListResp End. %zu Devices Do Not Fit in %zu Bytes.", count, body.Remaining());
        return KRO_ERROR_DEVICE_LIST;
    }

    struct ANCESTOR {
        std::string_view id;
        size_t childrenDue;
    };
    std::vector<ANCESTOR> path{{ROOT_GROUP_ID, SIZE_MAX}};
    nodes.assign(count, {});
    for (DEVICE_NODE_INFO& node : nodes) {
        while (path.back().childrenDue == 0) path.pop_back();
        --path.back().childrenDue;
        std::ranges::copy(path.back().id, node.szParentID);
        path.push_back({{node.szDeviceID, RAVO_ID_LEN}, ParseDeviceFrame(body, node)});
    }
    return RAVO_OK;
}

}  // namespace

void CKroAccessPacket::CreateGetDeviceListPacket(CKroPacket& packet, const DEVICE_REQ_INFO& info) {
    packet.Begin(MSG_GET_DEVICE_LIST).U8(info.lQueryType).Text(FieldText(info.szGroupID), RAVO_ID_LEN);
}

uint32_t CKroAccessPacket::ParseDeviceListResp(const CKroPacket& answer, DEVICE_REQ_INFO& info) {
    std::vector<DEVICE_NODE_INFO> nodes;
    if (answer.StandardResp("DeviceList") || ParseDeviceFrames(answer.Body(), nodes) != RAVO_OK) {
        return KRO_ERROR_DEVICE_LIST;
    }
    std::ranges::copy(nodes, info.DevInfo);
    info.ulDevCount = nodes.size();
    info.ulDevInfoLen = std::span(nodes).size_bytes();
    return RAVO_OK;
}

uint32_t CKroAccessPacket::ParseAsyncDeviceList(const CKroPacket& answer, std::vector<DEVICE_NODE_INFO>& nodes) {
    if (const auto error = answer.StandardError()) {
        LOG_ERROR(
            "Standard Error Resp In AsyncDeviceList. TransNum is 0x%04X. RequestMsgType is 0x%04X. ErrCode is "
            "0x%04X.",
            answer.GetTransNum(), error->usRequestType, error->ulErrorCode);
        return error->ulErrorCode;
    }
    return ParseDeviceFrames(answer.Body(), nodes);
}

std::optional<DEVICE_STATUS_INFO> CKroAccessPacket::ParseDeviceStatusPacket(const CKroPacket& report) {
    const CCodecCall call(__func__);
    if (report.StandardResp("DeviceStatus")) return std::nullopt;
    DEVICE_STATUS_INFO info{.ucDeviceStatus = report.At(DEVICE_STATUS_OFFSET).U8()};
    CByteReader body = report.Body();
    ReadTerminated(body, info.pszCameraID);
    return info;
}

std::optional<CKroAccessPacket::List> CKroAccessPacket::ParseAlarmReportPacket(const CKroPacket& report) {
    if (report.GetMsgType() == MSG_ERROR_RESP) {
        LOG_ERROR(
            "The message of AlarmReportRsp: pResp->Header.MsgType is 0x%04x pResp->Header.ProtocolVersion is 0x%04x "
            "pResp->Header.TransactionNo is 0x%04x pResp->Header.PacketLength is 0x%04x  pErr->ErrorCode is 0x%04x",
            report.GetMsgType(), report.At(0).U16(), report.GetTransNum(), report.At(CKroFramer::LENGTH_OFFSET).U16(),
            report.ErrorFields().ulErrorCode);
        return std::nullopt;
    }
    CByteReader body = report.At(ALARM_CONTROL_CODE_OFFSET);
    ALARM_ACTION_MSG alarm{.ulControlCode = body.U16()};
    ReadTerminated(body, alarm.pszParam);
    alarm.ulCtrlDevCount = body.U16();
    const CByteReader devices = body;
    ReadTerminated(body.Skip(alarm.Count() * RAVO_ID_LEN), alarm.pszAlarmDevID);
    alarm.ulAlarmCode = body.U32();
    return body.Ok() ? ReadList(alarm, devices) : std::nullopt;
}

void CKroAccessPacket::CreateRestartDevicePacket(CKroPacket& packet, std::string_view deviceID) {
    const CCodecCall call(__func__);
    packet.Begin(MSG_RESTART_DEVICE).Text(deviceID, RAVO_ID_LEN);
}
