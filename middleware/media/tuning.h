#pragma once

#include <unistd.h>

#include <cstdint>

/// What a test may shorten, lower or break. Change it only while no gress exists.
struct MEDIA_TUNING {
    uint32_t ulReceiveTimeoutMs = 15000;  ///< this much silence breaks a stream
    uint32_t ulRelayKeepAliveMs = 30000;
    uint32_t ulStatisticsPeriodMs = 2000;
    uint32_t ulMaxFileSize = 0x20000000;  ///< a recording goes on in the next file
    ssize_t (*pfnWriteFile)(int, const void*, size_t, off_t) = pwrite;
};

inline MEDIA_TUNING g_mediaTuning;
