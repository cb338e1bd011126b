#pragma once

// Playing and downloading recordings, and recording to local files.

#include "middleware/api/record.h"

// Where a recording is kept. The difference between the first two is the platform's affair.
inline constexpr uint32_t RECORD_TYPE_PLATFORM = 1;
inline constexpr uint32_t RECORD_TYPE_PLATFORM_OTHER = 2;
inline constexpr uint32_t RECORD_TYPE_FRONT_END = 4;

inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_SPEED = 1;  ///< To one of the levels below.
inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_DROP = 2;   ///< Seek, to seconds from the start.
inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_PAUSE = 3;
inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_CONTINUE = 4;
inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_STOP = 5;
inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_STEP = 6;      ///< Milliseconds between frames; 0 shows one and pauses.
inline constexpr uint8_t RAVO_PLAYBACK_OPERCODE_BACKPLAY = 7;  ///< Local files only.

inline constexpr uint32_t RAVO_PLAYBACK_SPEED_QUARTER = 1;
inline constexpr uint32_t RAVO_PLAYBACK_SPEED_HALF = 2;
inline constexpr uint32_t RAVO_PLAYBACK_SPEED_NORMAL = 3;
inline constexpr uint32_t RAVO_PLAYBACK_SPEED_DOUBLE = 4;
inline constexpr uint32_t RAVO_PLAYBACK_SPEED_FOURFOLD = 5;

struct [[gnu::packed]] RAVO_PLAYBACK_COMMAND {
    uint8_t ucOperCode;
    uint32_t ulOperParam;
};
static_assert(sizeof(RAVO_PLAYBACK_COMMAND) == 5);

struct [[gnu::packed]] IPI_PLAYNETRECORD {
    uint32_t ulSize = sizeof(IPI_PLAYNETRECORD);
    char szCameraID[RAVO_ID_LEN];
    uint32_t lProtocolType;
    uint32_t ulPlayType;
    uint32_t lWnd;
    char pszDecoderID[RAVO_ID_LEN + 1];
    uint32_t ulChannelNo;
    char pszStartTime[RAVO_TIME_LEN + 1];
    char pszEndTime[RAVO_TIME_LEN + 1];
    uint32_t ulRecordType;
    int32_t lBusinessID;  ///< Out.
};
static_assert(sizeof(IPI_PLAYNETRECORD) == 99);

struct [[gnu::packed]] IPI_STARTRECORDDOWNLOAD {
    uint32_t ulSize = sizeof(IPI_STARTRECORDDOWNLOAD);
    char szCameraID[RAVO_ID_LEN];
    char pszStartTime[RAVO_TIME_LEN + 1];
    char pszEndTime[RAVO_TIME_LEN + 1];
    uint32_t ulRecordType;
    char szRecordFilePath[RAVO_PATH_LEN + 1];
    int32_t lBusinessID;  ///< Out.
};
static_assert(sizeof(IPI_STARTRECORDDOWNLOAD) == 318);

/// In seconds since 1970.
struct [[gnu::packed]] RECORD_TIME_SPAN {
    uint32_t ulStartTime;
    uint32_t ulEndTime;
};

inline constexpr size_t MAX_RECORD_SECTIONS = 100;

/// What a record file's header says.
struct [[gnu::packed]] RECORD_FILE_INFO {
    uint32_t ulSupportBackPlay;
    uint32_t ulEncodeType;
    uint32_t ulSectionCount;
    RECORD_TIME_SPAN stTimeSpan[MAX_RECORD_SECTIONS];
};
static_assert(sizeof(RECORD_FILE_INFO) == 812);

struct [[gnu::packed]] IPI_PREPLAYLOCALRECORD {
    uint32_t ulSize = sizeof(IPI_PREPLAYLOCALRECORD);
    char pszLocalFileName[RAVO_PATH_LEN + 1];
    uint32_t ulPlayType;
    uint32_t lWnd;
    char pszDecoderID[RAVO_ID_LEN + 1];
    uint32_t ulChannelNo;
    int32_t lBusinessID;  ///< Out, like the next three.
    uint32_t ulEncodeType;
    uint32_t ulSupportBackPlay;
    uint32_t ulSectionCount;
    RECORD_TIME_SPAN* pSectionInfoBuf;
    uint32_t ulSectionBufLen;  ///< In bytes.
};
static_assert(sizeof(IPI_PREPLAYLOCALRECORD) == 313 + sizeof(void*));

struct [[gnu::packed]] RECORD_CHANNEL_INFO {
    char szDeviceID[RAVO_ID_LEN + 1];
    char szStartTime[RAVO_TIME_LEN + 1];
    char szEndTime[RAVO_TIME_LEN + 1];
    uint32_t ulFileType;
    uint32_t ulStreamID;  ///< Out, like the rest.
    uint32_t ulServerIP;  ///< In network order, like the port.
    uint16_t usServerPort;
};
static_assert(sizeof(RECORD_CHANNEL_INFO) == 65);

/// The platform's report on how far it has sent a recording; it comes back as the answer.
struct [[gnu::packed]] MEDIA_PROGRESS_INFO {
    uint32_t StreamID;
    uint32_t SectionNo;
    uint32_t LastSequence;
    uint32_t StreamSize;
    uint32_t StartTime;
    uint32_t TransactionNo;
};
static_assert(sizeof(MEDIA_PROGRESS_INFO) == 24);

/// A playback command that has to go to the platform.
struct [[gnu::packed]] VCR_INFO {
    uint32_t lBusinessID;
    RAVO_PLAYBACK_COMMAND stCommand;
    uint8_t aucPadding[3];
};
static_assert(sizeof(VCR_INFO) == 12);

/// The position of a playback, or the size of a download, that has ended.
inline constexpr uint32_t RAVO_PROGRESS_FINISHED = 0xFFFFFFFF;

struct [[gnu::packed]] RECORD_PROGRESS_INFO {
    uint32_t lBusinessID;
    uint32_t ulRelativePos;  ///< Seconds from the start.
};

struct [[gnu::packed]] DOWNLOAD_PROGRESS_INFO {
    uint32_t lBusinessID;
    uint32_t lPercent;
    uint32_t lSize;  ///< Bytes received.
};

/// Of the two limits, the one that was not reached is 0.
struct [[gnu::packed]] LOCAL_RECORD_LIMIT_INFO {
    uint32_t lBusinessID;
    uint32_t ulLimitType;  ///< RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND or _MAX_SIZE.
    uint32_t ulMaxSecond;
    uint32_t ulMaxSize;  ///< MiB.
};

struct [[gnu::packed]] WRITE_FILE_ERROR_INFO {
    uint32_t lGressID;
    uint32_t lErrorCode;
};
