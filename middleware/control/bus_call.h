#pragma once

#include <source_location>
#include <string_view>
#include <type_traits>

#include "middleware/api/record.h"
#include "middleware/api/results.h"
#include "middleware/runtime/log.h"
#include "middleware/runtime/os.h"

// Codes that only the control bus gives.
inline constexpr uint32_t RAVO_ERROR_STREAM_NOT_FOUND = 0x20E;
inline constexpr uint32_t RAVO_ERROR_SUB_BUSINESS_TYPE = 0x2003;  ///< Only a live view carries sound, records, talks.
inline constexpr uint32_t RAVO_ERROR_MODULE_PATH = 0x2004;

/// A log text with the place of the code that gives it.
struct CLogText {
    // Implicit, so that a literal at a call site becomes a text of that place.
    CLogText(const char* text, std::source_location where = std::source_location::current())
        : format(text), place(where) {}

    const char* format;
    std::source_location place;
};

/// Writes a text at its place. The arguments are what printf takes, since the text is a format.
template <class... Arguments>
void WriteAt(int32_t level, const CLogText& text, Arguments... arguments) {
    static_assert(((std::is_arithmetic_v<Arguments> || std::is_pointer_v<Arguments>)&&...));
    if constexpr (sizeof...(arguments) == 0) {
        LOG_FROM(text.place, level, "%s", text.format);
    } else {
        LOG_FROM(text.place, level, text.format, arguments...);
    }
}

/// The frame of one request: holds the bus lock, and writes the request's first line and its last, which carries
/// the result. A request that ends with a text of its own writes that text in place of the last line.
class CBusCall {
public:
    CBusCall(ULX_MUTEX& busLock, const char* operation, std::source_location where = std::source_location::current())
        : m_lock(busLock), m_operation(operation) {
        LOG_FROM(where, LOG_LEVEL_INFO, "%s Start.", m_operation);
    }

    /// For a request whose first line shows its record, once that has been checked: the caller writes it.
    struct LateStart {};
    static constexpr LateStart LATE_START{};
    CBusCall(ULX_MUTEX& busLock, const char* operation, LateStart) : m_lock(busLock), m_operation(operation) {}

    uint32_t End(uint32_t result, std::source_location where = std::source_location::current()) const {
        LOG_FROM(where, result ? LOG_LEVEL_ERROR : LOG_LEVEL_INFO, "%s End. RetCode is 0x%04X.", m_operation, result);
        return result;
    }

    template <class... Arguments>
    uint32_t Error(uint32_t result, const CLogText& text, Arguments... arguments) const {
        WriteAt(LOG_LEVEL_ERROR, text, arguments...);
        return result;
    }

    template <class... Arguments>
    uint32_t Warning(uint32_t result, const CLogText& text, Arguments... arguments) const {
        WriteAt(LOG_LEVEL_WARNING, text, arguments...);
        return result;
    }

    template <class... Arguments>
    uint32_t Info(uint32_t result, const CLogText& text, Arguments... arguments) const {
        WriteAt(LOG_LEVEL_INFO, text, arguments...);
        return result;
    }

    /// The form that every request shares for a request record that is missing or of the wrong size.
    uint32_t BadRecord(std::source_location where = std::source_location::current()) const {
        LOG_FROM(where, LOG_LEVEL_ERROR, "The Param pParaInfo Invalidate On %s.", m_operation);
        return RAVO_ERROR_PARAM;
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

/// Copies at most srcLength bytes of src, as many as fit, and always ends dst with a zero (unless it has no room
/// at all). RAVO_ERROR_BUFFER_TOO_SMALL when src was cut.
inline uint32_t CopyString(std::span<char> dst, std::string_view src, size_t srcLength) {
    if (dst.empty()) return RAVO_ERROR_BUFFER_TOO_SMALL;
    const size_t length = std::min(srcLength, dst.size());
    const size_t copied = std::min(length, src.size());
    std::fill(std::copy_n(src.begin(), copied, dst.begin()), dst.begin() + length, '\0');
    dst[length - 1] = '\0';
    return srcLength <= dst.size() ? RAVO_OK : RAVO_ERROR_BUFFER_TOO_SMALL;
}

/// Only 0 and 1 are flags.
inline uint32_t FlagToBool(int32_t flag, bool& value) {
    if (flag != 0 && flag != 1) return RAVO_ERROR_PARAM;
    value = flag == 1;
    return RAVO_OK;
}
