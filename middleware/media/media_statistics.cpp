/*
 * Sums up a stream's bytes and turns them into a total and a mean rate once a period has passed.
 */
#include "middleware/media/media_statistics.h"

void CMediaStatistics::AddBytes(size_t ulBytes) {
    // The clock starts with the first bytes, not with the object.
    if (m_ullBytes == 0) m_start = m_lastReport = std::chrono::steady_clock::now();
    m_ullBytes += ulBytes;
}

std::optional<MEDIA_BASIC_INFO> CMediaStatistics::TakeReport() {
    const auto now = std::chrono::steady_clock::now();
    if (m_ullBytes == 0 || now - m_lastReport < std::chrono::milliseconds(m_pTuning->ulStatisticsPeriodMs)) {
        return {};
    }
    m_lastReport = now;

    const double kilobits = static_cast<double>(m_ullBytes) * 8 / 1024;
    // Measured from the start, not the last report: 131072 bytes in 2 seconds are 1024 kilobits,
    // at 512 per second.
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    m_stMediaInfo.RecvTotalData = static_cast<float>(kilobits);
    m_stMediaInfo.BitperSecond = seconds > 0 ? static_cast<float>(kilobits / seconds) : 0;
    return m_stMediaInfo;
}
