#include "middleware/runtime/log.h"
#include "middleware/signalling/access_packet.h"
#include "platform/text/text.h"

namespace {

constexpr size_t TIME_SIZE = RAVO_TIME_LEN + 1;
constexpr size_t DESCRIPTION_SIZE = sizeof RECORD_EVENT::szDescription;
constexpr uint16_t TLV_BOOKMARK_TIME = 0x0010;

// The heads of a search's conditions: a code and two bytes whose meaning is the platform's. They are no TLVs.
constexpr uint8_t CONDITION_START_TIME[] = {1, 0, 3, 4};
constexpr uint8_t CONDITION_END_TIME[] = {2, 0, 5, 4};
constexpr uint8_t CONDITION_EVENT_TYPE[] = {3, 0, 1, 1};
constexpr uint8_t CONDITION_CAMERA[] = {4, 0, 7, 4};
constexpr uint8_t CONDITION_CAMERA_LIST[] = {4, 0};  // the count follows
constexpr uint8_t CONDITION_DESCRIPTION[] = {6, 0, 1, 4};
constexpr uint8_t CONDITION_PAGE_INDEX[] = {0x21, 0, 4, 0};

/// The start, the end and the cameras, however many those are.
constexpr uint8_t RECORD_CONDITION_COUNT = 3;

constexpr size_t EVENT_TRAILER_SIZE = 32;
constexpr uint16_t TRAILER_TOTAL_EVENT = 0x22;
constexpr uint16_t TRAILER_TOTAL_PAGE = 0x23;
constexpr uint16_t TRAILER_CURRENT_PAGE = 0x24;
constexpr uint16_t TRAILER_PAGE_EVENT_COUNT = 0x25;

void WriteRecordConditions(CByteWriter body, const RECORD_QUERY_CONDITION& condition) {
    LOG_DEBUG("ConditionCount is %u. CameraCount is %u.", RECORD_CONDITION_COUNT, condition.CameraCount);
    body.U8(RECORD_CONDITION_COUNT);
    body.Bytes(CONDITION_START_TIME).Text(FieldText(condition.StartTime), TIME_SIZE);
    body.Bytes(CONDITION_END_TIME).Text(FieldText(condition.EndTime), TIME_SIZE);
    for (const RAVO_ID& camera : condition.Cameras()) {
        body.Bytes(CONDITION_CAMERA).Text(FieldText(camera.szID), RAVO_ID_LEN);
    }
}

/// Writes the conditions that an event search sets, and gives their number.
uint8_t packetizeRecorderCondition(CByteWriter& body, const RECORD_QUERY_CONDITION& condition) {
    uint8_t count = 0;
    const auto add = [&](ByteView head) -> CByteWriter& {
        ++count;
        return body.Bytes(head);
    };
    const bool bByDescription = condition.EventType == EVENT_TYPE_BY_DESCRIPTION;
    if (condition.StartTime[0]) add(CONDITION_START_TIME).Text(FieldText(condition.StartTime), TIME_SIZE);
    if (condition.EndTime[0]) add(CONDITION_END_TIME).Text(FieldText(condition.EndTime), TIME_SIZE);
    if (condition.EventType != EVENT_TYPE_ANY && !bByDescription) add(CONDITION_EVENT_TYPE).U8(condition.EventType);
    if (condition.CameraCount != 0) add(CONDITION_CAMERA_LIST).U16(condition.CameraCount);
    for (const RAVO_ID& camera : condition.Cameras()) body.Text(FieldText(camera.szID), RAVO_ID_LEN);
    if (bByDescription) add(CONDITION_DESCRIPTION).Text(FieldText(condition.Description), DESCRIPTION_SIZE);
    return count;
}

/// Logs why a list is refused: it does not fit the caller's block, or the message ends before it does.
uint32_t Overrun(uint32_t ulResult) {
    LOG_ERROR("The Packet length exceed PACKET_MAXSIZE(65535)!");
    return ulResult;
}

/// Reads the files that `read` announces. An entry is as long in memory as on the wire, so they always fit.
uint32_t ParseFileEntries(ByteView bytes, RECORD_PAGE read, RECORD_PAGE& page) {
    CByteReader entries(bytes);
    CByteWriter out(read.data);
    for (uint32_t i = 0; i < read.ulEntryCount; ++i) {
        out.Bytes(entries.Bytes(RAVO_ID_LEN)).U8(0).Bytes(entries.Bytes(2 * TIME_SIZE));
        const uint8_t sections = entries.Skip(1).U8();
        out.U8(sections).Bytes(entries.Bytes(sections * sizeof(RECORD_SECTION)));
        if (!entries.Ok()) return Overrun(KRO_ERROR_QUERY_RECORD);
    }
    page = std::move(read);
    return RAVO_OK;
}

/// An event grows to a fixed size in memory, so a well-formed answer too can be more than the caller can take.
bool ParseEventEntries(CByteReader entries, RECORD_PAGE& page) {
    CByteWriter out(page.data);
    for (uint32_t i = 0; i < page.ulEntryCount && entries.Ok(); ++i) {
        out.Bytes(entries.Bytes(RAVO_ID_LEN)).U8(0);
        const uint16_t events = entries.U16();
        if (out.U16(events).Position() + events * sizeof(RECORD_EVENT) >= RAVO_ANSWER_BUFFER_SIZE) return false;
        for (uint16_t j = 0; j < events; ++j) {
            for (int time = 0; time < 3; ++time) out.Text(entries.Text(TIME_SIZE), TIME_SIZE);
            out.U8(entries.U8());
            const ByteView description = entries.Bytes(entries.U8());
            out.Bytes(description).Zeros(DESCRIPTION_SIZE - description.size());
        }
    }
    return entries.Ok();
}

void ParseEventTrailer(CByteReader trailer, RECORD_PAGE& page) {
    while (trailer.Remaining() > 0) {
        const uint16_t code = trailer.U16();
        const uint32_t value = trailer.Skip(2).U32();
        if (code == TRAILER_TOTAL_EVENT) page.ulTotalCount = value;
        if (code == TRAILER_TOTAL_PAGE) page.ulTotalPage = value;
        if (code == TRAILER_CURRENT_PAGE) page.ulPageIndex = value;
        if (code == TRAILER_PAGE_EVENT_COUNT) {
            LOG_DEBUG("CurPageEventCount is %u. DeviceCount is %u.", value, page.ulEntryCount);
        }
    }
}

/// A page of the platform's storage. `request` names the answer in the log; `ulRefused` is what refusing it gives.
uint32_t ParsePlatformRecords(const CKroPacket& answer, const char* request, uint32_t ulRefused, RECORD_PAGE& page) {
    if (answer.StandardResp(request)) return ulRefused;
    CByteReader body = answer.Body();
    RECORD_PAGE read;
    read.ulTotalCount = read.ulPageEntryCount = body.U32();
    read.ulTotalPage = body.Skip(4).U32();
    read.ulPageIndex = body.U32();
    read.ulEntryCount = body.U32();
    return ParseFileEntries(answer.From(body.Skip(4).Position()), read, page) == RAVO_OK ? RAVO_OK : ulRefused;
}

/// The one page of a front-end device's storage.
uint32_t ParseFrontRecords(const CKroPacket& answer, const char* request, uint32_t ulRefused, RECORD_PAGE& page) {
    if (answer.StandardResp(request)) return ulRefused;
    CByteReader body = answer.Body();
    RECORD_PAGE read{.ulPageIndex = 1, .ulTotalPage = 1};
    read.ulTotalCount = read.ulPageEntryCount = read.ulEntryCount = body.U32();
    return ParseFileEntries(answer.From(body.Skip(4).Position()), read, page) == RAVO_OK ? RAVO_OK : ulRefused;
}

/// An event answer that does not fit gives 0x126, which both its callers log and turn into their own result.
uint32_t UnpackQueryEvtRcdPacketRsp(const CKroPacket& answer, RECORD_PAGE& page) {
    CByteReader body = answer.Body();
    RECORD_PAGE read{.ulPageIndex = page.ulPageIndex};
    read.ulEntryCount = read.ulPageEntryCount = body.Skip(2).U16();
    if (body.Remaining() < EVENT_TRAILER_SIZE ||
        !ParseEventEntries(CByteReader(body.Bytes(body.Remaining() - EVENT_TRAILER_SIZE)), read)) {
        return Overrun(KRO_ERROR_QUERY_MANUAL_RECORD);
    }
    ParseEventTrailer(body, read);
    page = std::move(read);
    return RAVO_OK;
}

}  // namespace

