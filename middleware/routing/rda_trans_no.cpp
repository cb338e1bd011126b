/*
 * Gives out random 16-bit numbers and remembers for each the connection it was taken for and its
 * deadline. Take, Answer and IsOutstanding first drop what has expired, so no timer is needed. One
 * mutex guards the map.
 */
#include "middleware/routing/rda_trans_no.h"

#include <sys/random.h>

namespace {

/// Unpredictable to whoever sees the numbers that came before.
uint16_t RandomNumber() {
    // Tries again when the call is interrupted or comes up short.
    uint16_t number = 0;
    while (getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number)) continue;
    return number;
}

}  // namespace

uint16_t CRDATransNo::Take(const DecoderConn& pConn, std::chrono::milliseconds life) {
    const Clock::time_point now = Clock::now();
    const std::lock_guard lock(m_mutex);
    DropExpired(now);
    // At most a few hundred are awaited at once, so a free number comes at the first draw or soon after.
    uint16_t number = RandomNumber();
    while (m_awaited.contains(number)) number = RandomNumber();
    m_awaited.emplace(number, AWAITED{pConn.get(), now + life});
    return number;
}

bool CRDATransNo::Answer(const DecoderConn& pConn, uint16_t usPackID) {
    const std::lock_guard lock(m_mutex);
    DropExpired(Clock::now());
    const auto awaited = m_awaited.find(usPackID);
    // A number that arrives on the wrong connection stays awaited for the right one. Numbers taken
    // for no connection fail here for any sender.
    if (awaited == m_awaited.end() || !pConn || awaited->second.pConn != pConn.get()) return false;
    m_awaited.erase(awaited);
    return true;
}

void CRDATransNo::Release(uint16_t usPackID) {
    const std::lock_guard lock(m_mutex);
    m_awaited.erase(usPackID);
}

bool CRDATransNo::IsOutstanding(uint16_t usPackID) {
    const std::lock_guard lock(m_mutex);
    DropExpired(Clock::now());
    return m_awaited.contains(usPackID);
}

void CRDATransNo::Forget(const DecoderConn& pConn) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_awaited, [&](const auto& awaited) { return awaited.second.pConn == pConn.get(); });
}

// The caller holds m_mutex. A number is gone at its deadline, not just after it.
void CRDATransNo::DropExpired(Clock::time_point now) {
    std::erase_if(m_awaited, [&](const auto& awaited) { return awaited.second.until <= now; });
}
