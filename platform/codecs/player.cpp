/*
 * One thread pulls access units, decodes each, then hands every picture to the screen, the counter
 * and the listener in turn. It ends when the pull yields nothing.
 */
#include "platform/codecs/player.h"

#include <pthread.h>

std::unique_ptr<CPlayer> CPlayer::Create(Pull pull, Listener listener) {
    auto player = std::make_unique<CPlayer>();
    player->m_pull = std::move(pull);
    player->m_listener = std::move(listener);
    return player->m_decoder.Qo264DecCreate(false) ? std::move(player) : nullptr;
}

void CPlayer::Play() {
    std::call_once(m_started, [this] { m_thread = std::jthread([this] { Run(); }); });
}

void CPlayer::Run() {
    pthread_setname_np(pthread_self(), "player");
    while (const auto unit = m_pull()) {
        // Calls without data drain the unit's remaining pictures before the next pull.
        for (auto decoded = m_decoder.Qo264DecFrame(*unit); decoded; decoded = m_decoder.Qo264DecFrame()) {
            m_screen.Show(decoded->picture);
            ++m_playedFrames;
            if (m_listener) m_listener(decoded->picture);
        }
    }
}
