#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "middleware/api/playback.h"
#include "middleware/media/frame.h"

/// The last picture that a playback has shown; none at the start of a run.
class CLastPicture {
public:
    void Set(const KRO_MEDIA_FRAME_HEADER& frame) {
        m_bShown = true;
        m_ulTick = frame.nTimeTick;
    }

    /// The gap for CPlaybackPacer::WaitForTurn.
    std::optional<uint32_t> GapTo(const KRO_MEDIA_FRAME_HEADER& frame) const {
        if (frame.nVideoSize == 0) return 0;
        return m_bShown ? std::optional(frame.nTimeTick - m_ulTick) : std::nullopt;
    }

    bool IsAtOrAfter(const KRO_MEDIA_FRAME_HEADER& frame) const {
        return m_bShown && TicksBetween(m_ulTick, frame.nTimeTick) == 0;
    }

private:
    bool m_bShown = false;
    uint32_t m_ulTick = 0;
};

/// Speeds from RAVO_PLAYBACK_SPEED_QUARTER to RAVO_PLAYBACK_SPEED_FOURFOLD; pacing takes any other as the normal one.
bool IsKnownSpeed(uint32_t ulSpeed);

/// Decides when a playback's next frame is due. It holds what the operator's commands change: any thread gives
/// those, and one playback thread waits here.
class CPlaybackPacer {
public:
    using Clock = std::chrono::steady_clock;
    enum STATE : uint32_t { enPaused = 1, enPlaying, enStepping };

    /// The wait between two video frames whose ticks lie `ulGapMs` apart. A gap above a second is a cut in the
    /// recording and counts as 50 ms; an unknown speed is the normal one.
    static std::chrono::microseconds GetPlaybackDelay(uint32_t ulSpeed, uint32_t ulGapMs);

    /// Stop, and opcodes that are unknown, change nothing. A speed is kept as it is given.
    void Apply(const RAVO_PLAYBACK_COMMAND& command);
    /// From now on a speed that pacing does not know is set back to the normal one when the next frame is paced.
    void SettleUnknownSpeed() { m_bSettleSpeed = true; }
    /// Back to playing forward at the normal speed, with no seek pending.
    void Reset();

    STATE State() const;
    uint32_t Speed() const;
    bool IsBackward() const;

    /// Between these two the waits below work; otherwise they return false at once.
    void Start();
    void Stop();

    /// False once stopped.
    bool WaitWhilePaused();
    /// The second that a pending seek asks for. Each is handed out once.
    std::optional<uint32_t> TakeSeek();
    /// Waits until a picture is due: its gap to the one before, scaled by the speed, after `lastSent`, when that one
    /// went out; while stepping, the step's interval from now. No gap means at once; a gap of 0 is sound or more of
    /// the same picture, which neither waits nor counts as a step. Only the stop ends the wait early, and a command
    /// the wait of a step, which may be long. False once stopped: the frame is not to go out.
    bool WaitForTurn(std::optional<uint32_t> gapMs, Clock::time_point lastSent);

    /// Waits for Nudge or a command, at most until `limit`.
    void WaitForNudge(std::optional<Clock::time_point> limit = {});
    void Nudge();

private:
    template <class Change>
    void Update(Change change);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bSettleSpeed = false;
    bool m_bRunning = false;
    bool m_bNudged = false;
    bool m_bBackward = false;
    STATE m_state = enPlaying;
    uint32_t m_ulSpeed = RAVO_PLAYBACK_SPEED_NORMAL;
    uint32_t m_ulStepInterval = 0;
    std::optional<uint32_t> m_seek;
    uint64_t m_ullCommands = 0;  ///< given so far, so that a step's wait sees a new one
};
