#pragma once

// The texts that the page gets, in UTF-8, made from the middleware's records (docs/scripting/pelmo.md).
// Whatever comes from a server or a decoder is escaped. A record is read only when `result` is 0.

#include <string>

#include "middleware/api/devices.h"
#include "middleware/api/playback.h"
#include "middleware/api/ptz.h"
#include "middleware/api/record_query.h"
#include "middleware/api/session.h"
#include "middleware/api/streams.h"

/// A record's text as an event's argument: decoded, not escaped, and without a character that was cut in half.
std::string PlainText(std::span<const char> field);
std::string PlainID(const char* id);

std::string ErrorText(int32_t result);
std::string VersionCheckText(const IPI_CHECKNEWVERSION& answer);
std::string LoginRightText(int32_t result);
std::string LoginAccessText(int32_t result, std::span<const ACCESS_NODE_INFO> servers);
std::string SMSInfoText(int32_t result, const IPI_GETSMSINFO& answer);
std::string ConfigurationsText(int32_t result, const IPI_GETCONFIGURATIONS& answer);

std::string DeviceListText(std::span<const DEVICE_NODE_INFO> devices);
/// Lists the parameters that the record names, in its order.
std::string DeviceParametersText(int32_t result, const IPI_DEVICEPARAMETERS& answer);
std::string MotionDetectText(int32_t result, const IPI_CAMERAMOTIONDETECT& answer);

std::string FileListText(const IPI_QUERYRECORD& answer);
std::string EventListText(const IPI_QUERYEVENTRECORD& answer);
std::string ManualRecordListText(int32_t result, const RAVO_RECORD_STATUS_LIST& answer);
std::string LocalRecordText(int32_t result, const IPI_PREPLAYLOCALRECORD& answer);
std::string DownloadText(int32_t result, int32_t businessID);
std::string BusinessInfoText(int32_t result, int32_t businessID);

std::string DecoderText(const HARD_DECODE_INFO& decoder);
std::string RecordLimitText(int32_t hWnd, const LOCAL_RECORD_LIMIT_INFO& limit);
std::string MediaInfoText(int32_t hWnd, const MEDIA_BASIC_INFO& info);
std::string StreamFrameText(const STREAM_CALLBACK_INFO& frame, int32_t token);
std::string ReportText(const ASYNC_RESP_INFO& answer);
std::string ReportText(const DEVICE_RIGHT_INFO& right);
std::string ReportText(const ACD_SWITCH_VIDEO_REQ& request);
std::string ReportText(const ACD_PTZ_CONTROL_REQ& request);
