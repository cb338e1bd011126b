// From a notification on one of the middleware's threads to an event on the window's.

#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"

namespace {

// Turns a middleware notification into events for the page. HandleUnifyCallBack recovers the
// control from the user data, Dispatch picks a handler by notify type, and the handler copies or
// formats the body before Post queues a closure that calls Fire, for many types through a Report
// overload. The code returned to the middleware is settled before that closure runs, so RAVO_OK
// means that the notification was accepted and not that an event was raised. NOT_DELIVERED answers
// well-formed notifications about which the page would hear nothing.
constexpr uint32_t NOT_DELIVERED = 0xFFFFFFFF;
constexpr int32_t DEVICE_LIST_OPERATION = 2;
constexpr int32_t NO_PANE = -1;
/// About two seconds of picture and sound. Beyond that, a page that does not keep up loses frames.
constexpr int32_t MAX_PENDING_FRAMES = 100;

/// The page's numbers are signed: a finished playback is at position -1.
int32_t Long(uint32_t value) {
    // The bits stay as they are: 0xFFFFFFFF becomes -1, and values up to 0x7FFFFFFF do not change.
    return static_cast<int32_t>(value);
}

// Insists on the exact length, so a body one byte longer or shorter than Body gives nullptr, which
// the callers answer with RAVO_ERROR_PARAM. Records with entries behind them cannot pass here and
// go through NotifyBody alone.
template <class Body>
const Body* ExactBody(const UNIFY_CALLBACK_PARAM& param) {
    return param.ulNotifyInfoLen == sizeof(Body) ? NotifyBody<Body>(param) : nullptr;
}

}  // namespace

// Static entry point for the middleware, with the control as its user data. A null notification,
// null user data and a control of another class are all answered with RAVO_ERROR_PARAM.
uint32_t CPelmoCtrl::HandleUnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    CPelmoCtrl* control = CheckUserData(pUserData);
    return control && pParaInfo ? control->Dispatch(*pParaInfo) : RAVO_ERROR_PARAM;
}

// A void pointer may only be cast back to the type it was made from, so the way leads through
// CControl first. The dynamic_cast then gives null for null and for other controls; it reads the
// object, which must therefore still be alive.
CPelmoCtrl* CPelmoCtrl::CheckUserData(void* pUserData) {
    // Initial registers the control as the CControl that it is.
    return dynamic_cast<CPelmoCtrl*>(static_cast<CControl*>(pUserData));
}

// The closure owns the text, so the caller's string may end at once. Note the order: the event
// carries the type before the text.
void CPelmoCtrl::PostUnifyCallBackMessage(std::string text, uint32_t type) {
    Post([this, type, text = std::move(text)] { Fire("UnifyReportMessage", type, text); });
}

// There are three routes. Deliver copies the raw body and lets a Report overload read it later,
// DeliverReport makes the text at once, and the handlers with names of their own look something up
// or check a limit before they post.
uint32_t CPelmoCtrl::Dispatch(const UNIFY_CALLBACK_PARAM& param) {
    switch (param.ulNotifyType) {
    case NOTIFY_TYPE_ERROR: return Deliver<ERROR_INFO>(param);
    case NOTIFY_TYPE_LOCAL_RECORD_LIMIT: return DeliverRecordLimit(param);
    case NOTIFY_TYPE_DEVICE_STATUS: return Deliver<DEVICE_STATUS_INFO>(param);
    case NOTIFY_TYPE_STREAM_STATUS: return DeliverStreamStatus(param);
    case NOTIFY_TYPE_DEVICE_LIST: return Deliver<ASYNC_DEVLIST_INFO>(param);
    case NOTIFY_TYPE_ALARM_ACTION: return Deliver<ALARM_ACTION_MSG>(param);
    case NOTIFY_TYPE_PTZ_LOCK_STATUS: return Deliver<PTZ_STATUS_INFO>(param);
    case NOTIFY_TYPE_MANUAL_RECORD_STATUS: return DeliverManualRecords(param);
    case NOTIFY_TYPE_RECORD_PROGRESS: return Deliver<RECORD_PROGRESS_INFO>(param);
    case NOTIFY_TYPE_DOWNLOAD_PROGRESS: return Deliver<DOWNLOAD_PROGRESS_INFO>(param);
    case NOTIFY_TYPE_DECODER_STATUS: return Deliver<HARD_DECODE_INFO>(param);
    case NOTIFY_TYPE_STREAM_CALLBACK: return DeliverFrame(param);
    case NOTIFY_TYPE_ASYNC_RESP: return DeliverReport<ASYNC_RESP_INFO>(param);
    case NOTIFY_TYPE_DEVICE_RIGHT: return DeliverReport<DEVICE_RIGHT_INFO>(param);
    case NOTIFY_TYPE_ACD_SWITCH_VIDEO_REQ: return DeliverReport<ACD_SWITCH_VIDEO_REQ>(param);
    case NOTIFY_TYPE_ACD_PTZ_CONTROL_REQ: return DeliverReport<ACD_PTZ_CONTROL_REQ>(param);
    case NOTIFY_TYPE_BASIC_MEDIA_INFO: return Deliver<MEDIA_BASIC_INFO>(param);
    default:
        m_Ravo.WriteLog(PELMO_LOG_WARNING, "CPelmoCtrl::HandleUnifyCallBack: notify type %u is not supported.",
                        param.ulNotifyType);
        return RAVO_ERROR_PARAM;
    }
}

