#pragma once

// The signalling stack's own result codes. They pass upward unchanged.

#include "middleware/api/results.h"

inline constexpr uint32_t KRO_ERROR_FAILED = 0x6001;  ///< Also "not logged in", for some operations.
inline constexpr uint32_t KRO_ERROR_INIT = 0x6002;
inline constexpr uint32_t KRO_ERROR_SEND = 0x6003;
inline constexpr uint32_t KRO_ERROR_TIMEOUT = 0x6005;
inline constexpr uint32_t KRO_ERROR_NOT_CONNECTED = 0x6006;
inline constexpr uint32_t KRO_ERROR_NOT_LOGIN = 0x6007;
inline constexpr uint32_t KRO_ERROR_CONNECT = 0x600D;
inline constexpr uint32_t KRO_ERROR_LINK_LOST = 0x600E;  ///< Only ever reported, never returned.
/// How the link tells of a receive that failed; reported upward as KRO_ERROR_LINK_LOST.
inline constexpr uint32_t KRO_ERROR_RECV_FAILED = static_cast<uint32_t>(-5);
inline constexpr uint32_t KRO_ERROR_MALFORMED = 0x600F;
inline constexpr uint32_t KRO_ERROR_ALREADY_LOGIN = 0x1205;
inline constexpr uint32_t KRO_ERROR_PROGRESS_RSP = 0xFFFFFFFF;

// A request was refused, or its answer made no sense.
inline constexpr uint32_t KRO_ERROR_REAL_VIDEO = 0x120;
inline constexpr uint32_t KRO_ERROR_DEVICE_LIST = 0x121;
inline constexpr uint32_t KRO_ERROR_GET_PARAMETER = 0x122;
inline constexpr uint32_t KRO_ERROR_CHECK_VERSION = 0x123;
inline constexpr uint32_t KRO_ERROR_QUERY_RECORD = 0x124;
inline constexpr uint32_t KRO_ERROR_QUERY_EVENT = 0x125;
inline constexpr uint32_t KRO_ERROR_QUERY_MANUAL_RECORD = 0x126;
inline constexpr uint32_t KRO_ERROR_START_MANUAL_RECORD = 0x127;
inline constexpr uint32_t KRO_ERROR_STOP_MANUAL_RECORD = 0x128;
inline constexpr uint32_t KRO_ERROR_QUERY_PTZ_AUTH = 0x12A;
inline constexpr uint32_t KRO_ERROR_LOCK_PTZ = 0x12C;
inline constexpr uint32_t KRO_ERROR_UNLOCK_PTZ = 0x12D;
inline constexpr uint32_t KRO_ERROR_RECORD_CHANNEL = 0x12E;
inline constexpr uint32_t KRO_ERROR_ASYNC_QUERY_RECORD = 0x133;
inline constexpr uint32_t KRO_ERROR_ASYNC_QUERY_EVENT = 0x134;
inline constexpr uint32_t KRO_ERROR_ALARM_REPORT = 0x135;
inline constexpr uint32_t KRO_ERROR_CHANGE_PASSWORD = 0x137;
inline constexpr uint32_t KRO_ERROR_SET_PARAMETER = 0x139;
inline constexpr uint32_t KRO_ERROR_GET_MOTION_DETECT = 0x13A;
inline constexpr uint32_t KRO_ERROR_SMS_INFO = 0x13B;
inline constexpr uint32_t KRO_ERROR_SET_MOTION_DETECT = 0x13C;
inline constexpr uint32_t KRO_ERROR_DEVICE_CONTROL = 0x13F;
inline constexpr uint32_t KRO_ERROR_RESTART_DEVICE = 0x140;
inline constexpr uint32_t KRO_ERROR_CONSOLE_REGISTER = 0x142;
inline constexpr uint32_t KRO_ERROR_SWITCH_VIDEO = 0x143;
inline constexpr uint32_t KRO_ERROR_DCA_PTZ_CONTROL = 0x144;

/// Reported when the logged-in user has been deleted. The session goes on.
inline constexpr uint32_t KRO_ERROR_USER_DELETED = 0x138;
