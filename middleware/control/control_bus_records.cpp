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
    return Query(__func__, pParaInfo, MAX_RECORD_QUERY_CAMERAS, &IQivStack::QueryRecord);
}

uint32_t CControlBus::QueryEventRecord(IPI_QUERYEVENTRECORD* pParaInfo) {
    return Query(__func__, pParaInfo, MAX_EVENT_QUERY_CAMERAS, &IQivStack::QueryEventRecord);
}

uint32_t CControlBus::Query(const char* operation, IPI_QUERYRECORD* pParaInfo, uint32_t maxCameras,
                            uint32_t (IQivStack::*query)(QUERY_RECORD_REQ_INFO&)) {
    const CBusCall call(m_hMutex, operation);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    const RECORD_QUERY_CONDITION& condition = pParaInfo->stCondition;
    if (TimeFields(condition.EndTime) <= TimeFields(condition.StartTime)) return call.Invalid("EndTime");
    if (!IsRecordType(condition.QueryType)) return call.Invalid("RecordType");
    if (condition.CameraCount > maxCameras) return call.Invalid("ulCameraCount");
    const bool sync = pParaInfo->bSync != 0;
    if (sync && !pParaInfo->pInfoBuf) return call.Invalid("pParaInfo->pInfoBuf");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);

    const auto request = std::make_unique<QUERY_RECORD_REQ_INFO>();
    request->pCondition = &condition;
    request->ulPageIndex = pParaInfo->ulPageIndex;
    request->bSync = sync;
    const uint32_t result = (*m_pIQivStack.*query)(*request);
    if (result != RAVO_OK || !sync) return call.End(result, "Error In QivStack.");

    if (request->ulRealLen > pParaInfo->ulBufLen) return call.BufferTooSmall(pParaInfo->ulBufLen);
    std::memcpy(pParaInfo->pInfoBuf, request->aucData, request->ulRealLen);
    pParaInfo->ulPageIndex = request->ulPageIndex;
    pParaInfo->ulCurPageDevCount = request->ulEntryCount;
    pParaInfo->ulCurPageCount = request->ulPageEntryCount;
    pParaInfo->ulTotalCount = request->ulTotalCount;
    pParaInfo->ulTotalPage = request->ulTotalPage;
    return call.End(RAVO_OK);
}

uint32_t CControlBus::QueryManualRecord(RAVO_RECORD_STATUS_LIST* pList, uint32_t ulBufLen) {
    const CBusCall call(m_hMutex, __func__);
    if (!pList) return call.Invalid("pszManualRecordList");
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);

    const auto answer = std::make_unique<QUERY_MANUAL_RECORD_REQ_INFO>();
    if (const uint32_t result = m_pIQivStack->QueryManualRecord(*answer)) return call.End(result, "Error In QivStack.");
    const std::span records(answer->stRecords, answer->ulRecordCount);
    if (sizeof *pList + records.size_bytes() > ulBufLen) return call.BufferTooSmall(ulBufLen);
    UpdateRecordStatus(records, false);
    pList->ulRecordCount = records.size();
    std::ranges::copy(records, Entries(*pList).begin());
    return call.End(RAVO_OK);
}

void CControlBus::UpdateRecordStatus(std::span<const MANUAL_RECORD_INFO> records, bool isReport) {
    for (const MANUAL_RECORD_INFO& record : records) {
        CAMERA_INFO* camera = m_DeviceList.GetCamera(IDText(record.DeviceID));
        if (!camera) continue;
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
    if (!pszCameraID) return call.Invalid("pszCameraID");
    if (ulRecordTime < MIN_MANUAL_RECORD_SECONDS || ulRecordTime > MAX_MANUAL_RECORD_SECONDS) {
        return call.Invalid("ulRecordTime");
    }
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    CAMERA_INFO* camera = m_DeviceList.GetCamera(IDText(pszCameraID));
    if (!camera) return call.NoCamera();
    if (camera->bManualRecording) return call.Decline(RAVO_ERROR_MANUAL_RECORDING, "Camera is Manual Recording.");

    AwaitRecordStatus(*camera);
    const uint32_t result = m_pIQivStack->StartManualRecord(camera->strCameraID, ulRecordTime);
    camera->bManualRecording = result == RAVO_OK;
    return call.End(result, "Error In QivStack.");
}

uint32_t CControlBus::StopManualRecord(const char* pszCameraID) {
    const CBusCall call(m_hMutex, __func__);
    if (!pszCameraID) return call.Invalid("pszCameraID");
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindManualRecording(call, IDText(pszCameraID), camera)) return result;
    if (const uint32_t result = m_pIQivStack->StopManualRecord(camera->strCameraID)) {
        return call.End(result, "Error In QivStack.");
    }
    camera->bManualRecording = false;
    AwaitRecordStatus(*camera);
    return call.End(RAVO_OK);
}

uint32_t CControlBus::SetBookMark(const IPI_SETBOOKMARK* pParaInfo) {
    const uint32_t now = m_ServerClock.Now();  // The operator's moment, however long the lock takes.
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo) || !pParaInfo->szCameraID[0] || !pParaInfo->szContent[0]) return call.BadRecord();
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = FindManualRecording(call, IDText(pParaInfo->szCameraID), camera)) return result;
    if (camera->ucRecordStatus != MANUAL_RECORD_RUNNING) {
        return call.Decline(RAVO_ERROR_MANUAL_RECORD_NOT_RUNNING, "Camera's Manual-Recording is Not Running.");
    }

    BOOKMARK_INFO bookmark{camera->ulRecordID, now - pParaInfo->ulTimeInterval};
    SetField(bookmark.BookMark, GbkPrefix(FieldText(pParaInfo->szContent), MAX_BOOKMARK_BYTES));
    return call.End(m_pIQivStack->SetBookMark(bookmark), "Error In QivStack.");
}

uint32_t CControlBus::FindManualRecording(const CBusCall& call, std::string_view cameraID, CAMERA_INFO*& pCamera) {
    if (const uint32_t result = CheckIsLogin()) return call.NotLogin(result);
    pCamera = m_DeviceList.GetCamera(cameraID);
    if (!pCamera) return call.NoCamera();
    if (pCamera->bManualRecording) return RAVO_OK;
    return call.Decline(RAVO_ERROR_NOT_MANUAL_RECORDING, "Camera is Not Manual Recording.");
}