// Copies ulNotifyInfoLen bytes and not sizeof(Body), so entries that follow a list's record travel
// with it. Body also selects the Report overload, so a new type in Dispatch needs one that takes
// it.
template <class Body>
uint32_t CPelmoCtrl::Deliver(const UNIFY_CALLBACK_PARAM& param) {
    if (!NotifyBody<Body>(param)) return RAVO_ERROR_PARAM;
    const auto* bytes = static_cast<const uint8_t*>(param.pNotifyInfo);
    Post([this, copy = std::vector(bytes, bytes + param.ulNotifyInfoLen)] {
        // The cast is made inside the closure, on the closure's own vector, so it stays right
        // however often the closure is moved or copied.
        Report(*reinterpret_cast<const Body*>(copy.data()));
    });
    return RAVO_OK;
}

// Formats on the notifying thread, so only finished text crosses to the window's. The notify type
// goes along, as these reports share one event and the page tells them apart by it.
template <class Body>
uint32_t CPelmoCtrl::DeliverReport(const UNIFY_CALLBACK_PARAM& param) {
    const Body* body = ExactBody<Body>(param);
    if (!body) return RAVO_ERROR_PARAM;
    PostUnifyCallBackMessage(ReportText(*body), param.ulNotifyType);
    return RAVO_OK;
}

uint32_t CPelmoCtrl::DeliverManualRecords(const UNIFY_CALLBACK_PARAM& param) {
    const auto* list = NotifyBody<RAVO_RECORD_STATUS_LIST>(param);
    // A list without entries would raise no event: the middleware hears that nothing was taken.
    if (list && list->Count() == 0) return NOT_DELIVERED;
    // A missing or malformed list arrives here too: Deliver repeats the NotifyBody check and
    // returns RAVO_ERROR_PARAM.
    return Deliver<RAVO_RECORD_STATUS_LIST>(param);
}

// Looks the business up while the middleware is still calling and hands the result to the closure,
// so the event does not depend on the business still being known when the closure runs. An unknown
// business is answered with NOT_DELIVERED.
uint32_t CPelmoCtrl::DeliverStreamStatus(const UNIFY_CALLBACK_PARAM& param) {
    const auto* status = NotifyBody<STREAM_STATUS_INFO>(param);
    if (!status) return RAVO_ERROR_PARAM;
    const auto business = GetBusinessInfo(status->lBusinessID);
    if (!business) return NOT_DELIVERED;
    Post([this, business, state = Long(status->lState)] { ReportStreamStatus(*business, state); });
    return RAVO_OK;
}

// The pane is resolved before posting. A recording whose business has no pane is still reported,
// with 0 in the pane's place.
uint32_t CPelmoCtrl::DeliverRecordLimit(const UNIFY_CALLBACK_PARAM& param) {
    const auto* limit = NotifyBody<LOCAL_RECORD_LIMIT_INFO>(param);
    if (!limit) return RAVO_ERROR_PARAM;
    // The pane that showed the recording as it reached its limit.
    const int32_t hWnd = FindHwndByBID(limit->lBusinessID).value_or(0);
    PostUnifyCallBackMessage(RecordLimitText(hWnd, *limit), param.ulNotifyType);
    return RAVO_OK;
}

// Accepts a frame only while fewer than MAX_PENDING_FRAMES wait. With 99 waiting the frame is
// posted and the count becomes 100; the next is refused until a closure has run. Tokens are drawn
// after this check, so refused frames leave no gaps in the numbers.
uint32_t CPelmoCtrl::DeliverFrame(const UNIFY_CALLBACK_PARAM& param) {
    const auto* frame = ExactBody<STREAM_CALLBACK_INFO>(param);
    if (!frame) return RAVO_ERROR_PARAM;
    if (m_lPendingFrames >= MAX_PENDING_FRAMES) return RAVO_ERROR_MEMORY_NEW;
    // Counted before Post, because the closure may run on the window's thread before Post returns,
    // and its decrement must find the frame already counted.
    ++m_lPendingFrames;
    // A script has no way to read memory, so the frame's bytes stay behind and a number stands for them.
    Post([this, text = StreamFrameText(*frame, Long(++m_ulLastFrameToken))] {
        // Gives the place back before the script runs, so a slow handler does not hold it. Without
        // this line the control would refuse every frame after the hundredth.
        --m_lPendingFrames;
        Fire("UnifyReportMessage", NOTIFY_TYPE_STREAM_CALLBACK, text);
    });
    return RAVO_OK;
}

