#pragma once

#include <atomic>
#include <thread>

#include "platform/codecs/qo_h264dec.h"
#include "platform/codecs/screen.h"

/// Decodes and shows H.264 on a thread of its own, as fast as it comes. Both outside playback libraries' stand-ins
/// are faces on this.
class CPlayer {
public:
    /// Waits for the next access unit; nothing ends the playing.
    using Pull = std::function<std::optional<std::vector<uint8_t>>()>;
    /// Told of each picture, on the player's thread.
    using Listener = std::function<void(const CPicture&)>;

    /// Null when no decoder can be made.
    static std::unique_ptr<CPlayer> Create(Pull pull, Listener listener = {});

    /// Harmless when playing already. The owner must make `pull` end before it destroys the player.
    void Play();

    CScreen& Screen() { return m_screen; }
    uint32_t PlayedFrames() const { return m_playedFrames; }

private:
    void Run();

    Pull m_pull;
    Listener m_listener;
    CQo264Decoder m_decoder;
    CScreen m_screen;
    std::atomic<uint32_t> m_playedFrames = 0;
    std::once_flag m_started;
    std::jthread m_thread;
};
