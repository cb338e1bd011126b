#include "middleware/runtime/log.h"
#include "middleware/runtime/socket.h"
#include "middleware/signalling/access_packet.h"
#include "platform/text/text.h"

namespace {

constexpr uint8_t ALL_PARAMETERS = 0xFF;
constexpr uint8_t VALUE_TYPE_TEXT = 4;
constexpr uint8_t VALUE_TYPE_NUMBER = 5;

constexpr uint16_t CLASS_MASK = 0xF000;
constexpr uint16_t CLASS_VIDEO = 0x1000;
constexpr uint16_t CLASS_IGNORED = 0x8000;
constexpr uint16_t CLASS_GENERAL = 0x9000;

constexpr uint16_t PARAM_VIDEO_READ_ONLY = 0x1008;
constexpr uint16_t PARAM_AUDIO_IGNORED = 0x2009;
constexpr uint16_t PARAM_GENERAL_IGNORED_1 = 0x9003;
constexpr uint16_t PARAM_GENERAL_IGNORED_2 = 0x9004;

constexpr size_t DESCRIPTION_SIZE = sizeof DEVICE_PARAM_CONFIG::szDeviceDescription;
constexpr uint8_t MOTION_DETECT_REQUEST_MARK = 2;
constexpr size_t MOTION_DETECT_OFFSET = 49;
constexpr size_t MOTION_DETECT_MESSAGE_SIZE = 1638;

/// Whether `code` is one of the group that begins at `first` and fills `groupSize` bytes of the parameter block.
bool InGroup(uint16_t code, uint16_t first, size_t groupSize) {
    return code >= first && code < first + groupSize / sizeof(uint32_t);
}

/// An attribute carries no length, so this is nothing for one that we can neither read nor pass over.
std::optional<size_t> ValueSize(uint16_t code, uint8_t valueType) {
    if (code == DEVICE_PARAM_NAME) return RAVO_NAME_LEN;
    if (code == DEVICE_PARAM_DESCRIPTION) return DESCRIPTION_SIZE;
    if (code == PARAM_GENERAL_IGNORED_1 || code == PARAM_GENERAL_IGNORED_2) return sizeof(uint32_t);
    if ((code & CLASS_MASK) == CLASS_GENERAL) return 0;
    if ((code >= CLASS_VIDEO && code < CLASS_GENERAL) || valueType == VALUE_TYPE_NUMBER) return sizeof(uint32_t);
    return std::nullopt;
}

/// Where a number of a class whose codes count up from `first` goes in the class's `groupSize` bytes of the block;
/// logs in the words of the class's decoder.
std::optional<size_t> PlaceOf(uint16_t code, uint32_t value, uint16_t first, size_t groupSize, const char* decoder,
                              std::source_location where = std::source_location::current()) {
    if (!InGroup(code, first, groupSize)) {
        LOG_FROM(where, LOG_LEVEL_WARNING, "%s End. usParamType is 0x%04X, Not Support.", decoder, code);
        return std::nullopt;
    }
    LOG_FROM(where, LOG_LEVEL_INFO, "%s. usParamType is 0x%04X. Value is %u.", decoder, code, value);
    return code - first;
}

/// Stores at the place, if the code has one.
bool Store(std::optional<size_t> place, const std::function<void(size_t)>& store) {
    if (place) store(*place);
    return place.has_value();
}

// One decoder for each class of attributes; a code it does not know is passed over by its class's size.

bool SetDevParamVideo(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    return Store(PlaceOf(code, value, DEVICE_PARAM_FIRST_VIDEO, sizeof config.aulVideo, "SetDevParamVideo"),
                 [&](size_t i) { config.aulVideo[i] = value; });
}

bool SetDevParamAudio(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    if (code == PARAM_AUDIO_IGNORED) return true;
    return Store(PlaceOf(code, value, DEVICE_PARAM_FIRST_AUDIO, sizeof config.aulAudio, "SetDevParamAudio"),
                 [&](size_t i) { config.aulAudio[i] = value; });
}

bool SetDevParamSerialPort(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    return Store(
        PlaceOf(code, value, DEVICE_PARAM_FIRST_SERIAL_PORT, sizeof config.aulSerialPort, "SetDevParamSerialPort"),
        [&](size_t i) { config.aulSerialPort[i] = value; });
}

bool SetDevParamEncoder(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    return Store(PlaceOf(code, value, DEVICE_PARAM_ENCODER, sizeof config.ulEncoder, "SetDevParamEncoder"),
                 [&](size_t) { config.ulEncoder = value; });
}

bool SetDevParamAlarm(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    return Store(PlaceOf(code, value, DEVICE_PARAM_FIRST_ALARM, sizeof config.aulAlarm, "SetDevParamAlarm"),
                 [&](size_t i) { config.aulAlarm[i] = value; });
}

bool SetDevParamPTZ(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    return Store(PlaceOf(code, value, DEVICE_PARAM_PTZ, sizeof config.ulPTZ, "SetDevParamPTZ"),
                 [&](size_t) { config.ulPTZ = value; });
}

bool SetDevParamNetwork(uint16_t code, uint32_t value, DEVICE_PARAM_CONFIG& config) {
    if (code != DEVICE_PARAM_IP) {
        LOG_WARNING("SetDevParamNetwork End. usParamType is 0x%04X, Not Support.", code);
        return false;
    }
    SetField(config.szIP, CNetworkAddr{htonl(value)}.IpText());
    LOG_INFO("SetDevParamNetwork. usParamType is 0x%04X. Value is %s.", code, config.szIP);
    return true;
}

bool SetDevParamGeneral(uint16_t code, CByteReader value, DEVICE_PARAM_CONFIG& config) {
    if (code == DEVICE_PARAM_NAME) {
        SetField(config.szDeviceName, value.Text(RAVO_NAME_LEN));
    } else if (code == DEVICE_PARAM_DESCRIPTION) {
        FillField(config.szDeviceDescription, value.Text(DESCRIPTION_SIZE));
    } else if (code != PARAM_GENERAL_IGNORED_1 && code != PARAM_GENERAL_IGNORED_2) {
        LOG_WARNING("SetDevParamGeneral End. usParamType is 0x%04X, Not Support.", code);
        return false;
    }
    LOG_INFO("SetDevParamGeneral. usParamType is 0x%04X.", code);
    return true;
}

/// False for an attribute of no class, which ends the reading unless it is a number.
bool SetDevParam(uint16_t code, CByteReader value, DEVICE_PARAM_CONFIG& config) {
    switch (code & CLASS_MASK) {
    case DEVICE_PARAM_FIRST_VIDEO& CLASS_MASK: SetDevParamVideo(code, value.U32(), config); return true;
    case DEVICE_PARAM_FIRST_AUDIO& CLASS_MASK: SetDevParamAudio(code, value.U32(), config); return true;
    case DEVICE_PARAM_FIRST_SERIAL_PORT& CLASS_MASK: SetDevParamSerialPort(code, value.U32(), config); return true;
    case DEVICE_PARAM_ENCODER& CLASS_MASK: SetDevParamEncoder(code, value.U32(), config); return true;
    case DEVICE_PARAM_FIRST_ALARM& CLASS_MASK: SetDevParamAlarm(code, value.U32(), config); return true;
    case DEVICE_PARAM_PTZ& CLASS_MASK: SetDevParamPTZ(code, value.U32(), config); return true;
    case DEVICE_PARAM_IP& CLASS_MASK: SetDevParamNetwork(code, value.U32(), config); return true;
    case CLASS_IGNORED: return true;
    case CLASS_GENERAL: SetDevParamGeneral(code, value, config); return true;
    }
    return false;
}

void ParseDeviceParameter(CByteReader body, DEVICE_PARAM_CONFIG& config) {
    for (size_t count = body.U8(); count > 0; --count) {
        const uint16_t code = body.U16();
        const auto size = ValueSize(code, body.U8());
        const CByteReader value(body.Bytes(size.value_or(0)));
        if (!body.Ok()) return LOG_WARNING("In ParseDeviceParameter. %zu Attributes are Missing.", count);
        if (size && SetDevParam(code, value, config)) continue;
        LOG_WARNING("In ParseDeviceParameter. AttrCode is 0x%04X, Not Support.", code);
        if (!size) return;
    }
}

// A code that cannot be set is left out of the message and of its count, so a peer reads exactly what follows.

bool SetKroAttrVideo(CByteWriter& body, uint16_t code, const DEVICE_PARAM_CONFIG& config) {
    if (!InGroup(code, DEVICE_PARAM_FIRST_VIDEO, sizeof config.aulVideo) || code == PARAM_VIDEO_READ_ONLY) {
        LOG_WARNING("SetKroAttrVideo End. usParamType is 0x%04X, Not Support.", code);
        return false;
    }
    const uint32_t value = config.aulVideo[code - DEVICE_PARAM_FIRST_VIDEO];
    LOG_INFO("SetKroAttrVideo. usParamType is 0x%04X. Value is %u.", code, value);
    body.U16(code).U8(VALUE_TYPE_NUMBER).U32(value);
    return true;
}

bool SetKroAttrGeneral(CByteWriter& body, uint16_t code, const DEVICE_PARAM_CONFIG& config) {
    if (code == DEVICE_PARAM_NAME) {
        body.U16(code).U8(VALUE_TYPE_TEXT).Text(FieldText(config.szDeviceName), RAVO_NAME_LEN);
    } else if (code == DEVICE_PARAM_DESCRIPTION) {
        body.U16(code).U8(VALUE_TYPE_TEXT).Text(FieldText(config.szDeviceDescription), DESCRIPTION_SIZE);
    } else {
        LOG_WARNING("SetKroAttrGeneral End. usParamType is 0x%04X, Not Support.", code);
        return false;
    }
    LOG_INFO("SetKroAttrGeneral. usParamType is 0x%04X.", code);
    return true;
}

/// Writes the attributes of the codes that can be set, in list order, and gives their number.
uint8_t EncapsuleSetDeviceParamKroAttr(CByteWriter& body, const IPI_DEVICEPARAMETERS& info) {
    const DEVICE_PARAM_CONFIG& config = info.stConfig;
    uint8_t count = 0;
    for (size_t i = 0; i < info.ucParamCount; ++i) {
        const uint16_t code = info.usParamType[i];
        bool bWritten = false;
        switch (code & CLASS_MASK) {
        case CLASS_VIDEO: bWritten = SetKroAttrVideo(body, code, config); break;
        case CLASS_GENERAL: bWritten = SetKroAttrGeneral(body, code, config); break;
        default: LOG_WARNING("In SetKroAttrGeneral. usParamType is 0x%04X, Not Support.", code);
        }
        count += bWritten;
    }
    return count;
}

}  // namespace