void CPelmoCtrl::Report(const ERROR_INFO& error) {
    Fire("ErrorMessage", Long(error.lErrorCode));
}

void CPelmoCtrl::Report(const DEVICE_STATUS_INFO& status) {
    Fire("DevStateChangeMessage", PlainID(status.pszCameraID), status.ucDeviceStatus);
}

void CPelmoCtrl::Report(const ASYNC_DEVLIST_INFO& list) {
    // Entries are read only from a successful answer; a failure reaches the page as its code with
    // an empty text.
    const std::string text = list.ulResult == RAVO_OK ? DeviceListText(Entries(list)) : "";
    Fire("DeviceListMessage", Long(list.ulResult), DEVICE_LIST_OPERATION, text);
}

void CPelmoCtrl::Report(const ALARM_ACTION_MSG& alarm) {
    std::string targets;
    // The exchange yields an empty separator the first time and "|" from then on: targets A and B
    // become "A|B", and no targets give an empty string.
    for (const char* separator = ""; const RAVO_ID& target : Entries(alarm)) {
        targets += std::exchange(separator, "|") + PlainID(target.szID);
    }
    Fire("OnAlarmActionMessage", Long(alarm.ulControlCode), targets, Long(alarm.ulAlarmCode),
         PlainID(alarm.pszAlarmDevID), PlainText(alarm.pszParam));
}

void CPelmoCtrl::Report(const PTZ_STATUS_INFO& lock) {
    Fire("PTZLockStatusMessage", PlainID(lock.szPTZID), Long(lock.ulStatus), lock.ucLockPtzAuth, Long(lock.ulLockTime));
}

// Raises one event per entry, in the list's order.
void CPelmoCtrl::Report(const RAVO_RECORD_STATUS_LIST& list) {
    for (const MANUAL_RECORD_INFO& record : Entries(list)) {
        Fire("ManualRecordStatusMessage", PlainID(record.DeviceID), record.RecordStatus);
    }
}

void CPelmoCtrl::Report(const RECORD_PROGRESS_INFO& progress) {
    const int32_t businessID = progress.lBusinessID, position = Long(progress.ulRelativePos);
    // The pane is tried first, then the decoder channel, each with its own event. A business found
    // in neither place raises none.
    if (const auto hWnd = FindHwndByBID(businessID)) {
        Fire("RecordProgressMessage", *hWnd, position);
    } else if (const auto wall = FindDecoderByBID(businessID)) {
        Fire("RDRecordProgressMessage", PlainText(wall->decoderID), wall->number, position);
    }
}

void CPelmoCtrl::Report(const DOWNLOAD_PROGRESS_INFO& progress) {
    Fire("DownloadProgressMessage", Long(progress.lBusinessID), Long(progress.lPercent), Long(progress.lSize));
}

void CPelmoCtrl::Report(const HARD_DECODE_INFO& decoder) {
    Fire("DecoderStatusMessage", PlainID(decoder.pszDecoderID), Long(decoder.ulDecoderStatus), DecoderText(decoder));
}

void CPelmoCtrl::Report(const MEDIA_BASIC_INFO& info) {
    // Without a pane there is nothing to name in the text, so the information is dropped.
    if (const auto hWnd = FindHwndByBID(info.BusinessID)) {
        Fire("UnifyReportMessage", NOTIFY_TYPE_BASIC_MEDIA_INFO, MediaInfoText(*hWnd, info));
    }
}

// Decoder businesses are reported by decoder and channel, and not at all if no channel is known
// for them. The others, previews included, take the pane number stored in the business itself,
// without a lookup.
void CPelmoCtrl::ReportStreamStatus(const BUSINESS_INFO& business, int32_t state) {
    const std::string cameraID = PlainID(business.szCameraID);
    switch (business.lBusinessType) {
    case BUSINESS_TYPE_RD_REAL_VIDEO:
    case BUSINESS_TYPE_RD_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD:
        // Looked up only now: a business that joins a running stream reports before its start has returned.
        if (const auto wall = FindDecoderByBID(business.lBusinessID)) {
            Fire("RDStreamStateChangeMessage", PlainText(wall->decoderID), wall->number, cameraID, state);
        }
        break;
    // A download is shown nowhere, so the page gets -1 where the pane number would stand.
    case BUSINESS_TYPE_DOWNLOAD_RECORD: Fire("StreamStateChangeMessage", NO_PANE, cameraID, state); break;
    default: Fire("StreamStateChangeMessage", Long(business.lWnd), cameraID, state);
    }
}
