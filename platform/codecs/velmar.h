#pragma once

// Our stand-in for the decoder maker's VelmarPlaybackSDK and VelmarAudioSDK. Players and outputs are owned
// objects: destroying one closes its session.

#include "platform/codecs/player.h"
#include "platform/sound/sound.h"

/// Null on failure. The picture size and the rate are the stream's own.
inline std::unique_ptr<CPlayer> CreateH264BitStreamPlayerWithSize(CPlayer::Pull pull) {
    return CPlayer::Create(std::move(pull));
}

/// The picture fills the window, and is painted again.
inline void SetOutputPosition(CPlayer& player, int32_t window) {
    player.Screen().Attach(window);
    player.Screen().Repaint();
}

inline void StartPlayback(CPlayer& player) {
    player.Play();
}

/// A packed device-independent bitmap; empty before the first picture.
inline std::vector<uint8_t> GetSnapShot(CPlayer& player) {
    return player.Screen().Snapshot();
}

/// An output of one channel at 8 kHz; null without a sound device.
inline std::unique_ptr<CSoundOutput> StartPlaybackAudio() {
    auto output = std::make_unique<CSoundOutput>();
    return output->Open() ? std::move(output) : nullptr;
}

inline void PlaybackAudioData(CSoundOutput& output, std::span<const int16_t> samples) {
    output.Play(samples);
}

/// Volumes are in percent; more than 100 is refused.
inline bool SetAudioPlaybackVolume(CSoundOutput& output, uint32_t percent) {
    if (percent <= 100) output.SetVolume(VolumeFromPercent(percent));
    return percent <= 100;
}

inline uint32_t GetAudioPlaybackVolume(const CSoundOutput& output) {
    return VolumeToPercent(output.GetVolume());
}
