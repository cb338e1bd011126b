#pragma once

#include "middleware/media/media_results.h"
#include "middleware/runtime/log.h"

/// Logs an error and gives `code`: `return MEDIA_FAIL(RAVO_ERROR_PARAM, "...")`.
#define MEDIA_FAIL(code, ...) (LOG_ERROR(__VA_ARGS__), code)
