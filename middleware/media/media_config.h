#pragma once

// What the media layer reads from RAVO.ini. Without a reader, every entry is missing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class CINIConfig;

/// The entry that names the encoder type sending frames of a video format; the callers log its steps.
struct ENCODER_TYPE_ENTRY {
    std::string key;
    std::string value;
    int32_t lReadRet = 0;  ///< the reader's result
    std::optional<uint32_t> ulEncoderType;
};
ENCODER_TYPE_ENTRY ReadEncoderType(const CINIConfig& config, uint32_t ulVideoEncodeFormat);

/// The plug-in for an encoder type; a relative name means the middleware's own folder.
/// Nothing if there is no entry, or if the path is too long.
std::optional<std::filesystem::path> GetDecoderPath(const CINIConfig* pConfig, uint32_t ulEncoderType);

struct RECORD_LIMIT {
    uint32_t ulType = 0;  ///< RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND or _MAX_SIZE; any other means no limit
    uint32_t ulMaxSecond = 0;
    uint32_t ulMaxSize = 0;  ///< MiB
};

/// The limit of local recordings, of which only the chosen value is set. Nothing if that value is missing or too high.
std::optional<RECORD_LIMIT> GetRecordLimit(const CINIConfig& config);
