/*
 * Puts together whole signalling messages in memory; nothing is sent from here. Every builder that
 * starts a message ends in MakeMessage, which writes the 8-byte header and works out the length,
 * so callers supply only what follows. Header and plain fields are little-endian, whereas the
 * type-length-value items in console commands are big-endian. Messages that the server sends
 * unasked mostly go through Report, which puts the session field in front of the body.
 */
#include "simulator/messages.h"

#include "platform/text/text.h"

namespace sim {
namespace {

constexpr uint16_t VERSION = 0x0100;
constexpr uint16_t TLV_CONTROL_CODE = 0x8007;
constexpr uint16_t TLV_PARAMETER = 0x8008;
constexpr uint16_t TLV_DEVICE = 0x8009;
constexpr uint16_t TLV_DECODER = 0x800A;
constexpr uint16_t TLV_CHANNEL = 0x800B;

/// No client reads the session ID of a message that it did not ask for.
Bytes Report(uint16_t type, ByteView body, uint16_t number = 0) {
    return MakeMessage(type, number, "", body);
}

// The common start of both console commands takes 8 + 24 = 32 bytes, so their own items begin at
// offset 60 of the message.
CWriter ConsoleCommand(const std::string& device) {
    CWriter body;
    body.Zeros(8).Raw(Tlv(TLV_DEVICE, CWriter().Text(device, ID_SIZE)));
    return body;
}

}  // namespace

// The length covers the header as well. It has 16 bits, so `rest` may have at most 65527 bytes.
Bytes MakeMessage(uint16_t type, uint16_t number, ByteView rest) {
    return CWriter().Le16(VERSION).Le16(type).Le16(number).Le16(HEADER_SIZE + rest.size()).Raw(rest).Take();
}

Bytes MakeMessage(uint16_t type, uint16_t number, const std::string& session, ByteView body) {
    return MakeMessage(type, number, CWriter().Text(session, ID_SIZE).Raw(body));
}

// An answer's type is the request's plus one: START_LIVE, 0x1300, is answered by 0x1301. The
// session ID is copied from the request, except for a login or a request under 28 bytes, from
// which it could not be read whole.
Bytes MakeAnswer(const Message& request, ByteView body) {
    const bool hasSession = request.type != LOGIN && request.bytes.size() >= BODY_OFFSET;
    return MakeMessage(request.type + 1, request.number, hasSession ? request.At(HEADER_SIZE).Text(ID_SIZE) : "", body);
}

// The type in the header is the same for all requests, so the body names the one that is answered,
// at offset 28, with the code at offset 30. The whole message has 34 bytes.
Bytes StandardResponse(const Message& request, uint32_t errorCode) {
    return MakeMessage(STANDARD_RESPONSE, request.number, "", CWriter().Le16(request.type).Le32(errorCode));
}

// Cutting 34 bytes to 30 writes 30 at offset 6 and drops the last four. A size that is not smaller
// leaves the message as it is, with its old length field.
Bytes Truncated(Bytes message, size_t size) {
    if (size >= message.size()) return message;
    if (message.size() >= HEADER_SIZE) std::ranges::copy(CWriter().Le16(size).Take(), message.begin() + 6);
    message.resize(std::max(size, HEADER_SIZE));
    return message;
}

// The length counts the value alone, unlike that of a message: a 20-byte ID gives 24 bytes with 20
// in the length field.
Bytes Tlv(uint16_t type, ByteView value) {
    return CWriter().Be16(type).Be16(value.size()).Raw(value).Take();
}

// This message has no session field, so its fields begin at offset 8. The text is converted before
// it is fitted into 128 bytes, so the limit counts GBK bytes. Device and code follow a list of
// variable length: with no targets the device is at offset 141, with two at 181.
Bytes AlarmReport(const Alarm& alarm) {
    CWriter rest;
    rest.U8(0).Le16(alarm.controlCode).Text(Utf8ToGbk(alarm.text), 128).Le16(alarm.targets.size());
    for (const std::string& target : alarm.targets) rest.Text(target, ID_SIZE);
    return MakeMessage(ALARM, 0, rest.Text(alarm.device, ID_SIZE).Le32(alarm.code));
}

// The zeros put the status at offset 72.
Bytes DeviceStatusReport(const std::string& device, uint8_t status) {
    return Report(DEVICE_STATUS, CWriter().Text(device, ID_SIZE).Zeros(24).U8(status));
}

Bytes StatusNotification(uint16_t status, uint16_t idType, const std::string& id) {
    return Report(STATUS_NOTIFICATION, CWriter().Le16(status).Le16(idType).Text(id, ID_SIZE));
}

Bytes PtzStatusReport(const std::string& ptz, uint8_t status, uint8_t level, uint32_t seconds) {
    return Report(PTZ_STATUS, CWriter().Text(ptz, ID_SIZE).U8(status).U8(level).Le32(seconds));
}

// Each record takes 34 bytes after a 16-bit count, so two make a message of 28 + 2 + 68 = 98
// bytes.
Bytes ManualRecordReport(const std::vector<ManualRecord>& records) {
    CWriter body;
    body.Le16(records.size());
    for (const ManualRecord& record : records) {
        body.Text(record.camera, ID_SIZE).Le32(record.id).Le32(record.start).Le32(record.end);
        body.U8(record.type).U8(record.status);
    }
    return Report(MANUAL_RECORD_STATUS, body);
}

// The count has 32 bits here, not 16 as for manual records.
Bytes StreamShutdownReport(const std::vector<uint32_t>& streams) {
    CWriter body;
    body.Le32(streams.size());
    for (const uint32_t stream : streams) body.Le32(stream);
    return Report(STREAM_SHUTDOWN, body);
}

// The caller chooses the number, where the reports above leave it at 0. The fields end at offset
// 46.
Bytes ProgressReport(uint16_t number, const Progress& progress) {
    CWriter body;
    body.Le32(progress.stream).Le16(progress.section).Le32(progress.lastSequence);
    return Report(MEDIA_PROGRESS, body.Le32(progress.size).Le32(progress.startTime), number);
}

Bytes SwitchVideoCommand(uint16_t number, const std::string& device, const std::string& decoder, uint32_t channel) {
    CWriter body = ConsoleCommand(device);
    body.Raw(Tlv(TLV_DECODER, CWriter().Text(decoder, ID_SIZE))).Raw(Tlv(TLV_CHANNEL, CWriter().Be32(channel)));
    return Report(SWITCH_VIDEO_COMMAND, body, number);
}

// A negative parameter is written as its two's complement, so -1 becomes four bytes of 0xFF.
Bytes PtzCommand(uint16_t number, const std::string& device, uint16_t code, int32_t parameter) {
    CWriter body = ConsoleCommand(device);
    body.Raw(Tlv(TLV_CONTROL_CODE, CWriter().Be16(code))).Raw(Tlv(TLV_PARAMETER, CWriter().Be32(parameter)));
    return Report(PTZ_COMMAND, body, number);
}

}  // namespace sim
