// Searching the platform's recordings, manual recording and bookmarks.

#include <array>
#include <cstdio>

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"
#include "platform/text/text.h"

namespace {

// As many as fit in a request of 65,535 bytes beside its other conditions.
constexpr uint32_t MAX_RECORD_QUERY_CAMERAS = (65535 - 72) / 24;
constexpr uint32_t MAX_EVENT_QUERY_CAMERAS = (65535 - 340) / 20;

constexpr uint32_t MIN_MANUAL_RECORD_SECONDS = 5, MAX_MANUAL_RECORD_SECONDS = 6 * 3600;
constexpr size_t MAX_BOOKMARK_BYTES = 254;

/// Year to second, for comparing. What cannot be read counts as 0.
std::array<int, 6> TimeFields(std::span<const char> field) {
    std::array<int, 6> time{};
    const std::string text(FieldText(field));
    std::sscanf(text.c_str(), "%4d%2d%2d%2d%2d%2d", &time[0], &time[1], &time[2], &time[3], &time[4], &time[5]);
    return time;
}

void AwaitRecordStatus(CAMERA_INFO& camera) {
    camera.ucRecordStatus = MANUAL_RECORD_PENDING;
    camera.ulRecordID = 0;
}

}  // namespace

uint32_t CControlBus::QueryRecord(IPI_QUERYRECORD* pParaInfo) {
    return Query(__func__, pParaInfo, MAX_RECORD_QUERY_CAMERAS, &IQivStack::QueryRecord,
                 "Buffer's Len(%d) is Too Small To Save Data On QueryRecord.");
}

uint32_t CControlBus::QueryEventRecord(IPI_QUERYEVENTRECORD* pParaInfo) {
    return Query(__func__, pParaInfo, MAX_EVENT_QUERY_CAMERAS, &IQivStack::QueryEventRecord,
                 "Buffer's Len(%d) is Too Small To Save Data On QueryEventRecord.");
}

uint32_t CControlBus::Query(const char* operation, IPI_QUERYRECORD* pParaInfo, uint32_t maxCameras,
                            uint32_t (IQivStack::*query)(QUERY_RECORD_REQ_INFO&), const char* tooSmall,
                            std::source_location where) {
    const CBusCall call(m_hMutex, operation, where);
    if (!IsRecord(pParaInfo)) return call.BadRecord(where);
    const RECORD_QUERY_CONDITION& condition = pParaInfo->stCondition;
    if (CompareTime(condition.StartTime, condition.EndTime) != 1) {
        return call.Error(RAVO_ERROR_PARAM, "StartTime(%.15s) Must Be Greater Than EndTime(%.15s) On QueryRecord.",
                          condition.StartTime, condition.EndTime);
    }
    if (!IsRecordType(condition.QueryType) || condition.CameraCount > maxCameras)
        return call.End(RAVO_ERROR_PARAM, where);
    const bool sync = pParaInfo->bSync != 0;
    if (sync && !pParaInfo->pInfoBuf) return call.End(RAVO_ERROR_PARAM, where);
    if (const uint32_t result = CheckIsLogin()) return call.End(result, where);

    const auto request = std::make_unique<QUERY_RECORD_REQ_INFO>();
    request->pCondition = &condition;
    request->ulPageIndex = pParaInfo->ulPageIndex;
    request->bSync = sync;
    if (const uint32_t result = (*m_pIQivStack.*query)(*request)) return call.End(result, where);
    if (!sync) return call.End(RAVO_OK, where);

    if (request->ulRealLen > pParaInfo->ulBufLen) {
        LOG_FROM(where, LOG_LEVEL_ERROR, tooSmall, +pParaInfo->ulBufLen);
        return RAVO_ERROR_BUFFER_TOO_SMALL;
    }
    std::memcpy(pParaInfo->pInfoBuf, request->aucData, request->ulRealLen);
    pParaInfo->ulCurPageDevCount = request->ulEntryCount;
    pParaInfo->ulCurPageCount = request->ulPageEntryCount;
    pParaInfo->ulTotalCount = request->ulTotalCount;
    pParaInfo->ulTotalPage = request->ulTotalPage;
    return call.End(RAVO_OK, where);
}

uint32_t CControlBus::QueryManualRecord(RAVO_RECORD_STATUS_LIST* pList, uint32_t ulBufLen) {
    const CBusCall call(m_hMutex, __func__);
    if (!pList) return call.Error(RAVO_ERROR_PARAM, "pszManualRecordList is NULL On QueryManualRecord.");
    if (const uint32_t result = CheckIsLogin()) return call.End(result);

    const auto answer = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    if (const uint32_t result = m_pIQivStack->QueryManualRecord(*answer)) return call.End(result);
    const std::span records(answer->stRecords, answer->ulRecordCount);
    if (sizeof *pList + records.size_bytes() > ulBufLen) {
        return call.Error(RAVO_ERROR_BUFFER_TOO_SMALL,
                          "Buffer's Len(%d) is Too Small To Save Data On QueryManualRecord.", ulBufLen);
    }
    UpdateRecordStatus(records, false);
    pList->ulRecordCount = records.size();
    std::ranges::copy(records, Entries(*pList).begin());
    return call.End(RAVO_OK);
}

