#include "controls/web/page_arguments.h"

#include "controls/web/device_parameters.h"
#include "middleware/api/playback.h"
#include "platform/text/text.h"

namespace {

constexpr size_t MAX_PARAMETERS = 255;
constexpr size_t MAX_TYPE_DIGITS = 5;
constexpr size_t MAX_PARAMETER_ENTRY = 261;
constexpr size_t MAX_CONFIG_ENTRY = 256;
constexpr size_t MAX_QUERY_CAMERAS = 16;

/// The first `limit` fields of a text, in GBK, in which their lengths are counted.
std::vector<std::string> Split(std::string_view text, char separator, size_t limit = SIZE_MAX) {
    const std::string gbk = Utf8ToGbk(text);
    const auto fields = GbkSplit(gbk, separator);
    return {fields.begin(), fields.begin() + std::min(fields.size(), limit)};
}

/// The number that the text begins with; 0 without one.
int32_t LeadingNumber(const std::string& text, int base = 10) {
    return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, base));
}

/// What stands before and behind the first comma, which is never part of a GBK character.
std::optional<std::pair<std::string, std::string>> TypeAndValue(const std::string& entry, size_t maxSize) {
    const size_t comma = entry.find(',');
    if (entry.size() > maxSize || comma == entry.npos) return {};
    return std::pair(entry.substr(0, comma), entry.substr(comma + 1));
}

}  // namespace

void PutText(std::span<char> field, std::string_view text) {
    SetField(field, Utf8ToGbk(text));
}

void PutTime(std::span<char> field, std::string_view time) {
    FillField(field.first(std::min(field.size(), RAVO_TIME_LEN + 1)), Utf8ToGbk(time));
}

void PutID(char* field, std::string_view id) {
    FillField({field, RAVO_ID_LEN}, WireID(id));
}

std::string WireID(std::string_view id) {
    return std::string(GbkPrefix(Utf8ToGbk(id), RAVO_ID_LEN));
}

bool IsPath(std::string_view path) {
    return path.size() <= RAVO_PATH_LEN && path.find('\0') == path.npos;
}

bool PutPath(std::span<char, RAVO_PATH_LEN + 1> field, std::string_view path) {
    if (!IsPath(path)) return false;
    *std::ranges::copy(path, field.begin()).out = '\0';
    return true;
}

bool ReadParameterTypes(std::string_view list, IPI_DEVICEPARAMETERS& request) {
    for (const std::string& type : Split(list, '|', MAX_PARAMETERS)) {
        if (type.empty() || type.size() > MAX_TYPE_DIGITS) return false;
        request.usParamType[request.ucParamCount++] = LeadingNumber(type);
    }
    return true;
}

bool ReadParameterValues(std::string_view list, IPI_DEVICEPARAMETERS& request) {
    for (const std::string& entry : Split(list, '|', MAX_PARAMETERS)) {
        const auto parts = TypeAndValue(entry, MAX_PARAMETER_ENTRY);
        if (!parts) return false;
        const int32_t type = LeadingNumber(parts->first);
        if (const std::span<char> field = TextParameter(request.stConfig, type); !field.empty()) {
            SetField(field, parts->second);
        } else if (!SetNumberParameter(request.stConfig, type, LeadingNumber(parts->second))) {
            return false;
        }
        request.usParamType[request.ucParamCount++] = type;
    }
    return true;
}

bool ReadMotionMatrix(std::string_view matrix, IPI_CAMERAMOTIONDETECT& request) {
    const auto cells = Split(matrix, ',');
    if (cells.size() != MOTION_DETECT_CELLS) return false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].size() != 1 && i + 1 < cells.size()) return false;
        request.motionDetectMatrix[i] = LeadingNumber(cells[i].substr(0, 1));
    }
    return true;
}

bool ReadConfigurations(std::string_view list, IPI_SETCONFIGURATIONS& request) {
    for (const std::string& entry : Split(list, '|')) {
        const auto parts = TypeAndValue(entry, MAX_CONFIG_ENTRY);
        if (!parts) return false;
        request.LocalRecordLimitType = LeadingNumber(parts->first, 16);
        const int32_t value = LeadingNumber(parts->second);
        switch (request.LocalRecordLimitType) {
        case RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND: request.LocalRecordMaxSecond = value; break;
        case RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE: request.LocalRecordMaxSize = value; break;
        default: return false;
        }
    }
    return true;
}

std::vector<RAVO_ID> ReadCameraList(std::string_view list) {
    std::vector<RAVO_ID> cameras;
    for (const std::string& id : Split(list, '|', MAX_QUERY_CAMERAS)) FillField(cameras.emplace_back().szID, id);
    return cameras;
}

uint32_t SpeedLevel(int32_t speed) {
    switch (speed) {
    case -4: return RAVO_PLAYBACK_SPEED_QUARTER;
    case -2: return RAVO_PLAYBACK_SPEED_HALF;
    case 2: return RAVO_PLAYBACK_SPEED_DOUBLE;
    case 4: return RAVO_PLAYBACK_SPEED_FOURFOLD;
    default: return RAVO_PLAYBACK_SPEED_NORMAL;
    }
}
