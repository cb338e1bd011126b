// Must not build: the first call is sound, the other two are not. Compiled by the test Log.AWrongFormatDoesNotBuild.

#include "middleware/runtime/log.h"

void Log(const char* peerText) {
    LOG_INFO("%s", peerText);
    LOG_INFO("%d", peerText);
    LOG_INFO(peerText);
}
