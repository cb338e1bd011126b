#pragma once

#include <chrono>
#include <optional>

#include "middleware/api/streams.h"
#include "middleware/media/tuning.h"

/// Counts what a stream has brought, and says when a report is due.
class CMediaStatistics {
public:
    /// Whose period it keeps; it must outlive this object.
    void SetTuning(const MEDIA_TUNING& tuning) { m_pTuning = &tuning; }
    void AddBytes(size_t ulBytes);

    /// The counters with the amount of data and the rate filled in: once per period, the first time one period
    /// after the first bytes.
    std::optional<MEDIA_BASIC_INFO> TakeReport();

    /// The millisecond tick of the last report, as ULX_GetTicks counts; 0 before the first bytes.
    uint32_t LastReportTick() const {
        return m_ullBytes == 0 ? 0
                               : static_cast<uint32_t>(m_lastReport.time_since_epoch() / std::chrono::milliseconds(1));
    }

    MEDIA_BASIC_INFO m_stMediaInfo{};  ///< the owner keeps the counts of frames and packets here

private:
    const MEDIA_TUNING* m_pTuning = &ShippedTuning();
    uint64_t m_ullBytes = 0;  ///< a float would stop growing within a day
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastReport;
};
