#pragma once

#include <unistd.h>

#include <cstdint>

#include "middleware/api/init_param.h"

/// What a test may shorten, lower or break. The owner of the gresses lends it with their services, and it
/// outlives them; they read it as they go, so change it only while no gress is started.
struct MEDIA_TUNING {
    uint32_t ulReceiveTimeoutMs = 15000;  ///< this much silence breaks a stream
    uint32_t ulRelayKeepAliveMs = 30000;
    uint32_t ulStatisticsPeriodMs = 2000;
    uint32_t ulMaxFileSize = 0x20000000;  ///< a recording goes on in the next file
    ssize_t (*pfnWriteFile)(int, const void*, size_t, off_t) = pwrite;
};

inline const MEDIA_TUNING& ShippedTuning() {
    static const MEDIA_TUNING s_shipped;
    return s_shipped;
}

inline const MEDIA_TUNING& TuningOf(const INIT_PARAM_INFO& param) {
    return param.pMediaTuning ? *param.pMediaTuning : ShippedTuning();
}