void CKroAccessPacket::CreateGetDeviceParamterPacket(CKroPacket& packet, const IPI_DEVICEPARAMETERS& info) {
    LOG_INFO("ucParamCount is %d. pucParamID's Address is 0x%zx", info.ucParamCount,
             reinterpret_cast<uintptr_t>(info.usParamType));
    packet.Begin(MSG_GET_DEVICE_PARAM).Text(FieldText(info.szDeviceID), RAVO_ID_LEN).U8(ALL_PARAMETERS);
}

uint32_t CKroAccessPacket::ParseGetParamterResp(const CKroPacket& answer, DEVICE_PARAM_CONFIG& config) {
    if (answer.StandardResp("GetParamter")) return KRO_ERROR_GET_PARAMETER;
    ParseDeviceParameter(answer.Body(), config);
    return RAVO_OK;
}

void CKroAccessPacket::CreateSetDeviceParamterPacket(CKroPacket& packet, const IPI_DEVICEPARAMETERS& info) {
    CByteWriter body = packet.Begin(MSG_SET_DEVICE_PARAM);
    body.Text(FieldText(info.szDeviceID), RAVO_ID_LEN);
    const size_t countOffset = body.Position();
    const uint8_t count = EncapsuleSetDeviceParamKroAttr(body.U8(0), info);
    body.At(countOffset).U8(count);
}

