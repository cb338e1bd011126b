#include "middleware/signalling/alarm_task.h"

#include "middleware/runtime/log.h"

namespace {

constexpr uint32_t PAUSE_MS = 2;

}  // namespace

bool CKroAlarmTask::Start(std::function<void(const CKroPacket&)> report, const void* pUserData) {
    m_report = std::move(report);
    m_pAlarmUserData = pUserData;
    if (ULX_CreateThread(m_thread, "kro-alarm", [this] { AlarmProc(); }) == ULX_OK) return true;
    LOG_ERROR("CKroAlarmTask::Start()ULX_OK != lResult Create Thread Failed!");
    return false;
}

void CKroAlarmTask::StopTask() {
    m_alarmQueue.close();
    ULX_SetEvent(m_exit);
    m_thread.Join();
}

bool CKroAlarmTask::PutAlarmData(AlarmMsgBlock block) {
    const uint32_t result = m_alarmQueue.pushBackEv(std::move(block));
    if (result == ULX_ERR_QUEUE_FULL) {
        LOG_WARNING("CKroAlarmTask::PutAlarmData()Alarm Queue is Full!");
    } else if (result != ULX_OK) {
        LOG_ERROR("CKroAlarmTask::PutAlarmData()Put Alarm Block Failed!");
    }
    return result == ULX_OK;
}

void CKroAlarmTask::AlarmProc() {
    for (AlarmMsgBlock block; m_alarmQueue.popFrontEv(block) == ULX_OK;) DisPacthAlarmPacket(block);
}

void CKroAlarmTask::DisPacthAlarmPacket(ByteView block) {
    bool bExit = false;
    CKroFramer().Feed(block, [&](ByteView message) {
        if (bExit) return;
        ReportAlarmPacket(CKroPacket(message));
        bExit = ULX_WaitEvent(m_exit, PAUSE_MS) == ULX_OK;
    });
}

void CKroAlarmTask::ReportAlarmPacket(const CKroPacket& alarm) {
    LOG_DEBUG("CKroAlarmTask::ReportAlarmPacket()CallBack Report Data ,UserData:0x%zx",
              reinterpret_cast<uintptr_t>(m_pAlarmUserData));
    m_report(alarm);
}
