#include "middleware/signalling/wire.h"

#include "middleware/runtime/log.h"
#include "middleware/signalling/signalling_results.h"

std::optional<ByteView> FindTLV(ByteView area, uint16_t type, size_t minLength, size_t maxLength) {
    for (CByteReader reader(area);;) {
        const uint16_t found = reader.U16BE();
        const ByteView value = reader.Bytes(reader.U16BE());
        if (!reader.Ok()) return std::nullopt;
        if (found == type && value.size() >= minLength && value.size() <= maxLength) return value;
    }
}

std::optional<ByteView> GetValueOfTLV(ByteView area, uint16_t type, size_t length) {
    LOG_INFO("GetValueOfTLV Start. TLV Type = 0x%04X.", type);
    const auto value = FindTLV(area, type, length, length);
    LOG_INFO("GetValueOfTLV End. Result = 0x%04X.", value ? RAVO_OK : KRO_ERROR_MALFORMED);
    return value;
}

uint32_t ConvertErrorCode(std::span<const KRO_ERROR_MAPPING> table, uint32_t ulServerCode, uint32_t ulDefault) {
    LOG_INFO("ConvertErrorCode Start. ErrCode = 0x%04X. DefaultResult = 0x%04x.", ulServerCode, ulDefault);
    const auto mapping = std::ranges::find(table, ulServerCode, &KRO_ERROR_MAPPING::ulServerCode);
    const uint32_t result = mapping == table.end() ? ulDefault : mapping->ulResult;
    LOG_INFO("ConvertErrorCode Start. Result = 0x%04X.", result);
    return result;
}
