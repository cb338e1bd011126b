#include "platform/sound/sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

constexpr int OUTPUT_BLOCK = 256;
/// A voice that ran dry gathers this many blocks before it sounds again, so that jitter is not heard as crackle.
constexpr int BLOCKS_TO_GATHER = 3;

/// Held around calls into SDL, whose opening and closing are not thread-safe. Never taken on a sound thread.
class CSdlLock {
public:
    /// SDL keeps an error text for each thread, and by itself frees only those of its own threads.
    ~CSdlLock() { SDL_TLSCleanup(); }

private:
    static inline std::mutex s_mutex;
    const std::lock_guard<std::mutex> m_lock{s_mutex};
};

std::atomic<uint32_t> g_microphoneVolume = FULL_VOLUME;
std::atomic<SoundSystemLog> g_soundSystemLog = nullptr;

/// ALSA, where SDL plays through it, writes its complaints to standard error unless it is given a handler.
[[gnu::format(printf, 5, 6)]] void OnAlsaMessage(const char* file, int line, const char* function, int error,
                                                 const char* format, ...) {
    const SoundSystemLog sink = g_soundSystemLog;
    if (!sink) return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    char whole[768];
    std::snprintf(whole, sizeof whole, "ALSA lib %s:%d:(%s) %s%s%s", file, line, function, text, error ? ": " : "",
                  error ? std::strerror(error < 0 ? -error : error) : "");
    sink(whole);
}

/// Loaded here, before SDL loads the same library, which it may never do: there may be no ALSA at all.
void HandleAlsaMessages() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (auto* setHandler = alsa ? dlsym(alsa, "snd_lib_error_set_handler") : nullptr) {
            reinterpret_cast<int (*)(Handler)>(setHandler)(OnAlsaMessage);
        }
    });
}

int Scaled(int16_t sample, uint32_t volume) {
    return sample * static_cast<int>(volume) / static_cast<int>(FULL_VOLUME);
}

std::span<int16_t> AsSamples(Uint8* bytes, int size) {
    return {reinterpret_cast<int16_t*>(bytes), size / sizeof(int16_t)};
}

