#pragma once

// The sound card, as signed 16-bit samples of one channel. It is one shared library, so that every plug-in and
// control of the process mixes into one device. A machine without sound only makes Open answer false.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#pragma GCC visibility push(default)

/// Where the sound system's own messages go, such as the sound library's complaint that there is no card: one line
/// a call, on the thread that caused it. They never reach the terminal; with no sink (as at first) they are dropped.
/// Any thread may set it.
using SoundSystemLog = void (*)(const char* line);
void SetSoundSystemLog(SoundSystemLog sink);

/// Volumes are software gain, from 0 (silence) to this (unchanged).
constexpr uint32_t FULL_VOLUME = 65535;

constexpr uint32_t VolumeFromPercent(uint32_t percent) {
    return percent >= 100 ? FULL_VOLUME : (percent * FULL_VOLUME + 50) / 100;
}

constexpr uint32_t VolumeToPercent(uint32_t volume) {
    return (volume * 100 + FULL_VOLUME / 2) / FULL_VOLUME;
}

/// One voice of the process's sound output. Any thread may call it, and playing never waits.
class CSoundOutput {
public:
    static constexpr int SAMPLE_RATE = 8000;

    /// Beyond `maxQueuedSeconds` the oldest samples are dropped, so that sound cannot fall ever further behind.
    explicit CSoundOutput(int maxQueuedSeconds = 2);
    ~CSoundOutput();

    /// Whether the machine has a device to play on, without opening it.
    static bool HasDevice();

    /// Harmless when open already.
    bool Open();
    /// Drops what has not been played. The volume stays.
    void Close();
    bool IsOpen() const;

    /// Queues the samples; a closed output drops them.
    void Play(std::span<const int16_t> samples);
    /// Replaces what is queued by `samples`, repeated until Close.
    void Loop(std::span<const int16_t> samples);

    void SetVolume(uint32_t volume);
    uint32_t GetVolume() const;

    struct CVoice;

private:
    const std::unique_ptr<CVoice> m_voice;
};

/// The default microphone. Open and Close are the owner's, one at a time.
class CSoundInput {
public:
    /// Runs on the sound thread; the samples are valid during the call.
    using Listener = std::function<void(std::span<const int16_t>)>;

    CSoundInput();
    ~CSoundInput();

    static bool HasDevice();

    /// Why the last Open failed, for the log.
    enum FAULT : uint32_t { enNoFault, enNoSoundSystem, enDeviceRefused };

    /// Starts handing `listener` blocks of exactly `blockSamples`.
    bool Open(int sampleRate, int blockSamples, Listener listener);
    /// Waits for a running listener, which therefore must not call it.
    void Close();
    bool IsOpen() const { return m_capture != nullptr; }
    FAULT LastFault() const { return m_fault; }
    /// The sound system's number of the open device; 0 when closed.
    uint32_t DeviceId() const;

    /// The microphone's volume belongs to the process, as a mixer's does, and is full at first. For any thread.
    static void SetVolume(uint32_t volume);
    static uint32_t GetVolume();

private:
    struct CCapture;
    std::unique_ptr<CCapture> m_capture;
    FAULT m_fault = enNoFault;
};

#pragma GCC visibility pop
