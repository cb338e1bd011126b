// Searching and downloading the platform's recordings, manual recording and bookmarks.

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"
#include "platform/text/text.h"

// Searches and downloads recordings, and controls manual recording and bookmarks. Both searches
// set the fields in which they differ and pass the request by value to Query, which joins it with
// the camera list in one block, runs the given middleware call and formats the answer with the
// given function. The two download starts share Download and differ only in what they return.
// Answers land in buffers that end with the method, so they are turned into text before it
// returns.
std::string CPelmoCtrl::Query(IPI_QUERYRECORD request, Text cameraList, int32_t dest, Text startTime, Text endTime,
                              int32_t (CRavo::*query)(IPI_QUERYRECORD*),
                              std::string (*toText)(const IPI_QUERYRECORD&)) {
    std::vector<uint8_t> entries(RAVO_ANSWER_BUFFER_SIZE);
    // The answer is read straight after the call and its buffer ends with this method, so the
    // query must be finished when the call returns.
    request.bSync = 1;
    request.pInfoBuf = entries.data();
    request.ulBufLen = entries.size();
    PutTime(request.stCondition.StartTime, startTime);
    PutTime(request.stCondition.EndTime, endTime);
    request.stCondition.QueryType = static_cast<uint8_t>(dest);
    const std::vector<RAVO_ID> cameras = ReadCameraList(cameraList);
    request.stCondition.CameraCount = cameras.size();

    // The list begins in the record's last field and runs on behind it.
    constexpr size_t LIST_OFFSET = sizeof request - sizeof(RAVO_ID);
    // The record already has room for one camera, so only the others need more: one camera adds
    // nothing, three add two RAVO_ID.
    std::vector<uint8_t> block(sizeof request + (cameras.size() - 1) * sizeof(RAVO_ID));
    // The copy keeps its pointer to entries. It has to come before the memcpy, because it also
    // writes the record's last field, where the first camera goes.
    auto* whole = new (block.data()) IPI_QUERYRECORD(request);
    std::memcpy(block.data() + LIST_OFFSET, cameras.data(), std::span(cameras).size_bytes());
    const int32_t result = (m_Ravo.*query)(whole);
    // The middleware answers in the block, so the text is made from *whole; the local request
    // still holds only what was asked.
    return result ? ErrorText(result) : toText(*whole);
}

// Searches by time alone: the event type is fixed to EVENT_TYPE_ANY, and the cameras may be
// several.
std::string CPelmoCtrl::QueryTimeRecord(Text sCameraIDList, int32_t dest, Text sStartTime, Text sEndTime,
                                        int32_t lPageIndexQueryed) {
    IPI_QUERYRECORD request{.ulPageIndex = static_cast<uint32_t>(lPageIndexQueryed)};
    request.stCondition.EventType = EVENT_TYPE_ANY;
    return Query(request, sCameraIDList, dest, sStartTime, sEndTime, &CRavo::QueryRecord, FileListText);
}

// The single camera takes the same way as a list. The description is converted before it is
// fitted, since the field's length counts GBK bytes, two for a Chinese character.
std::string CPelmoCtrl::QueryEventRecord(Text sCameraID, int32_t dest, Text sStartTime, Text sEndTime,
                                         int32_t lEventType, Text sDesc, int32_t lPageIndexQueryed) {
    IPI_QUERYEVENTRECORD request{.ulPageIndex = static_cast<uint32_t>(lPageIndexQueryed)};
    request.stCondition.EventType = static_cast<uint8_t>(lEventType);
    // The platform takes a description that fills its field.
    FillField(request.stCondition.Description, Utf8ToGbk(sDesc));
    return Query(request, sCameraID, dest, sStartTime, sEndTime, &CRavo::QueryEventRecord, EventListText);
}

// A path that PutPath refuses ends the call before the middleware hears of it, and the lookup then
// carries only the error.
CPelmoCtrl::CLookup CPelmoCtrl::Download(Text cameraID, Text startTime, Text endTime, int32_t recordType, Text path) {
    IPI_STARTRECORDDOWNLOAD request{.ulRecordType = static_cast<uint32_t>(recordType)};
    PutID(request.szCameraID, cameraID);
    PutTime(request.pszStartTime, startTime);
    PutTime(request.pszEndTime, endTime);
    if (!PutPath(request.szRecordFilePath, path)) return {Invalid(__func__)};
    const int32_t result = m_Ravo.StartRecordDownload(&request);
    // The business ID is an output of the call, so it is read from the request only afterwards.
    return {result, request.lBusinessID};
}

std::string CPelmoCtrl::StartRecordDownloadWithHandle(Text sCameraID, Text sStartTime, Text sEndTime,
                                                      int32_t lRecordType, Text sRecordFilePath) {
    const CLookup download = Download(sCameraID, sStartTime, sEndTime, lRecordType, sRecordFilePath);
    return DownloadText(download.result, download.businessID);
}

int32_t CPelmoCtrl::StartRecordDownload(Text sCameraID, Text sStartTime, Text sEndTime, int32_t lRecordType,
                                        Text sRecordFilePath) {
    return Download(sCameraID, sStartTime, sEndTime, lRecordType, sRecordFilePath).result;
}

// The middleware is asked first, and ForgetUnlessWrongKind gets its answer together with the
// page's ID, wrapped as a successful lookup.
int32_t CPelmoCtrl::StopRecordDownload(int32_t hBusiness) {
    return ForgetUnlessWrongKind({RAVO_OK, hBusiness}, m_Ravo.StopRecordDownload(hBusiness));
}

int32_t CPelmoCtrl::StartManualRecord(Text sCameraID, uint32_t ulRecordTime) {
    // The temporary string from WireID lives until the end of the whole expression, so its pointer
    // holds for the length of the call and no longer.
    return m_Ravo.StartManualRecord(WireID(sCameraID).c_str(), ulRecordTime);
}

int32_t CPelmoCtrl::StopManualRecord(Text sCameraID) {
    return m_Ravo.StopManualRecord(WireID(sCameraID).c_str());
}

std::string CPelmoCtrl::QueryManualRecord() {
    std::vector<uint8_t> block(RAVO_ANSWER_BUFFER_SIZE);
    // Only the head of the block is the list itself; the bytes behind it are room for its entries.
    // That is why the call is given the block's size and not the type's.
    auto* list = new (block.data()) RAVO_RECORD_STATUS_LIST{};
    return ManualRecordListText(m_Ravo.QueryManualRecord(list, block.size()), *list);
}

int32_t CPelmoCtrl::SetBookMark(Text sCameraID, uint32_t /*ulRecordID*/, uint32_t ulTimeInterval, Text sContent) {
    // The middleware knows the camera's recording itself.
    IPI_SETBOOKMARK request{.ulTimeInterval = ulTimeInterval};
    PutID(request.szCameraID, sCameraID);
    PutText(request.szContent, sContent);
    return m_Ravo.SetBookMark(&request);
}
