#pragma once

// From the page's texts, which are UTF-8, into the middleware's records. A function that gives false
// has found its text malformed, and the record must not be sent.

#include <string>
#include <string_view>

#include "middleware/api/devices.h"
#include "middleware/api/session.h"

/// As many whole characters as leave room for a terminator.
void PutText(std::span<char> field, std::string_view text);
/// A time of the form YYYYMMDDhhmmss, but as much of any text as 15 characters hold, whether or not the field has room
/// for a terminator behind them: the middleware refuses what is no time.
void PutTime(std::span<char> field, std::string_view time);
/// The first 20 characters, whether or not the field has room for a terminator behind them.
void PutID(char* field, std::string_view id);
/// The same as a terminated text.
std::string WireID(std::string_view id);

/// False for a path that would be cut, and so name another file.
bool IsPath(std::string_view path);
bool PutPath(std::span<char, RAVO_PATH_LEN + 1> field, std::string_view path);

/// "type|type|..."
bool ReadParameterTypes(std::string_view list, IPI_DEVICEPARAMETERS& request);
/// "type,value|type,value|..."
bool ReadParameterValues(std::string_view list, IPI_DEVICEPARAMETERS& request);
/// "0,1,..." with one digit for every cell.
bool ReadMotionMatrix(std::string_view matrix, IPI_CAMERAMOTIONDETECT& request);
/// "type,value|..."; the last entry selects the limit.
bool ReadConfigurations(std::string_view list, IPI_SETCONFIGURATIONS& request);
/// "ID|ID|...": 1 to 16 IDs, and any more are dropped.
std::vector<RAVO_ID> ReadCameraList(std::string_view list);

/// The page's speeds are factors, negative for slower; one that is not offered means normal.
uint32_t SpeedLevel(int32_t speed);
