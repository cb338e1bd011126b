/*
 * Captures microphone sound in blocks and hands each to the registered callback as an audio frame,
 * and maps a volume from 0 to 100 onto the process's gain. CWaveIn needs Init before Open. From
 * then on the sound thread takes a buffer's index from the queue, fills the buffer, raises the
 * frame and puts the index back. CMixerVolume shares no state with it, and must be opened before
 * its value can be read or set.
 */
#include "middleware/media/microphone.h"

#include <utility>

#include "middleware/media/fail.h"
#include "middleware/media/frame.h"

namespace {

// What the sound system tells a capture's callback.
constexpr uint32_t MM_WIM_OPEN = 0x3BE;
constexpr uint32_t MM_WIM_CLOSE = 0x3BF;
// The only one of the three that brings a buffer; the other two are just logged.
constexpr uint32_t MM_WIM_DATA = 0x3C0;

// The top of the callers' scale, whereas FULL_VOLUME is the top of the sound system's.
constexpr int32_t MAX_VOLUME = 100;

/// The process's gain on the microphone is its one mixer, with one destination and the volume control on it.
constexpr uint32_t MIXER_DEVICE_COUNT = 1;
constexpr uint32_t MIXER_DESTINATION_COUNT = 1;
constexpr const char* MIXER_NAME = "Microphone gain";
constexpr const char* VOLUME_CONTROL_NAME = "Microphone Volume";
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

/// What the sound system says of itself, such as that there is no card, is for whoever reads the log closely.
[[gnu::constructor]] void LogTheSoundSystemOnLoad() {
    // The line is passed as an argument and not as the format, so a percent sign in it does no
    // harm.
    SetSoundSystemLog([](const char* line) { LOG_DEBUG("%s", line); });
}

}  // namespace

// Both checks come before anything is changed, so a refused call leaves an earlier setup, even an
// open capture, as it was.
uint32_t CWaveIn::Init(uint32_t ulQueueSize) {
    if (ulQueueSize == 0) return MEDIA_FAIL(RAVO_ERROR_PARAM, "ulQueueSize Must Greater Than 0 On Init WaveIn.");
    if (!CSoundInput::HasDevice()) {
        return MEDIA_FAIL(RAVO_ERROR_WAVEIN_NO_DEVICE, "There's No WaveIn Device On Init WaveIn.");
    }
    LOG_INFO("Init WaveIn Start. ulQueueSize is %d.", ulQueueSize);
    // Closes a running capture before its buffers are replaced. It also sets the queue size to 0,
    // so the new size has to be stored afterwards.
    Release();
    m_ulQueueSize = ulQueueSize;
    // One block of memory for all buffers: buffer i starts at sample i * BLOCK_SAMPLES. The
    // product is formed in size_t, so it does not wrap at 32 bits.
    m_buffers.assign(size_t{ulQueueSize} * BLOCK_SAMPLES, 0);
    m_format = FORMAT;
    LOG_INFO("Init WaveIn End. ulQueueSize is %d.", ulQueueSize);
    return RAVO_OK;
}

// Can be called in any state. The callback stays registered, but opening fails until the next Init
// brings new buffers.
uint32_t CWaveIn::Release() {
    if (IsOpened()) Close();
    m_buffers = {};
    m_queued.clear();
    m_ulQueueSize = 0;
    return RAVO_OK;
}

uint32_t CWaveIn::Open() {
    LOG_INFO("Open WaveIn Start.");
    if (IsOpened()) {
        return MEDIA_FAIL(RAVO_ERROR_WAVEIN_ALREADY_OPEN, "WaveIn Has Already Opened On WaveIn ReuseBuffer.");
    }
    // No buffers means that Init has not run, or that Release has undone it.
    if (m_buffers.empty()) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "m_pWhdrIn is NULL On WaveIn ReuseBuffer.");

    // Every buffer is the device's before it starts, as the sound thread alone takes them from then on.
    m_queued.clear();
    for (size_t i = 0; i < m_ulQueueSize; ++i) m_queued.push_back(i);
    // Cleared before the device opens, because sound may arrive before that call returns, and
    // blocks are dropped while this is set.
    m_bClosed = false;
    if (!m_input.Open(m_format.ulSampleRate, BLOCK_SAMPLES,
                      [this](std::span<const int16_t> samples) { OnSamples(samples); })) {
        m_bClosed = true;
        return MEDIA_FAIL(RAVO_ERROR_WAVEIN_OPEN_FAILED, "waveInOpen Error On Open WaveIn. ErrorCode is 0x%04x.",
                          m_input.LastFault());
    }
    m_hWaveIn = m_input.DeviceId();
    RavoWaveInProc(*this, MM_WIM_OPEN, 0);
    LOG_INFO("Open WaveIn End.");
    return RAVO_OK;
}

