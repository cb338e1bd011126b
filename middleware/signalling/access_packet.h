#pragma once

#include "middleware/api/devices.h"
#include "middleware/api/ptz.h"
#include "middleware/api/record_query.h"
#include "middleware/api/session.h"
#include "middleware/runtime/log.h"
#include "middleware/signalling/packet.h"
#include "middleware/signalling/signalling_results.h"

struct STATUS_NOTIFY_INFO {
    uint16_t Status;
    uint16_t IDType;
    char NotifyID[RAVO_ID_LEN + 1];
};

/// One page of the answer to a search.
struct RECORD_PAGE {
    uint32_t ulPageIndex = 0;
    uint32_t ulEntryCount = 0;
    uint32_t ulPageEntryCount = 0;
    uint32_t ulTotalPage = 0;
    uint32_t ulTotalCount = 0;
    std::vector<uint8_t> data;  ///< RECORD_FILE_ENTRY or RECORD_EVENT_ENTRY lists, below RAVO_ANSWER_BUFFER_SIZE
};

/// Logs the entry into a codec operation and, when it goes out of scope, the exit, both from the operation's place.
class CCodecCall {
public:
    explicit CCodecCall(const char* operation, std::source_location where = std::source_location::current())
        : m_operation(operation), m_where(where) {
        LOG_FROM(m_where, LOG_LEVEL_INFO, "Enter CKroAccessPacket::%s()", m_operation);
    }
    ~CCodecCall() { LOG_FROM(m_where, LOG_LEVEL_INFO, "Leave CKroAccessPacket::%s()", m_operation); }
    CCodecCall(const CCodecCall&) = delete;
    CCodecCall& operator=(const CCodecCall&) = delete;

private:
    const char* const m_operation;
    const std::source_location m_where;
};

/// Writes and reads the messages of the access stack. It has no state and does no I/O.
///
/// Every Parse operation is safe on any bytes. One for an answer gives the request's result and writes its
/// output only on success. One for a report gives the notification's body, or nothing if the report is malformed.
class CKroAccessPacket {
public:
    /// The bytes of a notification's body: a list head with its entries.
    using List = std::vector<uint8_t>;

    // The standard response.
    static void CreateErrorRespPacket(CKroPacket& packet, uint16_t usReqType, uint32_t ulRespCode);
    /// For a request that has no other answer: anything else, and a code that has no translation, give `ulDefault`.
    static uint32_t ParseErrorResp(const CKroPacket& answer, uint32_t ulDefault);
    static uint32_t ConvertErrorCode(uint32_t ulServerCode, uint32_t ulDefault);

    // The session.
    static void CreateLoginPacket(CKroPacket& packet, const LOGIN_INFO& info, uint32_t ulLocalIP);
    static uint32_t ParseLoginResp(const CKroPacket& answer, LOGIN_INFO& info);
    static void CreateLogOutPacket(CKroPacket& packet);
    static void CreateHeartBeatPacket(CKroPacket& packet);
    static SERVER_TIME_INFO ParseHeartBeatPacket(const CKroPacket& report);
    static void CreateCheckVersionPacket(CKroPacket& packet, const CHECK_VERSION_INFO& info);
    static uint32_t ParseCheckVersionResp(const CKroPacket& answer, CHECK_VERSION_INFO& info);
    static void CreateChangeUserPassWDPacket(CKroPacket& packet, const IPI_CHANGEUSERPASSWD& info);
    static uint32_t ParseChangeUserPassWDPacket(const CKroPacket& answer);
    static void CreateGetSMSInfoPacket(CKroPacket& packet);
    static uint32_t ParseGetSMSInfoResp(const CKroPacket& answer, IPI_GETSMSINFO& info);
    static STATUS_NOTIFY_INFO ParseStatusNotifyPacket(const CKroPacket& report);

    // Devices.
    static void CreateGetDeviceListPacket(CKroPacket& packet, const DEVICE_REQ_INFO& info);
    static uint32_t ParseDeviceListResp(const CKroPacket& answer, DEVICE_REQ_INFO& info);
    /// Unlike the one above, this passes the server's own code on.
    static uint32_t ParseAsyncDeviceList(const CKroPacket& answer, std::vector<DEVICE_NODE_INFO>& nodes);
    static std::optional<DEVICE_STATUS_INFO> ParseDeviceStatusPacket(const CKroPacket& report);
    static std::optional<List> ParseAlarmReportPacket(const CKroPacket& report);
    static void CreateRestartDevicePacket(CKroPacket& packet, std::string_view deviceID);

