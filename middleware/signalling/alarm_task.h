#pragma once

#include "middleware/signalling/packet.h"

/// Whole alarm messages, end to end.
using AlarmMsgBlock = std::vector<uint8_t>;
inline constexpr size_t ALARM_BLOCK_MAXSIZE = 1 << 20;

/// Hands alarms on from a thread of its own, in order and 2 ms apart, so that a burst holds up neither
/// the answers nor the page.
class CKroAlarmTask {
public:
    ~CKroAlarmTask() { StopTask(); }

    /// `pUserData` names the receiver in the log.
    bool Start(std::function<void(const CKroPacket& alarm)> report, const void* pUserData);
    /// Ends the thread for good, after the alarm that it is handing on. The others are dropped.
    void StopTask();

    /// Never waits: false, and the block is lost, when too many are queued.
    bool PutAlarmData(AlarmMsgBlock block);

private:
    static constexpr size_t QUEUE_LIMIT = 1024;

    void AlarmProc();
    void DisPacthAlarmPacket(ByteView block);
    void ReportAlarmPacket(const CKroPacket& alarm);

    std::function<void(const CKroPacket&)> m_report;
    const void* m_pAlarmUserData = nullptr;
    CSyncQueue<AlarmMsgBlock> m_alarmQueue{QUEUE_LIMIT};
    ULX_EVENT m_exit;
    ULX_THREAD m_thread;
};
