#pragma once

#include "middleware/runtime/log.h"

namespace fuzz {

/// Formats every line, as a verbose installation does, so that a peer's text reaches the log's formats too.
inline void LogEverything() {
    SetLogPath("/dev/null");
    StartLogModule();
    SetLogLevel(LOG_LEVEL_DEBUG);
}

}  // namespace fuzz
