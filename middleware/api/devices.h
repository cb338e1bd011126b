#pragma once

// The platform's devices: their tree, their settings, and what the platform reports about them.

#include <string_view>

#include "middleware/api/record.h"

/// The parent of the nodes at the top; it has no node of its own.
inline constexpr std::string_view ROOT_GROUP_ID = "00000000000000000000";

inline constexpr uint32_t NODE_TYPE_CAMERA = 8;

inline constexpr uint32_t DEVICE_TYPE_CAMERA = 1;
inline constexpr uint32_t DEVICE_TYPE_PTZ = 5;
inline constexpr uint32_t DEVICE_TYPE_AUDIO_IN = 9;
inline constexpr uint32_t DEVICE_TYPE_AUDIO_OUT = 10;

// Query types run from 1 to 8 and are the platform's; the client knows these.
inline constexpr int32_t QUERY_TYPE_WHOLE_TREE = 3;
inline constexpr int32_t QUERY_TYPE_SUB_DEVICES = 5;
inline constexpr int32_t QUERY_TYPE_ANY_GROUP = 6;  ///< The group need not have been listed before.

struct [[gnu::packed]] DEVICE_NODE_INFO {
    uint32_t ulNodeType;
    uint32_t ulDeviceType;
    char szDeviceID[RAVO_ID_LEN + 1];
    char szParentID[RAVO_ID_LEN + 1];
    char szName[RAVO_NAME_LEN + 1];
    uint8_t ucStatus;
};
static_assert(sizeof(DEVICE_NODE_INFO) == 82);

/// No answer holds more.
inline constexpr size_t MAX_DEVICE_NODES = 1214;

struct [[gnu::packed]] IPI_GETDEVICELIST {
    uint32_t ulSize = sizeof(IPI_GETDEVICELIST);
    int32_t lQueryType;
    char szGroupID[RAVO_ID_LEN];
    int32_t lSync;                      ///< 1 waits for the answer; with 0 it comes as NOTIFY_TYPE_DEVICE_LIST.
    uint32_t ulDeviceCount;             ///< Out.
    DEVICE_NODE_INFO* pDevListInfoBuf;  ///< Needed only when waiting.
    uint32_t ulDevListInfoBufLen;       ///< In bytes.
};
static_assert(sizeof(IPI_GETDEVICELIST) == 40 + sizeof(void*));

/// A list request as the signalling stack takes it. Too large for a stack.
struct [[gnu::packed]] DEVICE_REQ_INFO {
    char szGroupID[RAVO_ID_LEN + 1];
    int32_t lQueryType;
    uint8_t bSync;
    uint32_t ulDevCount;    ///< Out when waiting, like the rest.
    uint32_t ulDevInfoLen;  ///< In bytes.
    DEVICE_NODE_INFO DevInfo[MAX_DEVICE_NODES];
};
static_assert(sizeof(DEVICE_REQ_INFO) == 99582);

/// Two zero bytes follow the entries.
struct [[gnu::packed]] ASYNC_DEVLIST_INFO {
    uint32_t ulResult;
    uint32_t ulDevCount;

    using Entry = DEVICE_NODE_INFO;
    size_t Count() const { return ulDevCount; }
};

struct DEVICE_STATUS_INFO {
    char pszCameraID[RAVO_ID_LEN + 1];
    uint8_t ucDeviceStatus;
};
static_assert(sizeof(DEVICE_STATUS_INFO) == 22);

struct [[gnu::packed]] DEVICE_RIGHT_INFO {
    uint32_t ulDeviceRight;
    uint32_t ulFlag;
    char szDeviceID[24];
};
static_assert(sizeof(DEVICE_RIGHT_INFO) == 32);

/// The entries are the devices that the alarm is to act on.
struct [[gnu::packed]] ALARM_ACTION_MSG {
    uint32_t ulAlarmCode;
    char pszAlarmDevID[RAVO_ID_LEN + 1];
    char pszParam[129];
    uint8_t aucPadding[2];
    uint32_t ulControlCode;
    uint32_t ulCtrlDevCount;

    using Entry = RAVO_ID;
    size_t Count() const { return ulCtrlDevCount; }
};
static_assert(sizeof(ALARM_ACTION_MSG) == 164);

inline constexpr uint32_t ASYNC_REQ_TYPE_CONSOLE_REGISTER = 1;
inline constexpr uint32_t ASYNC_REQ_TYPE_DEVICE_CONTROL = 2;
inline constexpr uint32_t ASYNC_REQ_TYPE_RESTART_DEVICE = 3;

/// The platform's answer to a request that nobody waited for.
struct [[gnu::packed]] ASYNC_RESP_INFO {
    uint32_t ulReqType;
    uint32_t ulRespCode;
};

inline constexpr uint16_t DEVICE_PARAM_FIRST_VIDEO = 0x1001;
inline constexpr uint16_t DEVICE_PARAM_VIDEO_FORMAT = 0x1005;
inline constexpr uint16_t DEVICE_PARAM_FIRST_AUDIO = 0x2001;
inline constexpr uint16_t DEVICE_PARAM_FIRST_SERIAL_PORT = 0x3001;
inline constexpr uint16_t DEVICE_PARAM_ENCODER = 0x4001;
inline constexpr uint16_t DEVICE_PARAM_FIRST_ALARM = 0x5001;
inline constexpr uint16_t DEVICE_PARAM_PTZ = 0x6001;
inline constexpr uint16_t DEVICE_PARAM_IP = 0x7001;
inline constexpr uint16_t DEVICE_PARAM_NAME = 0x9001;
inline constexpr uint16_t DEVICE_PARAM_DESCRIPTION = 0x9002;

/// A device's parameters, each group in the order of its codes.
struct [[gnu::packed]] DEVICE_PARAM_CONFIG {
    uint32_t aulVideo[11];
    uint32_t aulAudio[8];
    uint32_t aulSerialPort[5];
    uint32_t ulEncoder;
    uint32_t aulAlarm[2];
    uint32_t ulPTZ;
    char szIP[16];
    char szDeviceName[RAVO_NAME_LEN + 1];
    char szDeviceDescription[256];
};

/// The size field counts only the first entry of the list.
inline constexpr uint32_t IPI_DEVICEPARAMETERS_SIZE = 443;

struct [[gnu::packed]] IPI_DEVICEPARAMETERS {
    uint32_t ulSize = IPI_DEVICEPARAMETERS_SIZE;
    char szDeviceID[RAVO_ID_LEN + 1];
    DEVICE_PARAM_CONFIG stConfig;
    uint8_t ucParamCount;
    uint16_t usParamType[256];  ///< The codes to set; a get fetches all.
};
static_assert(offsetof(IPI_DEVICEPARAMETERS, usParamType) + sizeof(uint16_t) == IPI_DEVICEPARAMETERS_SIZE);

inline constexpr uint8_t MOTION_DETECT_BY_AREA = 2;
inline constexpr size_t MOTION_DETECT_CELLS = 44 * 36;

struct [[gnu::packed]] IPI_CAMERAMOTIONDETECT {
    uint32_t ulSize = sizeof(IPI_CAMERAMOTIONDETECT);
    char szCameraID[RAVO_ID_LEN + 1];
    uint8_t detectType;
    uint16_t alarmStartBlocks;
    uint16_t alarmStopBlocks;
    uint8_t motionDetectMatrix[MOTION_DETECT_CELLS];  ///< 0 or 1, in rows of 44.
};
static_assert(sizeof(IPI_CAMERAMOTIONDETECT) == 1614);
