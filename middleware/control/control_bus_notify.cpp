// What the layers below report: some of it ends here, some updates our state, the rest goes to the page.

#include "middleware/control/control_bus.h"

template <class Body>
uint32_t CControlBus::Apply(const UNIFY_CALLBACK_PARAM& param, auto handler) {
    Body* body = NotifyBody<Body>(param);
    if (!body) return RAVO_ERROR_PARAM;
    const CAutoLock lock(m_hMutex);
    return m_bIsInit ? handler(*body) : RAVO_ERROR_NOT_INIT;  // FreeQiv may have had the lock first.
}

uint32_t CControlBus::HandleUnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    auto* bus = ULX_DYNAMIC_CAST<CControlBus>(pUserData);
    if (!bus || !pParaInfo || !pParaInfo->pNotifyInfo) {
        LOG_ERROR("Some Param is NULL On HandleUnifyCallBack.");
        return RAVO_ERROR_NULL_POINTER;
    }
    const uint32_t result = bus->m_bIsInit ? bus->Dispatch(*pParaInfo) : RAVO_ERROR_NOT_INIT;
    LOG_AT(result ? LOG_LEVEL_INFO : LOG_LEVEL_DEBUG,
           "Exit  CControlBus::HandleUnifyCallBack(),NotifyType:0x%X, Result:0x%04X.", pParaInfo->ulNotifyType, result);
    return result;
}

uint32_t CControlBus::Dispatch(UNIFY_CALLBACK_PARAM& param) {
    const auto thenToPage = [&](uint32_t result) { return result ? result : UnifyCallBack(param); };

    switch (param.ulNotifyType) {
    case NOTIFY_TYPE_SERVER_TIME:
        if (const auto* time = NotifyBody<SERVER_TIME_INFO>(param)) {
            m_ServerClock.Set(time->ulServerTime);
            return RAVO_OK;
        }
        return RAVO_ERROR_PARAM;
    case NOTIFY_TYPE_MEDIA_PROGRESS:
        return Apply<MEDIA_PROGRESS_INFO>(param, [&](auto& report) { return NotifyProgress(report); });
    case NOTIFY_TYPE_MEDIA_PROGRESS_RSP:
        return Apply<MEDIA_PROGRESS_INFO>(
            param, [&](auto& report) { return m_pIQivStack->NotifySendMediaProgressReportRsp(report); });
    case NOTIFY_TYPE_VCR: return Apply<VCR_INFO>(param, [&](auto& request) { return ProcVCR(request); });
    case NOTIFY_TYPE_SHUTDOWN_STREAMS:
        return Apply<STREAM_ID_LIST>(param, [&](auto& streams) { return ProcShutDownStreams(streams); });
    case NOTIFY_TYPE_STREAM_REQUEST:
        return Apply<STREAM_REQUEST>(param, [&](auto& request) { return CallBackStreamRequest(request); });

    case NOTIFY_TYPE_DEVICE_STATUS:
        return thenToPage(Apply<DEVICE_STATUS_INFO>(param, [&](auto& report) {
            return m_DeviceList.UpdateCameraStatus(IDText(report.pszCameraID), report.ucDeviceStatus);
        }));
    case NOTIFY_TYPE_DEVICE_LIST:
        return thenToPage(Apply<ASYNC_DEVLIST_INFO>(param, [&](auto& list) {
            if (list.ulResult == RAVO_OK) m_DeviceList.AddDevices(Entries(list));
            return RAVO_OK;
        }));
    case NOTIFY_TYPE_PTZ_LOCK_STATUS:
        return thenToPage(Apply<PTZ_STATUS_INFO>(param, [&](auto& status) { return ProcPTZLock(status); }));
    case NOTIFY_TYPE_MANUAL_RECORD_STATUS:
        return thenToPage(Apply<RAVO_RECORD_STATUS_LIST>(param, [&](auto& list) {
            UpdateRecordStatus(Entries(list), true);
            return RAVO_OK;
        }));
    case NOTIFY_TYPE_DECODER_STATUS:
        // Not under the bus lock: this thread also reads the answer for which its holder may be waiting.
        if (const auto* decoder = NotifyBody<HARD_DECODE_INFO>(param)) {
            StoreDecoder(*decoder);
            return UnifyCallBack(param);
        }
        return RAVO_ERROR_PARAM;

    default: return UnifyCallBack(param);
    }
}

uint32_t CControlBus::UnifyCallBack(UNIFY_CALLBACK_PARAM& param) const {
    if (m_UnifyCallBack.IsRegistered()) return m_UnifyCallBack.Forward(param);
    LOG_WARNING("Error From CControlBus::UnifyCallBack. UnifyCallBack's Fun is NULL.");
    return RAVO_OK;
}

void CControlBus::StoreDecoder(const HARD_DECODE_INFO& decoder) {
    const std::scoped_lock tables(m_tablesMutex);
    m_HarddecoderMap[std::string(IDText(decoder.pszDecoderID))] = decoder;
}