void CControlBus::UpdateRecordStatus(std::span<const MANUAL_RECORD_INFO> records, bool isReport) {
    for (const MANUAL_RECORD_INFO& record : records) {
        CAMERA_INFO* camera = nullptr;
        if (m_DeviceList.GetCamera(IDText(record.DeviceID), camera)) {
            LOG_WARNING("Camera(%.20s) isn't Exist On %s.", record.DeviceID,
                        isReport ? "UpdateRecordStatus" : "QueryManualRecord");
            continue;
        }
        camera->ucRecordStatus = record.RecordStatus;
        camera->ulRecordID = record.RecordID;
        if (isReport && record.RecordStatus > MANUAL_RECORD_STOPPED) {
            LOG_WARNING("ucRecordStatus is InValidate On UpdateRecordStatus. ");
        } else {
            camera->bManualRecording = record.RecordStatus < MANUAL_RECORD_STOPPED;
        }
    }
}

uint32_t CControlBus::StartManualRecord(const char* pszCameraID, uint32_t ulRecordTime) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszCameraID) return call.End(RAVO_ERROR_PARAM);
    if (ulRecordTime < MIN_MANUAL_RECORD_SECONDS || ulRecordTime > MAX_MANUAL_RECORD_SECONDS) {
        return call.Error(RAVO_ERROR_PARAM, "ulRecordTime Invalidate On StartManualRecord.");
    }
    if (const uint32_t result = CheckIsLogin()) return call.End(result);
    CAMERA_INFO* camera = nullptr;
    if (m_DeviceList.GetCamera(IDText(pszCameraID), camera)) return call.End(RAVO_ERROR_NOT_CAMERA);
    if (camera->bManualRecording) {
        return call.Info(RAVO_ERROR_MANUAL_RECORDING, "StartManualRecord End. Camera(%.20s) is Manual Recording",
                         camera->strCameraID.c_str());
    }

    AwaitRecordStatus(*camera);
    const uint32_t result = m_pIQivStack->StartManualRecord(camera->strCameraID, ulRecordTime);
    camera->bManualRecording = result == RAVO_OK;
    return call.End(result);
}

uint32_t CControlBus::StopManualRecord(const char* pszCameraID) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszCameraID) return call.End(RAVO_ERROR_PARAM);
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindManualRecording(IDText(pszCameraID), camera,
                                                    "StopManualRecord End. Camera(%.20s) is Not Manual Recording")) {
        return call.End(result);
    }
    if (const uint32_t result = m_pIQivStack->StopManualRecord(camera->strCameraID)) return call.End(result);
    camera->bManualRecording = false;
    AwaitRecordStatus(*camera);
    return call.End(RAVO_OK);
}

uint32_t CControlBus::SetBookMark(const IPI_SETBOOKMARK* pParaInfo) {
    // The operator's moment, however long the lock takes.
    const uint32_t now = m_ServerClock.Now(CServerClock::SecondCount());
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo) || !pParaInfo->szCameraID[0] || !pParaInfo->szContent[0]) return call.BadRecord();
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindManualRecording(IDText(pParaInfo->szCameraID), camera,
                                                    "SetBookMark End. Camera(%.20s) is Not Manual Recording")) {
        return call.End(result);
    }
    if (camera->ucRecordStatus != MANUAL_RECORD_RUNNING) {
        return call.Warning(RAVO_ERROR_MANUAL_RECORD_NOT_RUNNING,
                            "SetBookMark End. Camera(%.20s)'s Manual-Recording is Not Running",
                            camera->strCameraID.c_str());
    }

    BOOKMARK_INFO bookmark{camera->ulRecordID, now - pParaInfo->ulTimeInterval};
    SetField(bookmark.BookMark, GbkPrefix(FieldText(pParaInfo->szContent), MAX_BOOKMARK_BYTES));
    return call.End(m_pIQivStack->SetBookMark(bookmark));
}

uint32_t CControlBus::FindManualRecording(std::string_view cameraID, CAMERA_INFO*& pCamera, const char* notRecording,
                                          std::source_location where) {
    if (const uint32_t result = CheckIsLogin()) return result;
    if (m_DeviceList.GetCamera(cameraID, pCamera)) return RAVO_ERROR_NOT_CAMERA;
    if (pCamera->bManualRecording) return RAVO_OK;
    LOG_FROM(where, LOG_LEVEL_WARNING, notRecording, pCamera->strCameraID.c_str());
    return RAVO_ERROR_NOT_MANUAL_RECORDING;
}

int32_t CompareTime(std::span<const char> first, std::span<const char> second) {
    const auto earlier = TimeFields(first), later = TimeFields(second);
    return earlier < later ? 1 : later < earlier ? -1 : 0;
}
