#include "middleware/routing/gress_net.h"

#include "middleware/runtime/log.h"

uint32_t CGressNet::Init(const INIT_PARAM_INFO& initParam, uint32_t bConsole) {
    if (m_bInitOK) {
        LOG_ERROR("Leave CGressNet::Init() m_bInitOK = TRUE CGressNet Already Inited!");
        return RAVO_ERROR_ALREADY_INIT;
    }
    m_InitParam = initParam;
    m_bStopDispatch = true;
    m_bConsole = bConsole;
    m_bInitOK = true;
    return RAVO_OK;
}

uint32_t CGressNet::RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo) {
    if (m_callback.Register(cbInfo) != RAVO_OK) {
        LOG_WARNING("CGressNet::RegisterCallBack() Unsupportted CallBackType(%d)!", cbInfo.ulCallbackType);
    }
    return RAVO_OK;
}

uint32_t CGressNet::Run() {
    if (!m_bInitOK) return RAVO_ERROR_NOT_INIT;
    m_bStopDispatch = false;
    if (const uint32_t result =
            ULX_CreateThread(m_DispatchThread, "ravo-dispatch", [this] { DispatchStreamDataEntry(this); })) {
        LOG_ERROR("CGressNet::Run, ULX_CreateThread fail, Err:0x%x", result);
        return RAVO_ERROR_CREATE_THREAD;
    }
    if (const uint32_t result = RunNotifyEvThd()) {
        LOG_ERROR("CGressNet::Run, RunNotifyEvThd fail, Err:0x%x", result);
        return RAVO_ERROR_CREATE_THREAD;
    }
    m_bRunning = true;
    return RAVO_OK;
}

uint32_t CGressNet::Exit() {
    if (!m_bInitOK) return RAVO_OK;
    // A business filed before Run holds gresses all the same.
    if (m_bRunning || !m_BusinessGressMap.empty()) {
        const CAutoLock bus(*m_InitParam.pBusLock);
        StopAllBusiness();
    }
    // A thread whose partner did not start is stopped all the same: both use the hub.
    if (m_DispatchThread.IsStarted()) {
        m_bStopDispatch = true;
        if (PushDataBack({}, INDICATOR_STOP_DISPATCH_THEAD, {}) != RAVO_OK) m_SynchronizedStreamDataQueue.close();
        m_DispatchThread.Join();
    }
    ExitNotifyEvThd();
    m_bRunning = false;

    int32_t lSynchronizedStreamDataQueueNr = 0;
    // No producer is left to wait for.
    for (DispatchItem item; m_SynchronizedStreamDataQueue.popFrontEv(item, 0, false) == ULX_OK;) {
        ++lSynchronizedStreamDataQueueNr;
    }
    m_bInitOK = false;
    LOG_INFO("Leave CGressNet::Exit lSynchronizedStreamDataQueueNr %d", lSynchronizedStreamDataQueueNr);
    return RAVO_OK;
}
