// What the layers below report: some of it ends here, some updates our state, the rest goes to the page.

#include "middleware/control/control_bus.h"

namespace {

/// The last line of a notification that was consumed or passed up.
uint32_t Handled(const UNIFY_CALLBACK_PARAM& param, uint32_t result) {
    LOG_DEBUG("Exit  CControlBus::HandleUnifyCallBack(),NotifyType:0x%X successfully.", param.ulNotifyType);
    return result;
}

}  // namespace

template <class Body>
std::optional<uint32_t> CControlBus::Apply(const UNIFY_CALLBACK_PARAM& param, auto handler) {
    Body* body = NotifyBody<Body>(param);
    if (!body) return {};
    const CAutoLock lock(m_hMutex);
    return handler(*body);
}

uint32_t CControlBus::HandleUnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    if (!pParaInfo) {
        LOG_ERROR("pParaInfo is NULL On HandleUnifyCallBack.");
        return RAVO_ERROR_NULL_POINTER;
    }
    if (!pUserData) {
        LOG_ERROR("pUserData is NULL On HandleUnifyCallBack.");
        return RAVO_ERROR_NULL_POINTER;
    }
    if (!pParaInfo->pNotifyInfo) {
        LOG_ERROR("pParaInfo->pNotifyInfo is NULL On HandleUnifyCallBack.");
        return RAVO_ERROR_NULL_POINTER;
    }
    auto* bus = ULX_DYNAMIC_CAST<CControlBus>(pUserData);
    if (!bus) {
        LOG_ERROR("pControlBus is NULL On HandleUnifyCallBack.");
        return RAVO_ERROR_NULL_POINTER;
    }
    return bus->Dispatch(*pParaInfo);
}