    // Their settings.
    static void CreateGetDeviceParamterPacket(CKroPacket& packet, const IPI_DEVICEPARAMETERS& info);
    static uint32_t ParseGetParamterResp(const CKroPacket& answer, DEVICE_PARAM_CONFIG& config);
    static void CreateSetDeviceParamterPacket(CKroPacket& packet, const IPI_DEVICEPARAMETERS& info);
    static void CreateGetCameraMotionDetectPacket(CKroPacket& packet, const IPI_CAMERAMOTIONDETECT& info);
    static uint32_t ParseGetCameraMotionDetectResp(const CKroPacket& answer, IPI_CAMERAMOTIONDETECT& info);
    static void CreateSetCameraMotionDetectPacket(CKroPacket& packet, const IPI_CAMERAMOTIONDETECT& info);

    // Steering.
    static void CreateDeviceControlPacket(CKroPacket& packet, const DEVICE_CONTROL_INFO& info);
    static void CreateQueryUserPTZAuthPacket(CKroPacket& packet);
    static uint32_t ParseQueryUserPTZAuthPacket(const CKroPacket& answer, uint8_t& ucPtzAuth);
    static void CreateLockPTZDevicePacket(CKroPacket& packet, const PTZ_DEVICE_LOCK_INFO& info);
    static uint32_t ParseLockPTZDevicePacket(const CKroPacket& answer, PTZ_DEVICE_LOCK_INFO& info);
    static void CreateUnLockPTZDevicePacket(CKroPacket& packet, const PTZ_DEVICE_LOCK_INFO& info);
    static uint32_t ParseUnLockPTZDevicePacket(const CKroPacket& answer, PTZ_DEVICE_LOCK_INFO& info);
    static std::optional<PTZ_STATUS_INFO> ParsePTZStatusPacket(const CKroPacket& report);

    // The console.
    static void CreateConsoleRegisterPacket(CKroPacket& packet, uint32_t ulConsoleID, uint32_t ulFlag);
    static void CreateSwitchVideoPacket(CKroPacket& packet, uint32_t ulConsoleID, const IPI_SWITCHVIDEO& info);
    static void CreateDCAPTZControlPacket(CKroPacket& packet, uint32_t ulConsoleID, const IPI_DCAPTZControl& info);
    static std::optional<ACD_SWITCH_VIDEO_REQ> ParseACDSwitchVideoPacket(const CKroPacket& report);
    static std::optional<ACD_PTZ_CONTROL_REQ> ParseACDPTZControlPacket(const CKroPacket& report);

    // Recordings.
    static void CreateQueryRecordPacket(CKroPacket& packet, const RECORD_QUERY_CONDITION& condition, uint32_t ulPage);
    static uint32_t ParseQueryRecordPacket(const CKroPacket& answer, RECORD_PAGE& page);
    static void CreateQueryFrontRecordPacket(CKroPacket& packet, const RECORD_QUERY_CONDITION& condition);
    static uint32_t ParseQueryFrontRecordPacket(const CKroPacket& answer, RECORD_PAGE& page);
    static void CreateQueryEventRecordPacket(CKroPacket& packet, const RECORD_QUERY_CONDITION& condition,
                                             uint32_t ulPage);
    static uint32_t ParseQueryEventRecordPacket(const CKroPacket& answer, RECORD_PAGE& page);
    /// These three differ from the above only in their failure codes.
    static uint32_t ParseQueryRecordAsyncPacket(const CKroPacket& answer, RECORD_PAGE& page);
    static uint32_t ParseQueryFrontRecordAsyncPacket(const CKroPacket& answer, RECORD_PAGE& page);
    static uint32_t ParseQueryEventRecordAsyncPacket(const CKroPacket& answer, RECORD_PAGE& page);

    // Recording by hand.
    static void CreateQueryManualRecordPacket(CKroPacket& packet);
    static uint32_t ParseQueryManualRecordPacket(const CKroPacket& answer, QUERY_MANUAL_RECORD_REQ_INFO& info);
    static void CreateStartManualRecordPacket(CKroPacket& packet, std::string_view cameraID, uint32_t ulRecordTime);
    static void CreateStopManualRecordPacket(CKroPacket& packet, std::string_view cameraID);
    static void CreateSetBookMarkPacket(CKroPacket& packet, const BOOKMARK_INFO& info);
    static std::optional<List> ParseManualRecordStatusPacket(const CKroPacket& report);
};
