#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include "middleware/api/callback.h"
#include "middleware/api/streams.h"
#include "platform/sound/sound.h"
#include "platform/text/bytes.h"

/// Records the default microphone into a few buffers that take turns, and reports each filled buffer as one
/// frame of NOTIFY_TYPE_MEDIA_DATA, on the sound system's thread. Everything but that report is the owner's,
/// one call at a time: Init, RegisterCallBack, then Open and Close any number of times, Release.
class CWaveIn {
public:
    static constexpr AUDIO_DATA_FORMAT FORMAT{
        .ucFormat = 1, .ulSampleRate = 16000, .ucBitsPerSample = 16, .ucChannel = 1};
    /// The sound of one buffer: 40 ms.
    static constexpr uint16_t BLOCK_BYTES = 1280;
    static constexpr size_t BLOCK_SAMPLES = BLOCK_BYTES / sizeof(int16_t);

    ~CWaveIn() { Release(); }

    /// RAVO_ERROR_WAVEIN_NO_DEVICE without a microphone.
    uint32_t Init(uint32_t ulQueueSize);
    /// Closes a capture that is still open, so that no buffer is freed under the sound thread.
    uint32_t Release();
    uint32_t Open();
    /// Waits for a report that is under way; the buffers that come back meanwhile are neither reported nor queued.
    uint32_t Close();
    bool IsOpened() const { return m_input.IsOpen(); }
    /// Gives a reported buffer back to the device. A closed capture keeps it.
    uint32_t ReuseBuffer(size_t ulBuffer);
    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& info);
    /// The capture's format; zero before Init.
    uint32_t GetAudioFormat(AUDIO_DATA_FORMAT& format) const;

private:
    /// What the sound system tells about the device: its opening and closing, and each buffer it has filled.
    static void RavoWaveInProc(CWaveIn& self, uint32_t uMsg, size_t ulBuffer);
    /// The sound thread's: fills the buffer that is next in the queue, if there is one.
    void OnSamples(std::span<const int16_t> samples);

    CUnifyCallback m_callback;
    std::atomic<bool> m_bClosed = true;
    CSoundInput m_input;
    std::atomic<uint32_t> m_hWaveIn = 0;  ///< the device's number, for the sound thread's log
    uint32_t m_ulQueueSize = 0;
    std::vector<int16_t> m_buffers;  ///< m_ulQueueSize of BLOCK_BYTES, one after the other
    std::deque<size_t> m_queued;     ///< the buffers that the device may fill: the sound thread's while open
    std::vector<uint8_t> m_frame;    ///< the sound thread's
    AUDIO_DATA_FORMAT m_format{};
};

/// The microphone's volume from 0 to 100. The mixer is the process's own gain on the microphone, so there is
/// always one to open, and its setting outlasts this object as a sound card's would.
class CMixerVolume {
public:
    uint32_t Init();
    uint32_t Release() { return 0; }
    /// Takes the first mixer that has a volume control for the microphone.
    uint32_t Open();
    uint32_t Close();
    bool IsOpened() const { return m_bOpened; }

    /// Both directions cut off the fraction, so a value can read back one lower than it was set.
    uint32_t GetValue(int32_t& lValue) const;
    uint32_t SetValue(int32_t lValue);

private:
    uint32_t OpenMixer(uint32_t ulDevice);

    uint32_t m_ulDeviceCount = 0;
    bool m_bOpened = false;
};