uint32_t CControlBus::Dispatch(UNIFY_CALLBACK_PARAM& param) {
    // A body shorter than its kind is refused before anything reads it.
    const auto consumed = [&](std::optional<uint32_t> result) {
        return result ? Handled(param, *result) : RAVO_ERROR_PARAM;
    };
    // A handler's failure keeps the notification from the page.
    const auto thenToPage = [&](std::optional<uint32_t> result) {
        if (!result) return RAVO_ERROR_PARAM;
        return *result ? *result : Handled(param, UnifyCallBack(param));
    };

    switch (param.ulNotifyType) {
    case NOTIFY_TYPE_SERVER_TIME:
        if (const auto* time = NotifyBody<SERVER_TIME_INFO>(param)) {
            const uint32_t baseTick = CServerClock::SecondCount();
            m_ServerClock.Set(time->ulServerTime, baseTick);
            LOG_DEBUG("BaseTime, SvrCurTime is %d, BaseTick is %d", time->ulServerTime, baseTick);
            return Handled(param, RAVO_OK);
        }
        return RAVO_ERROR_PARAM;
    case NOTIFY_TYPE_MEDIA_PROGRESS:
        return consumed(Apply<MEDIA_PROGRESS_INFO>(param, [&](auto& report) { return NotifyProgress(report); }));
    case NOTIFY_TYPE_MEDIA_PROGRESS_RSP: {
        bool refused = false;
        const auto result = Apply<MEDIA_PROGRESS_INFO>(param, [&](auto& report) {
            if (m_bIsInit) return m_pIQivStack->NotifySendMediaProgressReportRsp(report);
            // FreeQiv is releasing the stack, which nothing may call meanwhile.
            LOG_ERROR("pIQivStack is NULL On HandleUnifyCallBack.");
            refused = true;
            return RAVO_ERROR_NULL_POINTER;
        });
        return refused ? *result : consumed(result);
    }
    case NOTIFY_TYPE_VCR: return consumed(Apply<VCR_INFO>(param, [&](auto& request) { return ProcVCR(request); }));
    case NOTIFY_TYPE_SHUTDOWN_STREAMS:
        return consumed(Apply<STREAM_ID_LIST>(param, [&](auto& streams) { return ProcShutDownStreams(streams); }));
    case NOTIFY_TYPE_STREAM_REQUEST:
        return consumed(Apply<STREAM_REQUEST>(param, [&](auto& request) { return CallBackStreamRequest(request); }));

    case NOTIFY_TYPE_DEVICE_STATUS:
        return thenToPage(Apply<DEVICE_STATUS_INFO>(param, [&](auto& report) {
            const uint32_t result = UpdateCameraStatus(IDText(report.pszCameraID), report.ucDeviceStatus);
            if (result) LOG_WARNING("UpdateCameraStatus Error On HandleUnifyCallBack. ErrorCode is 0x%04X.", result);
            return result;
        }));
    case NOTIFY_TYPE_DEVICE_LIST:
        return thenToPage(Apply<ASYNC_DEVLIST_INFO>(param, [&](auto& list) {
            if (list.ulResult == RAVO_OK) m_DeviceList.AddDevices(Entries(list));
            return RAVO_OK;
        }));
    case NOTIFY_TYPE_PTZ_LOCK_STATUS:
        return thenToPage(Apply<PTZ_STATUS_INFO>(param, [&](auto& status) {
            const uint32_t result = ProcPTZLock(status);
            if (result) LOG_WARNING("ProcPTZLock Failed On HandleUnifyCallBack. ErrorCode is 0x%04X.", result);
            return result;
        }));
    case NOTIFY_TYPE_MANUAL_RECORD_STATUS:
        return thenToPage(Apply<RAVO_RECORD_STATUS_LIST>(param, [&](auto& list) {
            UpdateRecordStatus(Entries(list), true);
            return RAVO_OK;
        }));
    case NOTIFY_TYPE_DECODER_STATUS:
        // Not under the bus lock: this thread also reads the answer for which its holder may be waiting.
        if (const auto* decoder = NotifyBody<HARD_DECODE_INFO>(param)) {
            StoreDecoder(*decoder);
            return Handled(param, UnifyCallBack(param));
        }
        return RAVO_ERROR_PARAM;

    case NOTIFY_TYPE_ERROR:
    case NOTIFY_TYPE_LOCAL_RECORD_LIMIT:
    case NOTIFY_TYPE_STREAM_STATUS:
    case NOTIFY_TYPE_ALARM_ACTION:
    case NOTIFY_TYPE_ASYNC_RECORD:
    case NOTIFY_TYPE_ASYNC_EVENT_RECORD:
    case NOTIFY_TYPE_RECORD_PROGRESS:
    case NOTIFY_TYPE_DOWNLOAD_PROGRESS:
    case NOTIFY_TYPE_STREAM_CALLBACK:
    case NOTIFY_TYPE_ASYNC_RESP:
    case NOTIFY_TYPE_DEVICE_RIGHT:
    case NOTIFY_TYPE_ACD_SWITCH_VIDEO_REQ:
    case NOTIFY_TYPE_ACD_PTZ_CONTROL_REQ: return Handled(param, UnifyCallBack(param));
    default:
        LOG_DEBUG("CControlBus::HandleUnifyCallBack:Undefined notifytype(0x%X)", param.ulNotifyType);
        return Handled(param, UnifyCallBack(param));
    }
}

uint32_t CControlBus::UnifyCallBack(UNIFY_CALLBACK_PARAM& param) const {
    if (m_UnifyCallBack.IsRegistered()) return m_UnifyCallBack.Forward(param);
    LOG_WARNING("Error From CControlBus::UnifyCallBack. UnifyCallBack's Fun is NULL.");
    return RAVO_OK;
}

void CControlBus::StoreDecoder(const HARD_DECODE_INFO& decoder) {
    const std::scoped_lock tables(m_tablesMutex);
    const std::string id(IDText(decoder.pszDecoderID));
    const auto [entry, added] = m_HarddecoderMap.insert_or_assign(id, decoder);
    if (added) {
        LOG_INFO("pHardDecodeInfo->pszDecoderID = %.20s, m_HarddecoderMap size = %d", id.c_str(),
                 static_cast<int>(m_HarddecoderMap.size()));
    } else {
        LOG_INFO("HandleUnifyCallBack In. DecoderID is %.20s.", id.c_str());
    }
}
