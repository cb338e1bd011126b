#pragma once

// The one way up: every layer reports to the one above through a callback of this shape.

#include <mutex>
#include <span>
#include <type_traits>

#include "middleware/api/record.h"
#include "middleware/api/results.h"

// Notifications that reach the page, each with its body.
inline constexpr uint32_t NOTIFY_TYPE_ERROR = 0;                  ///< ERROR_INFO
inline constexpr uint32_t NOTIFY_TYPE_LOCAL_RECORD_LIMIT = 1;     ///< LOCAL_RECORD_LIMIT_INFO
inline constexpr uint32_t NOTIFY_TYPE_DEVICE_STATUS = 2;          ///< DEVICE_STATUS_INFO
inline constexpr uint32_t NOTIFY_TYPE_STREAM_STATUS = 3;          ///< STREAM_STATUS_INFO
inline constexpr uint32_t NOTIFY_TYPE_DEVICE_LIST = 4;            ///< ASYNC_DEVLIST_INFO
inline constexpr uint32_t NOTIFY_TYPE_ALARM_ACTION = 5;           ///< ALARM_ACTION_MSG
inline constexpr uint32_t NOTIFY_TYPE_ASYNC_RECORD = 6;           ///< ASYNC_RECORD_LIST_INFO
inline constexpr uint32_t NOTIFY_TYPE_ASYNC_EVENT_RECORD = 7;     ///< ASYNC_RECORD_LIST_INFO
inline constexpr uint32_t NOTIFY_TYPE_PTZ_LOCK_STATUS = 8;        ///< PTZ_STATUS_INFO
inline constexpr uint32_t NOTIFY_TYPE_MANUAL_RECORD_STATUS = 9;   ///< RAVO_RECORD_STATUS_LIST
inline constexpr uint32_t NOTIFY_TYPE_RECORD_PROGRESS = 10;       ///< RECORD_PROGRESS_INFO
inline constexpr uint32_t NOTIFY_TYPE_DOWNLOAD_PROGRESS = 11;     ///< DOWNLOAD_PROGRESS_INFO
inline constexpr uint32_t NOTIFY_TYPE_DECODER_STATUS = 12;        ///< HARD_DECODE_INFO
inline constexpr uint32_t NOTIFY_TYPE_STREAM_CALLBACK = 13;       ///< STREAM_CALLBACK_INFO
inline constexpr uint32_t NOTIFY_TYPE_ASYNC_RESP = 14;            ///< ASYNC_RESP_INFO
inline constexpr uint32_t NOTIFY_TYPE_DEVICE_RIGHT = 15;          ///< DEVICE_RIGHT_INFO
inline constexpr uint32_t NOTIFY_TYPE_ACD_SWITCH_VIDEO_REQ = 16;  ///< ACD_SWITCH_VIDEO_REQ
inline constexpr uint32_t NOTIFY_TYPE_ACD_PTZ_CONTROL_REQ = 17;   ///< ACD_PTZ_CONTROL_REQ
inline constexpr uint32_t NOTIFY_TYPE_BASIC_MEDIA_INFO = 18;      ///< MEDIA_BASIC_INFO

// Those that end in the control bus.
inline constexpr uint32_t NOTIFY_TYPE_SERVER_TIME = 0x8001;         ///< SERVER_TIME_INFO
inline constexpr uint32_t NOTIFY_TYPE_MEDIA_PROGRESS = 0x8002;      ///< MEDIA_PROGRESS_INFO
inline constexpr uint32_t NOTIFY_TYPE_MEDIA_PROGRESS_RSP = 0x8003;  ///< MEDIA_PROGRESS_INFO
inline constexpr uint32_t NOTIFY_TYPE_VCR = 0x8004;                 ///< VCR_INFO
inline constexpr uint32_t NOTIFY_TYPE_SHUTDOWN_STREAMS = 0x8005;    ///< STREAM_ID_LIST
inline constexpr uint32_t NOTIFY_TYPE_STREAM_REQUEST = 0x8006;      ///< STREAM_REQUEST

