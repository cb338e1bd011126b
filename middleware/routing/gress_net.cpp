#include "middleware/routing/gress_net.h"

#include "middleware/runtime/log.h"

CGressNet::CGressNet(const INIT_PARAM_INFO& param, bool bTVWall) : m_InitParam(param), m_bTVWall(bTVWall) {}

uint32_t CGressNet::Run() {
    uint32_t result = ULX_CreateThread(m_DispatchThread, "ravo-dispatch", [this] { DispatchStreamData(); });
    if (result == ULX_OK) result = ULX_CreateThread(m_NotifyThread, "ravo-reports", [this] { ProcNotifyEvThd(); });
    if (result == ULX_OK) return RAVO_OK;
    LOG_ERROR("CGressNet::Run, ULX_CreateThread fail, Err:0x%x", result);
    return RAVO_ERROR_CREATE_THREAD;
}

void CGressNet::Exit() {
    {
        const CAutoLock bus(*m_InitParam.pBusLock);
        StopAllBusiness();
    }
    m_SynchronizedStreamDataQueue.close();
    m_GressNetEvQueue.close();
    m_DispatchThread.Join();
    m_NotifyThread.Join();
}