void CKroAccessPacket::CreateGetCameraMotionDetectPacket(CKroPacket& packet, const IPI_CAMERAMOTIONDETECT& info) {
    packet.Begin(MSG_GET_MOTION_DETECT).Text(FieldText(info.szCameraID), RAVO_ID_LEN);
}

uint32_t CKroAccessPacket::ParseGetCameraMotionDetectResp(const CKroPacket& answer, IPI_CAMERAMOTIONDETECT& info) {
    if (answer.StandardResp("GetCameraMotionDetect") || answer.GetDataLen() < MOTION_DETECT_MESSAGE_SIZE) {
        return KRO_ERROR_GET_MOTION_DETECT;
    }
    CByteReader body = answer.At(MOTION_DETECT_OFFSET);
    info.detectType = body.U8();
    info.alarmStartBlocks = body.U16();
    info.alarmStopBlocks = body.U16();
    std::ranges::copy(body.Bytes(MOTION_DETECT_CELLS), info.motionDetectMatrix);
    return RAVO_OK;
}

void CKroAccessPacket::CreateSetCameraMotionDetectPacket(CKroPacket& packet, const IPI_CAMERAMOTIONDETECT& info) {
    CByteWriter body = packet.Begin(MSG_SET_MOTION_DETECT);
    body.Text(FieldText(info.szCameraID), RAVO_ID_LEN).U8(MOTION_DETECT_REQUEST_MARK);
    body.U8(info.detectType).U16(info.alarmStartBlocks).U16(info.alarmStopBlocks).Bytes(info.motionDetectMatrix);
}