uint32_t CWaveIn::Close() {
    LOG_INFO("Close WaveIn Start.");
    if (!IsOpened()) return MEDIA_FAIL(RAVO_ERROR_WAVEIN_NOT_OPEN, "WaveIn Has't Opened On Close WaveIn.");
    // Before the device goes, so that what it hands back meanwhile is ignored.
    m_bClosed = true;
    m_input.Close();
    // The device's number is cleared only after this, so that the log line can still show it.
    RavoWaveInProc(*this, MM_WIM_CLOSE, 0);
    m_hWaveIn = 0;
    LOG_INFO("Close WaveIn Start. RetCode is 0x%04x.", RAVO_OK);
    return RAVO_OK;
}

// After a close the index is simply dropped. The next Open fills the queue with every index again,
// so one put back now would be in it twice.
uint32_t CWaveIn::ReuseBuffer(size_t ulBuffer) {
    if (m_bClosed) {
        LOG_INFO("WaveIn Has Closed On WaveIn ReuseBuffer.");
        return RAVO_OK;
    }
    m_queued.push_back(ulBuffer);
    return RAVO_OK;
}

// The callback object decides whether the type is acceptable; its refusal is turned into a
// parameter error here.
uint32_t CWaveIn::RegisterCallBack(const CALLBACK_FUN_INFO& info) {
    LOG_INFO("WaveIn RegisterCallBack Start.");
    if (m_callback.Register(info) != RAVO_OK) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM,
                          "pCallBackInfo->ulCallbackType(0x%04X) Invalidate On WaveIn RegisterCallBack.",
                          info.ulCallbackType);
    }
    LOG_INFO("WaveIn RegisterCallBack End.");
    return RAVO_OK;
}

uint32_t CWaveIn::GetAudioFormat(AUDIO_DATA_FORMAT& format) const {
    format = m_format;
    return RAVO_OK;
}

void CWaveIn::OnSamples(std::span<const int16_t> samples) {
    // With every buffer out, the device has nowhere to put the sound.
    if (m_queued.empty()) return;
    const size_t ulBuffer = m_queued.front();
    m_queued.pop_front();
    // Samples beyond BLOCK_SAMPLES are cut off, as they would run into the next buffer.
    std::ranges::copy(samples.first(std::min(samples.size(), BLOCK_SAMPLES)),
                      m_buffers.begin() + ulBuffer * BLOCK_SAMPLES);
    RavoWaveInProc(*this, MM_WIM_DATA, ulBuffer);
}

// Runs on the sound thread for data, and on the caller's thread for opening and closing.
void CWaveIn::RavoWaveInProc(CWaveIn& self, uint32_t uMsg, size_t ulBuffer) {
    LOG_INFO("RavoWaveInProc Start. hwi is 0x%04X. uMsg is %d, dwParam2 is 0x%08X.", self.m_hWaveIn.load(), uMsg, 0);
    if (uMsg != MM_WIM_DATA) return LOG_INFO("RavoWaveInProc End. MSG is Not MM_WIM_DATA.");
    // Close sets this flag first, so a block that arrives while the device shuts down gets no
    // further than here.
    if (self.m_bClosed) return LOG_INFO("RavoWaveInProc End. CWaveIn Has Closed.");
    if (!self.m_callback.IsRegistered()) {
        return LOG_ERROR("RavoWaveInProc:pobjWaveIn->m_pUnifyCallBackFun is Null");
    }

    const std::span samples(self.m_buffers.data() + ulBuffer * BLOCK_SAMPLES, BLOCK_SAMPLES);
    // The same vector serves every block. The notification only points into it, so a receiver that
    // needs the sound later has to copy it before returning.
    self.m_frame.clear();
    CByteWriter writer(self.m_frame);
    KRO_MEDIA_FRAME_HEADER{.nAudioSize = BLOCK_BYTES}.Write(writer);
    // Written sample by sample, so that the byte order is the writer's and not the machine's.
    for (const int16_t sample : samples) writer.U16(static_cast<uint16_t>(sample));
    const NOTIFY_MEDIA_DATA body{0, self.m_frame.data(), static_cast<uint32_t>(self.m_frame.size())};
    // A receiver's error is only logged: the block is not raised again, and its buffer still goes
    // back to the queue.
    if (const uint32_t ulResult = self.m_callback.Raise(NOTIFY_TYPE_MEDIA_DATA, body)) {
        LOG_ERROR("CallBack Error On RavoWaveInProc. ErrorCode is 0x%04X.", ulResult);
    }
    self.ReuseBuffer(ulBuffer);
    LOG_INFO("RavoWaveInProc End.");
}