// Those that end in the routing hub.
inline constexpr uint32_t NOTIFY_TYPE_WRITE_FILE_ERROR = 0xE001;  ///< WRITE_FILE_ERROR_INFO
inline constexpr uint32_t NOTIFY_TYPE_MEDIA_DATA = 0xE002;        ///< NOTIFY_MEDIA_DATA

/// The record and its body are the notifier's and last only for the call: a receiver copies what it keeps.
struct UNIFY_CALLBACK_PARAM {
    uint32_t ulNotifyType;
    void* pNotifyInfo;
    uint32_t ulNotifyInfoLen;
};

/// Runs on the notifier's thread; several may run at once.
using PCALLBACK_UNIFY = uint32_t (*)(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);

inline constexpr uint32_t CALLBACK_TYPE_UNIFY = 30;

struct CALLBACK_FUN_INFO {
    uint32_t ulCallbackType;
    PCALLBACK_UNIFY pCallBackFun;
    void* pUserData;
};

/// The body of a notification, or null unless all of it is there, the entries of a list included.
template <class Body>
Body* NotifyBody(const UNIFY_CALLBACK_PARAM& param) {
    static_assert(alignof(Body) == 1, "a body may lie anywhere in a byte buffer");
    auto* body = static_cast<Body*>(param.pNotifyInfo);
    if (!body || param.ulNotifyInfoLen < sizeof(Body)) return nullptr;
    if constexpr (ListHead<Body>) {
        if (body->Count() > (param.ulNotifyInfoLen - sizeof(Body)) / sizeof(typename Body::Entry)) return nullptr;
    }
    return body;
}

/// Holds a layer's registration and raises its notifications. Any thread may do either; no lock is
/// held during the callback, so a call may still reach a registration that has just been replaced.
class CUnifyCallback {
public:
    /// Replaces the registration. Another type than CALLBACK_TYPE_UNIFY gives RAVO_ERROR_PARAM and changes nothing.
    uint32_t Register(const CALLBACK_FUN_INFO& info) {
        if (info.ulCallbackType != CALLBACK_TYPE_UNIFY) return RAVO_ERROR_PARAM;
        const std::scoped_lock lock(m_mutex);
        m_info = info;
        return RAVO_OK;
    }

    /// For handing on to an inner object.
    CALLBACK_FUN_INFO Registration() const {
        const std::scoped_lock lock(m_mutex);
        return m_info;
    }

    bool IsRegistered() const { return Registration().pCallBackFun != nullptr; }

    /// Passes a notification on as it is. Gives the receiver's result, or RAVO_ERROR_NULL_POINTER without one.
    uint32_t Forward(UNIFY_CALLBACK_PARAM& param) const {
        const CALLBACK_FUN_INFO info = Registration();
        return info.pCallBackFun ? info.pCallBackFun(&param, info.pUserData) : RAVO_ERROR_NULL_POINTER;
    }

    /// Raises a body of variable length, such as one from MakeList. The receiver may rewrite it.
    uint32_t RaiseBytes(uint32_t notifyType, std::span<uint8_t> body) const {
        UNIFY_CALLBACK_PARAM param{notifyType, body.data(), static_cast<uint32_t>(body.size())};
        return Forward(param);
    }

    template <class Body>
    uint32_t Raise(uint32_t notifyType, Body body) const {
        static_assert(std::is_trivially_copyable_v<Body>);
        UNIFY_CALLBACK_PARAM param{notifyType, &body, sizeof body};
        return Forward(param);
    }

private:
    mutable std::mutex m_mutex;
    CALLBACK_FUN_INFO m_info{};
};

struct [[gnu::packed]] ERROR_INFO {
    uint32_t lErrorCode;
    uint32_t lBusinessID;  ///< 0 unless the error is one business's, as a full disk is.
};
