#include "middleware/media/record_time.h"

#include <charconv>
#include <ctime>

#include "platform/text/text.h"

uint32_t str2time(std::string_view text) {
    const auto take = [&text](size_t digits) {
        const std::string_view field = text.substr(0, digits);
        text.remove_prefix(field.size());
        int value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        return value;
    };
    tm local{};
    local.tm_year = take(4) - 1900;
    local.tm_mon = take(2) - 1;
    local.tm_mday = take(2);
    local.tm_hour = take(2);
    local.tm_min = take(2);
    local.tm_sec = take(2);
    local.tm_isdst = -1;
    return static_cast<uint32_t>(mktime(&local));
}

std::string time2str(uint32_t ulSeconds) {
    const time_t seconds = ulSeconds;
    tm local{};
    localtime_r(&seconds, &local);
    return Format("%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}

std::string NowText() {
    return time2str(static_cast<uint32_t>(time(nullptr)));
}