void CKroAccessPacket::CreateQueryRecordPacket(CKroPacket& packet, const RECORD_QUERY_CONDITION& condition,
                                               uint32_t ulPage) {
    WriteRecordConditions(packet.Begin(MSG_QUERY_RECORD).U8(condition.QueryType).U32(ulPage), condition);
}

uint32_t CKroAccessPacket::ParseQueryRecordPacket(const CKroPacket& answer, RECORD_PAGE& page) {
    return ParsePlatformRecords(answer, "QueryRecord", KRO_ERROR_QUERY_RECORD, page);
}

void CKroAccessPacket::CreateQueryFrontRecordPacket(CKroPacket& packet, const RECORD_QUERY_CONDITION& condition) {
    WriteRecordConditions(packet.Begin(MSG_QUERY_FRONT_RECORD).U8(condition.QueryType), condition);
}

uint32_t CKroAccessPacket::ParseQueryFrontRecordPacket(const CKroPacket& answer, RECORD_PAGE& page) {
    return ParseFrontRecords(answer, "QueryFrontRecord", KRO_ERROR_QUERY_RECORD, page);
}

void CKroAccessPacket::CreateQueryEventRecordPacket(CKroPacket& packet, const RECORD_QUERY_CONDITION& condition,
                                                    uint32_t ulPage) {
    CByteWriter body = packet.Begin(MSG_QUERY_EVENT_RECORD).U8(condition.QueryType);
    const size_t countOffset = body.Position();
    const uint8_t count = packetizeRecorderCondition(body.U8(0), condition);
    body.Bytes(CONDITION_PAGE_INDEX).U32(ulPage);
    body.At(countOffset).U8(count);
    LOG_DEBUG("CreateQueryEventRecordPacket End. ConditionCount is %u. QueryPageIndex is %u.", count, ulPage);
}

