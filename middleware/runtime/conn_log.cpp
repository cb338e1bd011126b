/*
 * Formats log lines for one process-wide sink. ConnMgrLog loads the atomic pointer once, so its
 * null check and its calls use the same sink even if SetConnMgrLog swaps it meanwhile.
 */
#include "middleware/runtime/conn_log.h"

#include "middleware/runtime/os.h"
#include "platform/text/text.h"

namespace {

constexpr uint32_t CONN_MGR_MODULE = 17;
constexpr size_t MAX_TEXT = 512;

std::atomic<IConnMgrLog*> g_pSink;

}  // namespace

void SetConnMgrLog(IConnMgrLog* pSink) {
    g_pSink = pSink;
}

void ConnMgrLog(int32_t level, const char* format, ...) {
    IConnMgrLog* const pSink = g_pSink;
    if (!pSink || !pSink->isWanted(level)) return;
    // Taken before formatting, which may change errno.
    const int error = errno;
    va_list arguments;
    va_start(arguments, format);
    std::string text = Format("errno:%d.thread(%u):", error, ULX_GetCurrentThread()) + FormatV(format, arguments);
    va_end(arguments);
    // The limit covers prefix and message together.
    text.resize(std::min(text.size(), MAX_TEXT));
    pSink->writeLog(CONN_MGR_MODULE, level, text.c_str(), text.size());
    errno = error;
}
