#pragma once

#include "middleware/api/streams.h"
#include "platform/sound/sound.h"
#include "platform/text/bytes.h"

/// Records the default microphone. Open and Close are the owner's, one at a time.
class CWaveIn {
public:
    static constexpr AUDIO_DATA_FORMAT FORMAT{
        .ucFormat = 1, .ulSampleRate = 16000, .ucBitsPerSample = 16, .ucChannel = 1};
    /// The sound of one frame: 40 ms.
    static constexpr uint16_t BLOCK_BYTES = 1280;

    /// Gets each frame on the sound system's thread, valid during the call.
    using Listener = std::function<void(ByteView)>;

    /// RAVO_ERROR_WAVEIN_NO_DEVICE without a microphone.
    static uint32_t Init();
    uint32_t Open(Listener listener);
    /// Waits for a running listener.
    uint32_t Close();
    bool IsOpened() const { return m_input.IsOpen(); }

private:
    CSoundInput m_input;
};

/// The microphone's volume from 0 to 100. It is a gain that the process applies, so there is always one to open,
/// and it outlasts this object as a sound card's would.
class CMixerVolume {
public:
    uint32_t Open();
    uint32_t Close();
    bool IsOpened() const { return m_bOpened; }

    /// Both directions round to the nearest step, so a value reads back as it was set.
    uint32_t GetValue(int32_t& lValue) const;
    uint32_t SetValue(int32_t lValue);

private:
    bool m_bOpened = false;
};