uint32_t CKroAccessPacket::ParseQueryEventRecordPacket(const CKroPacket& answer, RECORD_PAGE& page) {
    if (answer.StandardResp("QueryEventRecord")) return KRO_ERROR_QUERY_EVENT;
    if (const uint32_t result = UnpackQueryEvtRcdPacketRsp(answer, page); result != RAVO_OK) {
        LOG_ERROR("CKroAccessPacket::ParseQueryEventRecordPacket() End.Eorror Code  = 0x%04x", result);
        return KRO_ERROR_QUERY_EVENT;
    }
    return RAVO_OK;
}

uint32_t CKroAccessPacket::ParseQueryRecordAsyncPacket(const CKroPacket& answer, RECORD_PAGE& page) {
    return ParsePlatformRecords(answer, "QueryRecordAsync", KRO_ERROR_ASYNC_QUERY_RECORD, page);
}

uint32_t CKroAccessPacket::ParseQueryFrontRecordAsyncPacket(const CKroPacket& answer, RECORD_PAGE& page) {
    return ParseFrontRecords(answer, "QueryFrontRecordAsync", KRO_ERROR_ASYNC_QUERY_RECORD, page);
}

uint32_t CKroAccessPacket::ParseQueryEventRecordAsyncPacket(const CKroPacket& answer, RECORD_PAGE& page) {
    if (answer.StandardResp("QueryEventRecordAsync")) return KRO_ERROR_ASYNC_QUERY_EVENT;
    if (const uint32_t result = UnpackQueryEvtRcdPacketRsp(answer, page); result != RAVO_OK) {
        LOG_ERROR("CKroAccessPacket::ParseQueryEventRecordPacket() End.Eorror Code  = 0x%04x", result);
        return KRO_ERROR_QUERY_EVENT;
    }
    return RAVO_OK;
}

void CKroAccessPacket::CreateQueryManualRecordPacket(CKroPacket& packet) {
    packet.Begin(MSG_QUERY_MANUAL_RECORD);
}

uint32_t CKroAccessPacket::ParseQueryManualRecordPacket(const CKroPacket& answer, QUERY_MANUAL_RECORD_REQ_INFO& info) {
    if (answer.StandardResp("QueryManualRecord")) return KRO_ERROR_QUERY_MANUAL_RECORD;
    CByteReader body = answer.Body();
    const size_t count = body.U16();
    const size_t size = count * sizeof(MANUAL_RECORD_INFO);
    if (size > std::min(body.Remaining(), sizeof info.stRecords)) return Overrun(KRO_ERROR_QUERY_MANUAL_RECORD);
    body.CopyTo({reinterpret_cast<char*>(info.stRecords), size});
    info.ulRecordCount = count;
    info.ulRealLen = size;
    return RAVO_OK;
}

void CKroAccessPacket::CreateStartManualRecordPacket(CKroPacket& packet, std::string_view cameraID,
                                                     uint32_t ulRecordTime) {
    packet.Begin(MSG_START_MANUAL_RECORD).Text(cameraID, RAVO_ID_LEN).U32(ulRecordTime);
}

void CKroAccessPacket::CreateStopManualRecordPacket(CKroPacket& packet, std::string_view cameraID) {
    packet.Begin(MSG_STOP_MANUAL_RECORD).Text(cameraID, RAVO_ID_LEN);
}

void CKroAccessPacket::CreateSetBookMarkPacket(CKroPacket& packet, const BOOKMARK_INFO& info) {
    CByteWriter body = packet.Begin(MSG_SET_BOOKMARK).U32(info.RecorderID);
    body.Text(FieldText(info.BookMark), sizeof info.BookMark - 1).U8(0);
    SetTLV(body, TLV_BOOKMARK_TIME, 4).U32BE(info.ulBookMarkTime);
}

std::optional<CKroAccessPacket::List> CKroAccessPacket::ParseManualRecordStatusPacket(const CKroPacket& report) {
    if (report.StandardResp("ManualRecordStatus")) return std::nullopt;
    CByteReader body = report.Body();
    const RAVO_RECORD_STATUS_LIST head{body.U16()};
    return ReadList(head, body);
}
