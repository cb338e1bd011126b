#pragma once

#include <cstdint>

#include "middleware/runtime/log.h"

/// Where the connection layer's lines go. Called on any thread; the text is no format.
class IConnMgrLog {
public:
    virtual ~IConnMgrLog() = default;
    virtual void writeLog(uint32_t module, int32_t level, const char* text, uint32_t length) = 0;
    /// Whether it writes lines of the level, so that the others are not even formatted.
    virtual bool isWanted(int32_t /*level*/) const { return true; }
};

/// There is one sink in the process; null removes it. It must outlive every handle and manager that logs to it.
void SetConnMgrLog(IConnMgrLog* pSink);

/// Does nothing without a sink. Leaves errno as it was.
[[gnu::format(printf, 2, 3)]] void ConnMgrLog(int32_t level, const char* format, ...);

#define CONN_LOG(level, format, ...) \
    ConnMgrLog(level, "FILE(%s)LINE(%d): " format, __FILE_NAME__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define CONN_WARNING(...) CONN_LOG(LOG_LEVEL_WARNING, __VA_ARGS__)
#define CONN_INFO(...) CONN_LOG(LOG_LEVEL_INFO, __VA_ARGS__)
/// CONN_LOG with a limiter of its own at each site, for lines that a peer can cause as often as it likes.
#define CONN_LIMITED(level, ...)                                                         \
    do {                                                                                 \
        static CLogLimiter limiter;                                                      \
        if (limiter.Admit(level, __FILE_NAME__, __LINE__)) CONN_LOG(level, __VA_ARGS__); \
    } while (false)
/// Logs a warning and is -1.
#define CONN_FAIL(...) (CONN_WARNING(__VA_ARGS__), -1)
