#pragma once

// Signalling messages as the access server sees them, and those that it sends unasked.
// Builders return whole messages, for CPlatform::Send, as they are or damaged by the test.

#include "simulator/state.h"

namespace sim {

enum MessageType : uint16_t {
    kStandardResponse = 0x0001,
    kHeartbeat = 0x0002,
    kDeviceStatus = 0x0003,
    kStatusNotification = 0x0019,
    kLogin = 0x1100,
    kLogout = 0x1102,
    kCheckVersion = 0x1106,
    kGetSmsInfo = 0x1132,
    kKeyFrame = 0x1208,
    kStartLive = 0x1300,
    kMediaRequest = 0x1304,
    kStopLive = 0x1305,
    kStreamShutdown = 0x130D,
    kSwitchVideo = 0x1330,
    kSwitchVideoCommand = 0x1331,
    kGetParameters = 0x1400,
    kSetParameters = 0x1404,
    kTalk = 0x1506,
    kSetBookmark = 0x1606,
    kStartManualRecord = 0x160A,
    kStopManualRecord = 0x160C,
    kQueryManualRecords = 0x160E,
    kManualRecordStatus = 0x1612,
    kDeviceControl = 0x1702,
    kPtzStatus = 0x1705,
    kLockPtz = 0x170A,
    kUnlockPtz = 0x170E,
    kRestartDevice = 0x1714,
    kMatrixPtz = 0x1717,
    kPtzCommand = 0x1718,
    kQueryFrontRecords = 0x1900,
    kQueryRecords = 0x1914,
    kQueryEvents = 0x1930,
    kStartPlayback = 0x1B00,
    kPlaybackControl = 0x1B04,
    kMediaProgress = 0x1B07,
    kMediaProgressAnswer = 0x1B08,
    kChangePassword = 0x1C22,
    kQueryPtzLevel = 0x1C23,
    kGetMotion = 0x1D00,
    kSetMotion = 0x1D04,
    kAlarm = 0x1F0B,
    kGetDeviceList = 0x5045,
    kRegisterConsole = 0xF050,
};

/// The platform's own error codes.
enum Refusal : uint32_t {
    kBadRequest = 1,
    kUnknownDevice = 7,
    kNoSession = 0x68,
    kLockedByOther = 0x82,
    kDeviceOffline = 0x324,
    kUnknownDomain = 0x1201,
    kUnknownUser = 0x1202,
    kWrongPassword = 0x1203,
};

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kIdSize = 20;
/// Where the fields begin in a message that carries a session ID.
inline constexpr size_t kBodyOffset = kHeaderSize + kIdSize;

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
