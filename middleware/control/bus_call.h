#pragma once

#include <string_view>

#include "middleware/api/record.h"
#include "middleware/api/results.h"
#include "middleware/runtime/log.h"
#include "middleware/runtime/os.h"

/// The frame of one request: holds the bus lock, and writes the request's first and last log line.
/// Each of the ways to end gives the result to return.
class CBusCall {
public:
    CBusCall(ULX_MUTEX& busLock, const char* operation) : m_lock(busLock), m_operation(operation) {
        LOG_INFO("%s Start.", m_operation);
    }

    /// `failure` says what went wrong if the result is not 0.
    uint32_t End(uint32_t result, const char* failure = "Failed.") const {
        if (result == RAVO_OK) {
            LOG_INFO("%s End. RetCode is 0x%04X.", m_operation, result);
        } else {
            LOG_ERROR("%s End. %s ErrorCode is 0x%04X.", m_operation, failure, result);
        }
        return result;
    }

    /// For a request that is in order but does not fit the present state.
    uint32_t Decline(uint32_t result, const char* reason) const {
        LOG_WARNING("%s End. %s ErrorCode is 0x%04X.", m_operation, reason, result);
        return result;
    }

    uint32_t Invalid(const char* argument) const {
        LOG_ERROR("%s Invalidate On %s.", argument, m_operation);
        return RAVO_ERROR_PARAM;
    }

    uint32_t BadRecord() const { return Invalid("The Param pParaInfo"); }
    uint32_t NotInit() const { return End(RAVO_ERROR_NOT_INIT, "Has't Inited."); }
    uint32_t NotLogin(uint32_t result) const { return End(result, "Not login."); }
    uint32_t NoCamera() const { return End(RAVO_ERROR_NOT_CAMERA, "GetCamera Error."); }

    uint32_t BufferTooSmall(uint32_t length) const {
        LOG_ERROR("Buffer's Len(%u) is Too Small To Save Data On %s.", length, m_operation);
        return RAVO_ERROR_BUFFER_TOO_SMALL;
    }

private:
    const CAutoLock m_lock;
    const char* const m_operation;
};

/// Whether there is a request, and it has the size field that an empty one of its kind has.
template <class Record>
bool IsRecord(const Record* pParaInfo) {
    return pParaInfo && pParaInfo->ulSize == Record{}.ulSize;
}

/// The characters of an ID that count, from a field or from a terminated text.
inline std::string_view IDText(const char* id) {
    return {id, strnlen(id, RAVO_ID_LEN)};
}

/// A longer path is refused rather than cut, which would name another file.
inline bool FitsPathField(const char* path) {
    return strnlen(path, RAVO_PATH_LEN + 1) <= RAVO_PATH_LEN;
}

inline bool IsVolume(int32_t volume) {
    return volume >= 0 && volume <= 100;
}