uint32_t CMixerVolume::Init() {
    LOG_INFO("Init MixerVolume Start.");
    m_ulDeviceCount = MIXER_DEVICE_COUNT;
    LOG_INFO("Init MixerVolume End.");
    return RAVO_OK;
}

// Stops at the first mixer that opens. If none does, the last one's error is returned.
uint32_t CMixerVolume::Open() {
    if (m_bOpened) return MEDIA_FAIL(RAVO_ERROR_MIXER_ALREADY_OPEN, "MixerVolume Has Opened On Open.");
    LOG_INFO("Open MixerVolume Start.");
    uint32_t ulResult = RAVO_OK;
    for (uint32_t ulDevice = 0; ulDevice < m_ulDeviceCount; ++ulDevice) {
        ulResult = OpenMixer(ulDevice);
        LOG_INFO("mixerOpen %d Result is 0x%04x", ulDevice, ulResult);
        if (ulResult == RAVO_OK) break;
    }
    LOG_INFO("Open MixerVolume End.");
    return ulResult;
}

// Touches no device: it marks the mixer as open and logs the fixed description of the one control.
// The device number makes no difference.
uint32_t CMixerVolume::OpenMixer(uint32_t) {
    m_bOpened = true;
    LOG_INFO("Mixer's Name is %s, Count of Destinations is %d.", MIXER_NAME, MIXER_DESTINATION_COUNT);
    LOG_INFO(
        "Volume Ctrl's Name is %s, Type is 0x%08X, fdwControl is 0x%08X, cMultipleItems is %d, Min is %d, Max is %d, "
        "Step is %d.",
        VOLUME_CONTROL_NAME, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, 0, FULL_VOLUME, FULL_VOLUME);
    return RAVO_OK;
}

// The gain stays as it was last set; only further reading and setting are refused.
uint32_t CMixerVolume::Close() {
    if (!m_bOpened) return MEDIA_FAIL(RAVO_ERROR_MIXER_NOT_OPEN, "MixerVolume Has't Opened On Close.");
    LOG_INFO("Close MixerVolume Start.");
    m_bOpened = false;
    LOG_INFO("Close MixerVolume End. RetCode is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CMixerVolume::GetValue(int32_t& lValue) const {
    if (!m_bOpened) return MEDIA_FAIL(RAVO_ERROR_MIXER_NOT_OPEN, "MixerVolume Has't Opened On GetValue.");
    LOG_INFO("MixerVolume GetValue Start.");
    // Multiplied before dividing, as the quotient alone would be 0 for anything below full volume.
    // The result is rounded down, here and in SetValue, so a value can read back slightly lower
    // than it was set.
    lValue = static_cast<int32_t>(CSoundInput::GetVolume()) * MAX_VOLUME / static_cast<int32_t>(FULL_VOLUME);
    LOG_INFO("MixerVolume GetValue End. Value is %d.", lValue);
    return RAVO_OK;
}

// The range is checked before the state, so 101 is a parameter error even on a closed mixer. Both
// ends are allowed and map exactly: 0 to 0, and 100 to FULL_VOLUME.
uint32_t CMixerVolume::SetValue(int32_t lValue) {
    LOG_INFO("MixerVolume SetValue Start. lValue is %d.", lValue);
    if (lValue < 0 || lValue > MAX_VOLUME) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "lValue Invalidate On MixerVolume SetValue.");
    }
    if (!m_bOpened) return MEDIA_FAIL(RAVO_ERROR_MIXER_NOT_OPEN, "MixerVolume Has't Opened On SetValue.");
    CSoundInput::SetVolume(static_cast<uint32_t>(lValue * static_cast<int32_t>(FULL_VOLUME) / MAX_VOLUME));
    LOG_INFO("MixerVolume SetValue End.");
    return RAVO_OK;
}
