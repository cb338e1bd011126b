#pragma once

// Searching the platform's recordings, and recording on the platform by hand.

#include "middleware/api/record.h"

inline constexpr uint8_t EVENT_TYPE_BY_DESCRIPTION = 5;
inline constexpr uint8_t EVENT_TYPE_ANY = 0xFF;

struct [[gnu::packed]] RECORD_QUERY_CONDITION {
    char StartTime[RAVO_TIME_LEN + 1];
    char EndTime[RAVO_TIME_LEN + 1];
    uint8_t QueryType;  ///< A RECORD_TYPE_.
    uint8_t EventType;
    char Description[256];
    uint32_t CameraCount;
    RAVO_ID CameraID[1];  ///< Further IDs follow the record directly.

    std::span<const RAVO_ID> Cameras() const { return {CameraID, CameraCount}; }
};

/// The size field counts one camera, however many follow.
struct [[gnu::packed]] IPI_QUERYRECORD {
    uint32_t ulSize = sizeof(IPI_QUERYRECORD);
    uint32_t ulPageIndex;        ///< The page wanted. The answer does not change it.
    uint32_t bSync;              ///< With 0 the answer comes as a notification, and nothing is written here.
    uint32_t ulCurPageDevCount;  ///< Out: the entries in the buffer.
    uint32_t ulCurPageCount;     ///< Out: the platform's own count, which may cover all pages.
    uint8_t* pInfoBuf;           ///< Takes RECORD_FILE_ENTRY or RECORD_EVENT_ENTRY lists, back to back.
    uint32_t ulBufLen;
    uint32_t ulTotalCount;  ///< Out.
    uint32_t ulTotalPage;   ///< Out.
    RECORD_QUERY_CONDITION stCondition;
};
static_assert(sizeof(IPI_QUERYRECORD) == 344 + sizeof(void*));

using IPI_QUERYEVENTRECORD = IPI_QUERYRECORD;

/// A query as the signalling stack takes it. Too large for a stack.
struct [[gnu::packed]] QUERY_RECORD_REQ_INFO {
    const RECORD_QUERY_CONDITION* pCondition;
    uint32_t ulPageIndex;  ///< In and out.
    uint32_t bSync;
    uint32_t ulEntryCount;  ///< Out, like the rest.
    uint32_t ulPageEntryCount;
    uint32_t ulTotalPage;
    uint32_t ulTotalCount;
    uint32_t ulRealLen;
    uint8_t aucData[RAVO_ANSWER_BUFFER_SIZE];
};

struct [[gnu::packed]] ASYNC_RECORD_LIST_INFO {
    uint32_t ulResult;
    uint32_t ulPageIndex;
    uint32_t ulEntryCount;
    uint32_t ulPageEntryCount;
    const uint8_t* pData;  ///< Null without an answer.
    uint32_t ulRealLen;
    uint32_t ulTotalCount;
    uint32_t ulTotalPage;
};
static_assert(sizeof(ASYNC_RECORD_LIST_INFO) == 28 + sizeof(void*));

struct RECORD_SECTION {
    uint8_t aucReserved[2];
    char szStartTime[RAVO_TIME_LEN + 1];
    char szEndTime[RAVO_TIME_LEN + 1];
};
static_assert(sizeof(RECORD_SECTION) == 32);

/// One recording in the answer to a search by time.
struct RECORD_FILE_ENTRY {
    char szCameraID[RAVO_ID_LEN + 1];
    char szStartTime[RAVO_TIME_LEN + 1];
    char szEndTime[RAVO_TIME_LEN + 1];
    uint8_t ucSectionCount;

    using Entry = RECORD_SECTION;
    size_t Count() const { return ucSectionCount; }
};
static_assert(sizeof(RECORD_FILE_ENTRY) == 52);

struct RECORD_EVENT {
    char szEventTime[RAVO_TIME_LEN + 1];
    char szStartTime[RAVO_TIME_LEN + 1];
    char szEndTime[RAVO_TIME_LEN + 1];
    uint8_t ucEventType;
    char szDescription[256];
};
static_assert(sizeof(RECORD_EVENT) == 302);

/// One device in the answer to a search by event.
struct [[gnu::packed]] RECORD_EVENT_ENTRY {
    char szDeviceID[RAVO_ID_LEN + 1];
    uint16_t usEventCount;

    using Entry = RECORD_EVENT;
    size_t Count() const { return usEventCount; }
};
static_assert(sizeof(RECORD_EVENT_ENTRY) == 23);

// A manual recording is on in every status below MANUAL_RECORD_STOPPED.
inline constexpr uint8_t MANUAL_RECORD_RUNNING = 1;
inline constexpr uint8_t MANUAL_RECORD_PENDING = 2;
inline constexpr uint8_t MANUAL_RECORD_STOPPED = 3;

struct [[gnu::packed]] MANUAL_RECORD_INFO {
    char DeviceID[RAVO_ID_LEN];
    uint32_t RecordID;
    uint32_t StartTime;  ///< Seconds since 1970, like the end.
    uint32_t EndTime;
    uint8_t RecordType;
    uint8_t RecordStatus;
};
static_assert(sizeof(MANUAL_RECORD_INFO) == 34);

struct [[gnu::packed]] RAVO_RECORD_STATUS_LIST {
    uint32_t ulRecordCount;

    using Entry = MANUAL_RECORD_INFO;
    size_t Count() const { return ulRecordCount; }
};

inline constexpr size_t MAX_MANUAL_RECORDS = RAVO_ANSWER_BUFFER_SIZE / sizeof(MANUAL_RECORD_INFO);

/// All out. Too large for a stack.
struct [[gnu::packed]] QUERY_MANUAL_RECORD_REQ_INFO {
    uint32_t ulRecordCount;
    uint32_t ulRealLen;  ///< In bytes.
    MANUAL_RECORD_INFO stRecords[MAX_MANUAL_RECORDS];
};

struct [[gnu::packed]] IPI_SETBOOKMARK {
    uint32_t ulSize = sizeof(IPI_SETBOOKMARK);
    char szCameraID[RAVO_ID_LEN];
    uint32_t ulTimeInterval;  ///< Seconds before now.
    char szContent[256];
};
static_assert(sizeof(IPI_SETBOOKMARK) == 284);

struct [[gnu::packed]] BOOKMARK_INFO {
    uint32_t RecorderID;
    uint32_t ulBookMarkTime;  ///< Seconds, on the platform's clock.
    char BookMark[256];
};
