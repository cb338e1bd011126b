#pragma once

// Signalling messages as the access server sees them, and those that it sends unasked.
// Builders return whole messages, for CPlatform::Send, as they are or damaged by the test.

#include "simulator/state.h"

namespace sim {

enum MessageType : uint16_t {
    STANDARD_RESPONSE = 0x0001,
    HEARTBEAT = 0x0002,
    DEVICE_STATUS = 0x0003,
    STATUS_NOTIFICATION = 0x0019,
    LOGIN = 0x1100,
    LOGOUT = 0x1102,
    CHECK_VERSION = 0x1106,
    GET_SMS_INFO = 0x1132,
    KEY_FRAME = 0x1208,
    START_LIVE = 0x1300,
    MEDIA_REQUEST = 0x1304,
    STOP_LIVE = 0x1305,
    STREAM_SHUTDOWN = 0x130D,
    SWITCH_VIDEO = 0x1330,
    SWITCH_VIDEO_COMMAND = 0x1331,
    GET_PARAMETERS = 0x1400,
    SET_PARAMETERS = 0x1404,
    TALK = 0x1506,
    SET_BOOKMARK = 0x1606,
    START_MANUAL_RECORD = 0x160A,
    STOP_MANUAL_RECORD = 0x160C,
    QUERY_MANUAL_RECORDS = 0x160E,
    MANUAL_RECORD_STATUS = 0x1612,
    DEVICE_CONTROL = 0x1702,
    PTZ_STATUS = 0x1705,
    LOCK_PTZ = 0x170A,
    UNLOCK_PTZ = 0x170E,
    RESTART_DEVICE = 0x1714,
    MATRIX_PTZ = 0x1717,
    PTZ_COMMAND = 0x1718,
    QUERY_FRONT_RECORDS = 0x1900,
    QUERY_RECORDS = 0x1914,
    QUERY_EVENTS = 0x1930,
    START_PLAYBACK = 0x1B00,
    PLAYBACK_CONTROL = 0x1B04,
    MEDIA_PROGRESS = 0x1B07,
    MEDIA_PROGRESS_ANSWER = 0x1B08,
    CHANGE_PASSWORD = 0x1C22,
    QUERY_PTZ_LEVEL = 0x1C23,
    GET_MOTION = 0x1D00,
    SET_MOTION = 0x1D04,
    ALARM = 0x1F0B,
    GET_DEVICE_LIST = 0x5045,
    REGISTER_CONSOLE = 0xF050,
};

/// The platform's own error codes.
enum Refusal : uint32_t {
    BAD_REQUEST = 1,
    UNKNOWN_DEVICE = 7,
    NO_SESSION = 0x68,
    LOCKED_BY_OTHER = 0x82,
    DEVICE_OFFLINE = 0x324,
    UNKNOWN_DOMAIN = 0x1201,
    UNKNOWN_USER = 0x1202,
    WRONG_PASSWORD = 0x1203,
};

inline constexpr size_t HEADER_SIZE = 8;
inline constexpr size_t ID_SIZE = 20;
/// Where the fields begin in a message that carries a session ID.
inline constexpr size_t BODY_OFFSET = HEADER_SIZE + ID_SIZE;

/// A message as it was received.
struct Message {
    uint16_t type = 0;
    uint16_t number = 0;
    /// All of it, header included.
    Bytes bytes;

    /// `message.At(48).Le32()` reads a field.
    CReader At(size_t offset) const { return CReader(bytes, offset); }
};

/// The header, then `rest`.
Bytes MakeMessage(uint16_t type, uint16_t number, ByteView rest);
/// The header, a session ID, then `body`.
Bytes MakeMessage(uint16_t type, uint16_t number, const std::string& session, ByteView body);
/// Answers `request` with a body of the test's own, which begins at offset 28.
Bytes MakeAnswer(const Message& request, ByteView body);
Bytes StandardResponse(const Message& request, uint32_t errorCode);
/// The first `size` bytes, with a length field that says so.
Bytes Truncated(Bytes message, size_t size);
Bytes Tlv(uint16_t type, ByteView value);

struct Alarm {
    std::string device;
    uint32_t code = 1;
    std::string text;
    uint16_t controlCode = 1;
    std::vector<std::string> targets;
};

/// A start time of 0 with a section other than 0 says that everything has been sent.
struct Progress {
    uint32_t stream = 0;
    uint16_t section = 1;
    uint32_t lastSequence = 0;
    uint32_t size = 0;
    uint32_t startTime = 0;
};

Bytes AlarmReport(const Alarm& alarm);
Bytes DeviceStatusReport(const std::string& device, uint8_t status);
Bytes StatusNotification(uint16_t status, uint16_t idType, const std::string& id = {});
Bytes PtzStatusReport(const std::string& ptz, uint8_t status, uint8_t level, uint32_t seconds);
Bytes ManualRecordReport(const std::vector<ManualRecord>& records);
Bytes StreamShutdownReport(const std::vector<uint32_t>& streams);
Bytes ProgressReport(uint16_t number, const Progress& progress);
Bytes SwitchVideoCommand(uint16_t number, const std::string& device, const std::string& decoder, uint32_t channel);
Bytes PtzCommand(uint16_t number, const std::string& device, uint16_t code, int32_t parameter);

}  // namespace sim
