/*
 * Turns the text entries of the configuration into typed values: the encoder type of a video
 * format, the path of a decoder plug-in and the limit of a local recording. Nothing is kept
 * between calls, so each call reads the entries anew. A missing entry is treated differently by
 * each reader: the encoder type stays empty, the decoder path is a failure, and a missing limit
 * type brings in the default limit, while a missing value for a known type is a failure.
 */
#include "middleware/media/media_config.h"

#include "middleware/api/session.h"
#include "middleware/media/fail.h"
#include "middleware/runtime/ini_config.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

// Counted in bytes of the finished UTF-8 path, folder included.
constexpr size_t MAX_DECODER_PATH = 259;
constexpr char SECTION_RECORD_LIMIT[] = "Local_Record_Limit";
// The highest value still accepted, for seconds and for sizes alike.
constexpr uint32_t MAX_RECORD_LIMIT = 99999;
constexpr uint32_t DEFAULT_LIMIT_VALUE = 1024;
constexpr RECORD_LIMIT DEFAULT_RECORD_LIMIT{.ulType = RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE,
                                            .ulMaxSize = DEFAULT_LIMIT_VALUE};

// Empty only without a reader or when the read fails. Text that does not start with a number gives
// 0, like a real zero. Values beyond 32 bits are held at UINT32_MAX instead of wrapping, so
// 4294967296 does not turn into 0 and still fails a check against an upper bound.
std::optional<uint32_t> GetNumber(const CINIConfig* pConfig, const char* pszSection, const std::string& key, int base) {
    std::string value;
    if (!pConfig || pConfig->GetValue(pszSection, key, value) != 0) return {};
    return static_cast<uint32_t>(std::min<unsigned long>(std::strtoul(value.c_str(), nullptr, base), UINT32_MAX));
}

}  // namespace

// The key has at least two hex digits, so format 4 is looked up as 0x04. The key, the raw text and
// the read result are returned even on failure, which leaves the encoder type empty.
ENCODER_TYPE_ENTRY ReadEncoderType(const CINIConfig& config, uint32_t ulVideoEncodeFormat) {
    ENCODER_TYPE_ENTRY entry{.key = Format("0x%02x", ulVideoEncodeFormat)};
    entry.lReadRet = config.GetValue("VideoFomart_EncoderType", entry.key, entry.value);
    // Read as hexadecimal with or without a 0x prefix: the text 10 means 16.
    if (entry.lReadRet == 0)
        entry.ulEncoderType = static_cast<uint32_t>(std::strtoul(entry.value.c_str(), nullptr, 16));
    return entry;
}

std::optional<std::filesystem::path> GetDecoderPath(const CINIConfig* pConfig, uint32_t ulEncoderType) {
    if (!pConfig) return MEDIA_FAIL(std::nullopt, "CSoftDecoderEgress::GetDecoderPath NULL == m_pINIConfig");
    // Without padding, unlike the key for a video format: type 4 is looked up as 0x4 here, not
    // 0x04.
    const std::string key = Format("0x%x", ulEncoderType);
    LOG_INFO("CSoftDecoderEgress::GetDecoderPath Formatted encodertype is :%s", key.c_str());
    std::string name;
    if (const int32_t lError = pConfig->GetValue("EncoderType_SoftDecoder", key, name)) {
        return MEDIA_FAIL(std::nullopt, "CSoftDecoderEgress::GetDecoderPath Failed to read ini file iniRet=%d", lError);
    }
    const std::filesystem::path folder = ModuleFolder();
    if (folder.empty()) return MEDIA_FAIL(std::nullopt, "CSoftDecoderEgress::GetDecoderPath GetModuleFileName Failed");
    // Always inside the folder, even a name that reads as absolute.
    const std::filesystem::path path = folder.native() + '/' + GbkToUtf8(name);
    // Measured after the conversion from GBK, which can lengthen a name. A path of 259 bytes
    // passes and one of 260 fails. Whether the file exists is not checked here.
    if (path.native().size() > MAX_DECODER_PATH) {
        return MEDIA_FAIL(std::nullopt, "CSoftDecoderEgress::GetDecoderPath cModulePath is too short");
    }
    LOG_INFO("CSoftDecoderEgress::GetDecoderPath Successed. Path is :%s", path.c_str());
    return path;
}

std::optional<RECORD_LIMIT> GetRecordLimit(const CINIConfig& config) {
    // The type is written in hexadecimal, while the limit itself is read as decimal further down.
    const auto type = GetNumber(&config, SECTION_RECORD_LIMIT, "LocalRecordLimitType", 16);
    if (!type) {
        LOG_INFO(
            "CTQ8RecordFile::GetConfigurations ConfigFile has not this section, now use default value. "
            "LocalRecordLimitType=0x%X, LocalRecordMaxSecond=%d, LocalRecordMaxSize=%d ",
            DEFAULT_RECORD_LIMIT.ulType, DEFAULT_LIMIT_VALUE, DEFAULT_LIMIT_VALUE);
        return DEFAULT_RECORD_LIMIT;
    }
    // Logs the limit that was read and hands it on, so that the successful exits can log and
    // return in one step.
    const auto summed = [](RECORD_LIMIT limit) {
        LOG_INFO("LocalRecordLimitType=0x%X, LocalRecordMaxSecond=0x%X, LocalRecordMaxSize=0x%X", limit.ulType,
                 limit.ulMaxSecond, limit.ulMaxSize);
        return limit;
    };
    const bool bByTime = type == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND;
    // Another type limits nothing.
    if (!bByTime && type != RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE) return summed({.ulType = *type});

    const char* const pszKey = bByTime ? "LocalRecordMaxSecond" : "LocalRecordMaxSize";
    std::string text;
    // Read once for the error code alone, which GetNumber does not pass on. The dereference below
    // relies on this entry having just been found.
    if (const int32_t lError = config.GetValue(SECTION_RECORD_LIMIT, pszKey, text)) {
        return MEDIA_FAIL(std::nullopt, "CTQ8RecordFile::GetConfigurations Reading ConfigFile Failed! Err:0x%X",
                          lError);
    }
    const auto value = GetNumber(&config, SECTION_RECORD_LIMIT, pszKey, 10);
    if (*value > MAX_RECORD_LIMIT) {
        return MEDIA_FAIL(std::nullopt, "CTQ8RecordFile::GetConfigurations ConfigFile Value is wrong! ul%s:%u", pszKey,
                          *value);
    }
    // No time at all means the default size, and is not summed up.
    if (*value == 0 && bByTime) return DEFAULT_RECORD_LIMIT;
    // A zero that gets this far is a size, and it too means the default of 1024. Otherwise only
    // the chosen field is filled: 600 by time gives 600 seconds and size 0, while 600 by size
    // gives 0 seconds and size 600.
    return summed(*value == 0 ? DEFAULT_RECORD_LIMIT : RECORD_LIMIT{*type, bByTime ? *value : 0, bByTime ? 0 : *value});
}
