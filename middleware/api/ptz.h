#pragma once

// Steering cameras, and the console of an analog video matrix.

#include "middleware/api/record.h"

struct [[gnu::packed]] IPI_UNIFYPTZCONTROL {
    uint32_t ulSize = sizeof(IPI_UNIFYPTZCONTROL);
    char pszCameraID[RAVO_ID_LEN + 1];
    uint32_t ulCommand;
    uint32_t ulValue;
};
static_assert(sizeof(IPI_UNIFYPTZCONTROL) == 33);

struct [[gnu::packed]] IPI_UNIFYLOCKPTZ {
    uint32_t ulSize = sizeof(IPI_UNIFYLOCKPTZ);
    char pszCameraID[RAVO_ID_LEN + 1];
    int32_t lLockFlag;  ///< 0 unlocks.
    uint32_t ulLockTime;
};
static_assert(sizeof(IPI_UNIFYLOCKPTZ) == 33);

struct [[gnu::packed]] DEVICE_CONTROL_INFO {
    char szDeviceID[RAVO_ID_LEN + 1];
    uint8_t ucPtzAuth;
    uint32_t ulDevControlCode;
    uint32_t ulParam;
};
static_assert(sizeof(DEVICE_CONTROL_INFO) == 30);

struct [[gnu::packed]] PTZ_DEVICE_LOCK_INFO {
    char szDeviceID[RAVO_ID_LEN + 1];
    uint8_t ucPtzAuth;   ///< In the user's level; out the holder's.
    uint32_t ulParam;    ///< The lock time.
    uint32_t ulRetCode;  ///< Out: 0 if granted.
    uint32_t ulStatus;   ///< Out.
};
static_assert(sizeof(PTZ_DEVICE_LOCK_INFO) == 34);

/// On its way to the page the ID becomes the camera's, and the level 2, 1 or 0 for a holder
/// above, equal to or below the user.
struct [[gnu::packed]] PTZ_STATUS_INFO {
    char szPTZID[RAVO_ID_LEN + 1];
    uint8_t aucPadding1[3];
    uint32_t ulStatus;
    uint8_t ucLockPtzAuth;
    uint8_t aucPadding2[3];
    uint32_t ulLockTime;
};
static_assert(sizeof(PTZ_STATUS_INFO) == 36);

inline constexpr uint32_t CONSOLE_FLAG_REGISTER = 1;
inline constexpr uint32_t CONSOLE_FLAG_WITHDRAW = 2;

struct [[gnu::packed]] IPI_CONSOLEREGISTER {
    uint32_t ulSize = sizeof(IPI_CONSOLEREGISTER);
    uint32_t ulConsoleID;
    uint32_t ulFlag;
};

struct [[gnu::packed]] IPI_SWITCHVIDEO {
    uint32_t ulSize = sizeof(IPI_SWITCHVIDEO);
    uint32_t ulMUID;
    uint32_t ulAnalogCameraID;
    uint32_t ulTrunkID;
};

struct [[gnu::packed]] IPI_DCAPTZControl {
    uint32_t ulSize = sizeof(IPI_DCAPTZControl);
    uint32_t ulMUID;
    uint32_t ulAnalogCameraID;
    int32_t lControlCode;
    int32_t lParam;
};

/// Answers one of the two requests below.
struct [[gnu::packed]] IPI_ASYNCRESP {
    uint32_t ulSize = sizeof(IPI_ASYNCRESP);
    uint32_t ReqNo;
    uint32_t ReqType;
    uint32_t RespCode;
};

struct [[gnu::packed]] ACD_SWITCH_VIDEO_REQ {
    uint32_t ulReqNo;
    uint32_t ulReqType;
    char szDeviceID[RAVO_ID_LEN + 1];
    char szDecodeID[RAVO_ID_LEN + 1];
    uint8_t aucPadding[2];
    uint32_t ulChannelID;
};
static_assert(sizeof(ACD_SWITCH_VIDEO_REQ) == 56);

struct [[gnu::packed]] ACD_PTZ_CONTROL_REQ {
    uint32_t ulReqNo;
    uint32_t ulReqType;
    char szDeviceID[RAVO_ID_LEN + 1];
    uint8_t aucPadding[3];
    uint32_t ulControlCode;
    int32_t lParam;
};
static_assert(sizeof(ACD_PTZ_CONTROL_REQ) == 40);
