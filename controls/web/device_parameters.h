#pragma once

// Where each parameter that the page can name lies in a device's record.

#include <optional>

#include "middleware/api/devices.h"

/// Nothing, or false, for a type that is no number.
std::optional<int32_t> GetNumberParameter(const DEVICE_PARAM_CONFIG& config, int32_t type);
bool SetNumberParameter(DEVICE_PARAM_CONFIG& config, int32_t type, int32_t value);

/// The field, terminator included; empty for a type that is no text.
std::span<char> TextParameter(DEVICE_PARAM_CONFIG& config, int32_t type);
