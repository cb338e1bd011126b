/*
 * Keeps the playback state that commands change and makes the playback thread wait until its next
 * frame is due. Changes go through Update, which alters the state under the mutex and wakes the
 * waits; each wait then checks its own condition again. Start has to come before the waits, and
 * Stop ends them.
 */
#include "middleware/media/playback_pacer.h"

#include <utility>

namespace {

constexpr uint32_t MAX_FRAME_GAP_MS = 1000;
constexpr uint32_t CUT_GAP_MS = 50;

uint32_t KnownSpeed(uint32_t ulSpeed) {
    return IsKnownSpeed(ulSpeed) ? ulSpeed : RAVO_PLAYBACK_SPEED_NORMAL;
}

}  // namespace

bool IsKnownSpeed(uint32_t ulSpeed) {
    return ulSpeed >= RAVO_PLAYBACK_SPEED_QUARTER && ulSpeed <= RAVO_PLAYBACK_SPEED_FOURFOLD;
}

// At two levels above the quarter speed a gap of 40 ms gives 40 * 4 / 4 = 40 ms. Microseconds keep
// the fraction: 33 ms at four levels above gives 8250 us. In backward play the unsigned gap wraps
// to a huge number, so it counts as a cut and gives 50 ms before scaling.
std::chrono::microseconds CPlaybackPacer::GetPlaybackDelay(uint32_t ulSpeed, uint32_t ulGapMs) {
    const std::chrono::microseconds gap = std::chrono::milliseconds(ulGapMs > MAX_FRAME_GAP_MS ? CUT_GAP_MS : ulGapMs);
    // Each level is twice as fast as the one below it.
    return gap * 4 / (1 << (KnownSpeed(ulSpeed) - RAVO_PLAYBACK_SPEED_QUARTER));
}

template <class Change>
void CPlaybackPacer::Update(Change change) {
    const std::lock_guard lock(m_mutex);
    change();
    // Remembers a change that comes before WaitForNudge is entered, which the notification alone
    // would lose.
    m_bNudged = true;
    m_changed.notify_all();
}

void CPlaybackPacer::Apply(const RAVO_PLAYBACK_COMMAND& command) {
    const uint32_t ulValue = command.ulOperParam;
    Update([&] {
        // Counted for any opcode, so even one that the switch does not handle ends a step's wait.
        ++m_ullCommands;
        switch (command.ucOperCode) {
        case RAVO_PLAYBACK_OPERCODE_SPEED: m_ulSpeed = ulValue; break;
        case RAVO_PLAYBACK_OPERCODE_DROP: m_seek = ulValue; break;
        case RAVO_PLAYBACK_OPERCODE_PAUSE:
            // Stepping is not turned into a pause.
            if (m_state == enPlaying) m_state = enPaused;
            break;
        case RAVO_PLAYBACK_OPERCODE_CONTINUE:
        case RAVO_PLAYBACK_OPERCODE_BACKPLAY:
            m_state = enPlaying;
            m_bBackward = command.ucOperCode == RAVO_PLAYBACK_OPERCODE_BACKPLAY;
            break;
        case RAVO_PLAYBACK_OPERCODE_STEP:
            m_state = enStepping;
            m_bBackward = false;
            m_ulStepInterval = ulValue;
            break;
        }
    });
}

void CPlaybackPacer::Reset() {
    Update([&] {
        m_state = enPlaying;
        m_bBackward = false;
        m_ulSpeed = RAVO_PLAYBACK_SPEED_NORMAL;
        m_seek.reset();
    });
}

void CPlaybackPacer::Start() {
    Update([&] { m_bRunning = true; });
}

void CPlaybackPacer::Stop() {
    Update([&] { m_bRunning = false; });
}

void CPlaybackPacer::Nudge() {
    Update([] {});
}

CPlaybackPacer::STATE CPlaybackPacer::State() const {
    const std::lock_guard lock(m_mutex);
    return m_state;
}

uint32_t CPlaybackPacer::Speed() const {
    const std::lock_guard lock(m_mutex);
    return m_ulSpeed;
}

bool CPlaybackPacer::IsBackward() const {
    const std::lock_guard lock(m_mutex);
    return m_bBackward;
}

std::optional<uint32_t> CPlaybackPacer::TakeSeek() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_seek, std::nullopt);
}

bool CPlaybackPacer::WaitWhilePaused() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bRunning || m_state != enPaused; });
    return m_bRunning;
}

void CPlaybackPacer::WaitForNudge(std::optional<Clock::time_point> limit) {
    std::unique_lock lock(m_mutex);
    const auto isNudged = [this] { return m_bNudged || !m_bRunning; };
    limit ? void(m_changed.wait_until(lock, *limit, isNudged)) : m_changed.wait(lock, isNudged);
    m_bNudged = false;
}

bool CPlaybackPacer::WaitForTurn(std::optional<uint32_t> gapMs, Clock::time_point lastSent) {
    std::unique_lock lock(m_mutex);
    // An absent gap is not equal to 0, so a first picture passes on to the step handling below.
    if (gapMs == 0u || !m_bRunning) return m_bRunning;
    if (m_bSettleSpeed) m_ulSpeed = KnownSpeed(m_ulSpeed);
    const auto isStopped = [this] { return !m_bRunning; };
    if (m_state != enStepping) {
        // The time runs from lastSent, so work done since then shortens the wait, and a late frame
        // goes out at once.
        if (gapMs) m_changed.wait_until(lock, lastSent + GetPlaybackDelay(m_ulSpeed, *gapMs), isStopped);
        return m_bRunning;
    }
    if (m_ulStepInterval == 0) {
        // An interval of 0 lets this one picture out; the next WaitWhilePaused then blocks until a
        // command leaves the pause.
        m_state = enPaused;
        return true;
    }
    const uint64_t ullCommands = m_ullCommands;
    m_changed.wait_until(lock, Clock::now() + std::chrono::milliseconds(m_ulStepInterval),
                         [&] { return !m_bRunning || m_ullCommands != ullCommands; });
    return m_bRunning;
}