bool StartSdl() {
    HandleAlsaMessages();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool AnyDevice(bool capture) {
    const CSdlLock lock;
    if (!StartSdl()) return false;
    const bool found = SDL_GetNumAudioDevices(capture) != 0;  // -1: the driver cannot list them, but may have one
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return found;
}

/// A running device, or none. SDL converts, so the callback gets exactly the format and block size asked for.
class CDevice {
public:
    ~CDevice() { Close(); }

    /// False with `started` false when the sound system itself could not start.
    bool Open(bool capture, int sampleRate, int blockSamples, SDL_AudioCallback callback, void* user,
              bool* started = nullptr) {
        const CSdlLock lock;
        const bool bStarted = m_id || StartSdl();
        if (started) *started = bStarted;
        if (m_id || !bStarted) return m_id != 0;
        const SDL_AudioSpec format{.freq = sampleRate,
                                   .format = AUDIO_S16SYS,
                                   .channels = 1,
                                   .samples = static_cast<Uint16>(blockSamples),
                                   .callback = callback,
                                   .userdata = user};
        m_id = SDL_OpenAudioDevice(nullptr, capture, &format, nullptr, 0);
        m_id ? SDL_PauseAudioDevice(m_id, 0) : SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return m_id != 0;
    }

    void Close() {
        const CSdlLock lock;
        if (!m_id) return;
        SDL_CloseAudioDevice(m_id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_id = 0;
    }

    SDL_AudioDeviceID Id() const { return m_id; }

private:
    SDL_AudioDeviceID m_id = 0;
};

}  // namespace

struct CSoundOutput::CVoice {
    const size_t maxQueued;
    std::atomic<uint32_t> volume = FULL_VOLUME;
    std::atomic<bool> isOpen = false;
    std::mutex mutex;
    std::deque<int16_t> queue;
    bool loops = false;
    int gathering = BLOCKS_TO_GATHER;

    void AddTo(std::span<int16_t> block) {
        const std::lock_guard lock(mutex);
        if (queue.empty()) gathering = BLOCKS_TO_GATHER;
        if (queue.empty() || (gathering > 0 && gathering--)) return;
        for (size_t i = 0; i < block.size() && !queue.empty(); ++i) {
            block[i] = std::clamp<int>(block[i] + Scaled(queue.front(), volume), INT16_MIN, INT16_MAX);
            if (loops) queue.push_back(queue.front());
            queue.pop_front();
        }
    }
};

namespace {

/// Adds the open voices into one device, which is open while there are any.
class CMixer {
public:
    /// Never destroyed: an output that is still open when the process exits closes after it would have been.
    static CMixer& Instance() {
        static auto* const mixer = new CMixer;
        return *mixer;
    }

    bool Add(CSoundOutput::CVoice& voice) {
        const std::lock_guard changing(m_changeMutex);
        if (voice.isOpen || !m_device.Open(false, CSoundOutput::SAMPLE_RATE, OUTPUT_BLOCK, Fill, this)) {
            return voice.isOpen;
        }
        const std::lock_guard lock(m_voicesMutex);
        m_voices.push_back(&voice);
        return voice.isOpen = true;
    }

    void Remove(CSoundOutput::CVoice& voice) {
        const std::lock_guard changing(m_changeMutex);
        std::unique_lock lock(m_voicesMutex);
        std::erase(m_voices, &voice);
        voice.isOpen = false;
        lock.unlock();
        if (m_voices.empty()) m_device.Close();
    }

private:
    static void Fill(void* user, Uint8* bytes, int size) {
        auto& self = *static_cast<CMixer*>(user);
        std::fill_n(bytes, size, 0);
        const std::lock_guard lock(self.m_voicesMutex);
        for (auto* voice : self.m_voices) voice->AddTo(AsSamples(bytes, size));
    }

    std::mutex m_changeMutex;
    std::mutex m_voicesMutex;
    std::vector<CSoundOutput::CVoice*> m_voices;
    CDevice m_device;
};

}  // namespace

CSoundOutput::CSoundOutput(int maxQueuedSeconds)
    : m_voice(new CVoice{.maxQueued = static_cast<size_t>(maxQueuedSeconds) * SAMPLE_RATE}) {}

CSoundOutput::~CSoundOutput() {
    Close();
}

bool CSoundOutput::HasDevice() {
    return AnyDevice(false);
}

bool CSoundOutput::Open() {
    return IsOpen() || CMixer::Instance().Add(*m_voice);
}

void CSoundOutput::Close() {
    if (!IsOpen()) return;
    CMixer::Instance().Remove(*m_voice);
    const std::lock_guard lock(m_voice->mutex);
    m_voice->queue.clear();
    m_voice->loops = false;
}

bool CSoundOutput::IsOpen() const {
    return m_voice->isOpen;
}

void CSoundOutput::Play(std::span<const int16_t> samples) {
    const std::lock_guard lock(m_voice->mutex);
    if (!IsOpen()) return;
    auto& queue = m_voice->queue;
    queue.insert(queue.end(), samples.begin(), samples.end());
    if (queue.size() > m_voice->maxQueued) queue.erase(queue.begin(), queue.end() - m_voice->maxQueued);
}

void CSoundOutput::Loop(std::span<const int16_t> samples) {
    const std::lock_guard lock(m_voice->mutex);
    if (!IsOpen()) return;
    m_voice->queue.assign(samples.begin(), samples.end());
    m_voice->loops = true;
}

void CSoundOutput::SetVolume(uint32_t volume) {
    m_voice->volume = std::min(volume, FULL_VOLUME);
}

uint32_t CSoundOutput::GetVolume() const {
    return m_voice->volume;
}

struct CSoundInput::CCapture {
    Listener listener;
    CDevice device;

    static void Deliver(void* user, Uint8* bytes, int size) {
        const std::span<int16_t> samples = AsSamples(bytes, size);
        for (int16_t& sample : samples) sample = Scaled(sample, g_microphoneVolume);
        static_cast<CCapture*>(user)->listener(samples);
    }
};

CSoundInput::CSoundInput() = default;
CSoundInput::~CSoundInput() = default;

bool CSoundInput::HasDevice() {
    return AnyDevice(true);
}

bool CSoundInput::Open(int sampleRate, int blockSamples, Listener listener) {
    m_capture = std::make_unique<CCapture>();
    m_capture->listener = std::move(listener);
    bool started = false;
    m_fault = enNoFault;
    if (!m_capture->device.Open(true, sampleRate, blockSamples, CCapture::Deliver, m_capture.get(), &started)) {
        m_fault = started ? enDeviceRefused : enNoSoundSystem;
        Close();
    }
    return IsOpen();
}

uint32_t CSoundInput::DeviceId() const {
    return m_capture ? m_capture->device.Id() : 0;
}

void CSoundInput::Close() {
    m_capture.reset();
}

void SetSoundSystemLog(SoundSystemLog sink) {
    g_soundSystemLog = sink;
}

void CSoundInput::SetVolume(uint32_t volume) {
    g_microphoneVolume = std::min(volume, FULL_VOLUME);
}

uint32_t CSoundInput::GetVolume() {
    return g_microphoneVolume;
}
