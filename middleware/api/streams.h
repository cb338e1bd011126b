#pragma once

// Businesses (one media task each), live video, and what a running stream reports. Between a gress and
// the routing hub, the `lBusinessID` of a status, progress or VCR body holds the gress's port instead.

#include "middleware/api/record.h"

inline constexpr uint32_t BUSINESS_TYPE_REAL_VIDEO = 0x01;
inline constexpr uint32_t BUSINESS_TYPE_PLAY_LOCAL_RECORD = 0x02;
inline constexpr uint32_t BUSINESS_TYPE_PLAY_NET_RECORD = 0x03;
inline constexpr uint32_t BUSINESS_TYPE_DOWNLOAD_RECORD = 0x04;
inline constexpr uint32_t BUSINESS_TYPE_STREAM_CALLBACK = 0x05;
inline constexpr uint32_t BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO = 0x71;
inline constexpr uint32_t BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD = 0x72;
inline constexpr uint32_t BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD = 0x73;
inline constexpr uint32_t BUSINESS_TYPE_RD_REAL_VIDEO = 0x81;
inline constexpr uint32_t BUSINESS_TYPE_RD_PLAY_NET_RECORD = 0x82;
inline constexpr uint32_t BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD = 0x83;
inline constexpr uint32_t BUSINESS_TYPE_LOCAL_RECORD = 0x91;
inline constexpr uint32_t BUSINESS_TYPE_REVERSE_AUDIO_CALL = 0x92;

inline constexpr uint32_t PROTOCOL_TYPE_UDP = 0;
inline constexpr uint32_t PROTOCOL_TYPE_TCP = 1;

inline constexpr uint32_t PLAY_TYPE_REMOTE_DECODER = 0;
inline constexpr uint32_t PLAY_TYPE_WINDOW = 1;
inline constexpr uint32_t PLAY_TYPE_PREVIEW = 2;  ///< A pane shows what a decoder's channel plays.
// Live video only: the decoded frames arrive as NOTIFY_TYPE_STREAM_CALLBACK.
inline constexpr uint32_t PLAY_TYPE_CALLBACK_VIDEO = 0x1000;
inline constexpr uint32_t PLAY_TYPE_CALLBACK_AUDIO = 0x1001;
inline constexpr uint32_t PLAY_TYPE_CALLBACK_BOTH = 0x1002;

struct [[gnu::packed]] IPI_STARTREALVIDEO {
    uint32_t ulSize = sizeof(IPI_STARTREALVIDEO);
    char szCameraID[RAVO_ID_LEN];
    uint32_t lProtocolType;
    uint32_t ulPlayType;
    uint32_t lWnd;
    char pszDecoderID[RAVO_ID_LEN + 1];
    uint32_t ulChannelNo;
    int32_t lBusinessID;  ///< Out.
};
static_assert(sizeof(IPI_STARTREALVIDEO) == 65);

/// Fields that a kind of business lacks are left as they were.
struct [[gnu::packed]] BUSINESS_INFO {
    char szCameraID[RAVO_ID_LEN + 1];
    uint32_t lWnd;
    int32_t lBusinessID;
    uint32_t lBusinessType;
    char szBeginTime[16];
    char szEndTime[16];
    char szRecordFileName[257];
};
static_assert(sizeof(BUSINESS_INFO) == 322);

struct [[gnu::packed]] REAL_VIDEO_CHANNEL_INFO {
    char szCameraID[RAVO_ID_LEN + 1];
    uint32_t ulStreamID;  ///< Out, like the rest.
    uint8_t bIsUseVTDU;   ///< 1 through the media relay, 0 straight from the media server.
    uint32_t ulServerIP;  ///< In network order, like the port.
    uint16_t usServerPort;
};
static_assert(sizeof(REAL_VIDEO_CHANNEL_INFO) == 32);

inline constexpr uint32_t STREAM_REQUEST_NEW = 0;
inline constexpr uint32_t STREAM_REQUEST_STOP = 1;
inline constexpr uint32_t STREAM_REQUEST_SHARE = 2;

/// Raised on the thread of the request, which holds the bus lock. On success the business has its channel.
struct [[gnu::packed]] STREAM_REQUEST {
    uint32_t lBusinessID;
    uint32_t lCommand;
    uint32_t lShareStreamBusinessID;
};

inline constexpr uint32_t STREAM_STATE_STARTED = 1;
inline constexpr uint32_t STREAM_STATE_BROKEN = 2;

struct [[gnu::packed]] STREAM_STATUS_INFO {
    uint32_t lBusinessID;
    uint32_t lState;
};

struct [[gnu::packed]] STREAM_ID {
    uint32_t ulStreamID;
};

struct [[gnu::packed]] STREAM_ID_LIST {
    uint32_t ulStreamIDCount;

    using Entry = STREAM_ID;
    size_t Count() const { return ulStreamIDCount; }
};

/// One frame: its 24-byte header, the video, the audio.
struct [[gnu::packed]] NOTIFY_MEDIA_DATA {
    uint32_t lGressID;
    const uint8_t* pBuf;
    uint32_t ulBufLen;
};

struct [[gnu::packed]] MEDIA_BASIC_INFO {
    uint32_t BusinessID;
    uint32_t ProtocolType;
    uint32_t TotalFrame;
    uint32_t RecvFrame;
    uint32_t TotalPacket;
    uint32_t RecvPacket;
    float RecvTotalData;  ///< Kilobits.
    float BitperSecond;   ///< Kilobits.
};
static_assert(sizeof(MEDIA_BASIC_INFO) == 32);

inline constexpr uint32_t STREAM_CALLBACK_FRAME_VIDEO = 1;
inline constexpr uint32_t STREAM_CALLBACK_FRAME_AUDIO = 2;

/// One decoded picture or block of sound.
struct [[gnu::packed]] STREAM_CALLBACK_INFO {
    uint32_t BusinessID;
    uint32_t EncodeType;
    const uint8_t* DataBufAddr;
    uint32_t DataBufLen;
    uint32_t Width;
    uint32_t Height;
    uint32_t Stamp;
    uint32_t Type;
    uint32_t FrameRate;
    uint32_t FrameNum;
};
static_assert(sizeof(STREAM_CALLBACK_INFO) == 36 + sizeof(void*));

/// The form of the microphone's sound.
struct [[gnu::packed]] AUDIO_DATA_FORMAT {
    uint8_t ucFormat;
    uint32_t ulSampleRate;
    uint8_t ucBitsPerSample;
    uint8_t ucChannel;
};
static_assert(sizeof(AUDIO_DATA_FORMAT) == 7);

struct [[gnu::packed]] DECODER_CHANNEL_INFO {
    int32_t lChannelID;
    char pszChannelName[33];
};

inline constexpr uint32_t DECODER_STATUS_DISCONNECTED = 0;
inline constexpr uint32_t DECODER_STATUS_REGISTERED = 1;

/// A remote decoder of the video wall.
struct [[gnu::packed]] HARD_DECODE_INFO {
    char pszDecoderID[RAVO_ID_LEN + 1];
    uint32_t ulDecoderType;  ///< The encoder type that it decodes.
    char pszDecoderIP[16];
    uint32_t ulDecoderStatus;
    char pszDecoderName[33];
    uint32_t ulChannelNum;
    DECODER_CHANNEL_INFO stChannelInfo[32];
};
static_assert(sizeof(HARD_DECODE_INFO) == 1266);
