#include "controls/web/device_parameters.h"

namespace {

using Config = DEVICE_PARAM_CONFIG;

/// Numbers with consecutive types, which lie side by side.
struct NUMBER_GROUP {
    int32_t firstType;
    size_t offset, size;
};

constexpr NUMBER_GROUP NUMBER_GROUPS[] = {
    {DEVICE_PARAM_FIRST_VIDEO, offsetof(Config, aulVideo), sizeof(Config::aulVideo)},
    {DEVICE_PARAM_FIRST_AUDIO, offsetof(Config, aulAudio), sizeof(Config::aulAudio)},
    {DEVICE_PARAM_FIRST_SERIAL_PORT, offsetof(Config, aulSerialPort), sizeof(Config::aulSerialPort)},
    {DEVICE_PARAM_ENCODER, offsetof(Config, ulEncoder), sizeof(Config::ulEncoder)},
    {DEVICE_PARAM_FIRST_ALARM, offsetof(Config, aulAlarm), sizeof(Config::aulAlarm)},
    {DEVICE_PARAM_PTZ, offsetof(Config, ulPTZ), sizeof(Config::ulPTZ)},
};

std::optional<size_t> NumberOffset(int32_t type) {
    for (const NUMBER_GROUP& group : NUMBER_GROUPS) {
        if (type < group.firstType) continue;
        const size_t distance = (type - group.firstType) * sizeof(int32_t);
        if (distance < group.size) return group.offset + distance;
    }
    return {};
}

}  // namespace

std::optional<int32_t> GetNumberParameter(const Config& config, int32_t type) {
    const auto offset = NumberOffset(type);
    if (!offset) return {};
    int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&config) + *offset, sizeof value);
    return value;
}

bool SetNumberParameter(Config& config, int32_t type, int32_t value) {
    const auto offset = NumberOffset(type);
    if (offset) std::memcpy(reinterpret_cast<char*>(&config) + *offset, &value, sizeof value);
    return offset.has_value();
}

std::span<char> TextParameter(Config& config, int32_t type) {
    switch (type) {
    case DEVICE_PARAM_IP: return config.szIP;
    case DEVICE_PARAM_NAME: return config.szDeviceName;
    case DEVICE_PARAM_DESCRIPTION: return config.szDeviceDescription;
    default: return {};
    }
}
