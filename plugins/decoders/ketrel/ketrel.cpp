// Ketrel queues video for the decoder maker's player, and decodes the sound that travels with it itself.

#include "platform/codecs/frame_queue.h"
#include "platform/codecs/handle_table.h"
#include "platform/codecs/velmar.h"
#include "plugins/decoders/decode_sink.h"
#include "plugins/decoders/ketrel/ima_adpcm.h"

namespace {

using Clock = std::chrono::steady_clock;

enum KETREL_ERROR {
    KETREL_OK = 0,
    KETREL_ERR_PLAYER = -3,
    KETREL_ERR_NOT_READY = -4,
    KETREL_ERR_ARGUMENT = -5,
    KETREL_ERR_REFUSED = -6,
    KETREL_ERR_FILE = -7,
    KETREL_ERR_AUDIO_OUTPUT = -8,
};

constexpr size_t MAX_SAMPLES = 32768;

/// A KETREL_FRAME_HEADER and what it announces.
struct KETREL_FRAME {
    uint32_t stamp = 0;
    ByteView video;
    bool hasAudio = false;  ///< an audio block follows, and was read
    ByteView adpcm;
    int16_t firstPredictor = 0;
    uint8_t stepIndex = 0;
};

/// Nothing for a frame shorter than its header says. The audio block is read only when `withAudio`: without sound
/// it is not looked at.
std::optional<KETREL_FRAME> ParseFrame(ByteView payload, bool withAudio) {
    KETREL_FRAME frame;
    CByteReader reader(payload);
    const uint32_t videoSize = reader.Skip(4).U32();
    frame.stamp = reader.U32();
    frame.hasAudio = reader.U16() != 0 && withAudio;
    frame.video = reader.Skip(2).Bytes(videoSize);
    if (frame.hasAudio) {
        const uint32_t adpcmSize = reader.Skip(4).U32();
        frame.firstPredictor = static_cast<int16_t>(reader.Skip(2).U16());
        frame.stepIndex = reader.U8();
        frame.adpcm = reader.Skip(3).Bytes(adpcmSize);
    }
    return reader.Ok() && 2 * frame.adpcm.size() <= MAX_SAMPLES ? std::optional(frame) : std::nullopt;
}

/// One stream. Each export holds `mutex` for its whole run; the player's thread touches only the queue.
struct CInstance {
    explicit CInstance(int32_t number) : sink{number} {}
    ~CInstance() { Stop(); }

    KETREL_ERROR Start(int32_t newWindow) {
        window = newWindow;
        if (player) return KETREL_OK;
        player = CreateH264BitStreamPlayerWithSize([this] { return queue.Pop(); });
        if (!player) return KETREL_ERR_PLAYER;
        queue.Open();
        SetOutputPosition(*player, window);
        StartPlayback(*player);
        return KETREL_OK;
    }

    KETREL_ERROR Stop() {
        queue.Close();
        player.reset();
        sink = {sink.handle};
        return KETREL_OK;
    }

    KETREL_ERROR Insert(ByteView payload) {
        if (!player) return KETREL_ERR_NOT_READY;
        const auto frame = ParseFrame(payload, audio != nullptr);
        if (!frame) return KETREL_ERR_ARGUMENT;
        if (!frame->video.empty()) {
            queue.Push({frame->video.begin(), frame->video.end()});
            if (frameCount++ == 0) firstFrameTime = Clock::now();
            videoBytes += frame->video.size();
        }
        if (frame->hasAudio) {
            auto samples = DecodeImaAdpcm(frame->adpcm, frame->firstPredictor, frame->stepIndex);
            samples.reserve(1);  // an empty block too is handed out, and the host takes no null address
            const bool toHost = sink && (selector == STREAM_AUDIO_ONLY || selector == STREAM_VIDEO_AND_AUDIO);
            toHost ? sink.DeliverSound(samples, frame->stamp) : PlaybackAudioData(*audio, samples);
        }
        return KETREL_OK;
    }

    KETREL_ERROR Capture(const char* path) {
        if (!path) return KETREL_ERR_ARGUMENT;
        if (!player) return KETREL_ERR_NOT_READY;
        const auto bitmap = GetSnapShot(*player);
        if (bitmap.empty()) return KETREL_ERR_ARGUMENT;
        return WriteBmpFile(path, bitmap) ? KETREL_OK : KETREL_ERR_FILE;
    }

    double ElapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - firstFrameTime).count(); }

    std::mutex mutex;
    KETREL_ERROR lastError = KETREL_OK;
    int32_t window = 0;
    CDecodeSink sink;
    uint32_t selector = STREAM_VIDEO_AND_AUDIO;
    uint32_t frameCount = 0;
    uint64_t videoBytes = 0;
    Clock::time_point firstFrameTime;
    CFrameQueue<std::vector<uint8_t>> queue;
    std::unique_ptr<CSoundOutput> audio;  ///< while sound is on
    std::unique_ptr<CPlayer> player;      ///< while started
};

CHandleTable<CInstance> g_instances;

/// Runs `action` on the locked instance and keeps its result as the last error.
int32_t Call(int32_t number, auto action) {
    return g_instances.With(number, [&](CInstance& instance) {
        const std::lock_guard lock(instance.mutex);
        instance.lastError = action(instance);
        return instance.lastError == KETREL_OK ? 0 : -1;
    });
}

/// The same for a change that cannot fail.
int32_t Change(int32_t number, auto change) {
    return Call(number, [&](CInstance& instance) {
        change(instance);
        return KETREL_OK;
    });
}

int32_t Query(int32_t number, uint32_t* pOut, auto value) {
    return Call(number, [&](CInstance& instance) {
        if (pOut) *pOut = static_cast<uint32_t>(value(instance));
        return pOut ? KETREL_OK : KETREL_ERR_ARGUMENT;
    });
}

}  // namespace

int32_t GetInstance() {
    return g_instances.Add();
}

int32_t ReleaseInstance(int32_t number) {
    if (const auto instance = g_instances.Remove(number)) {
        const std::lock_guard lock(instance->mutex);
        instance->Stop();
    }
    return 0;
}

int32_t Start(int32_t number, int32_t window) {
    return Call(number, [&](CInstance& instance) { return instance.Start(window); });
}

int32_t Stop(int32_t number) {
    return Call(number, [](CInstance& instance) { return instance.Stop(); });
}

int32_t InsertBuffer(int32_t number, const uint8_t* pBuf, uint32_t length) {
    return Call(number, [&](CInstance& instance) {
        return pBuf ? instance.Insert({pBuf, length}) : KETREL_ERR_ARGUMENT;
    });
}

int32_t StartAudio(int32_t number) {
    return Call(number, [](CInstance& instance) {
        if (!instance.audio) instance.audio = StartPlaybackAudio();
        return instance.audio ? KETREL_OK : KETREL_ERR_AUDIO_OUTPUT;
    });
}

int32_t StopAudio(int32_t number) {
    return Change(number, [](CInstance& instance) { instance.audio.reset(); });
}

int32_t SetAudioVolume(int32_t number, uint32_t volume) {
    return Call(number, [&](CInstance& instance) {
        if (!instance.audio) return KETREL_ERR_NOT_READY;
        return SetAudioPlaybackVolume(*instance.audio, volume) ? KETREL_OK : KETREL_ERR_REFUSED;
    });
}

int32_t GetAudioVolume(int32_t number, uint32_t* pVolume) {
    return Call(number, [&](CInstance& instance) {
        if (!pVolume) return KETREL_ERR_ARGUMENT;
        if (!instance.audio) return KETREL_ERR_NOT_READY;
        *pVolume = GetAudioPlaybackVolume(*instance.audio);
        return KETREL_OK;
    });
}

int32_t RefreshImage(int32_t number) {
    return Call(number, [](CInstance& instance) {
        // Without a player the pane is black already: closing one blanks it.
        if (instance.player) SetOutputPosition(*instance.player, instance.window);
        return instance.player || instance.window ? KETREL_OK : KETREL_ERR_NOT_READY;
    });
}

int32_t CaptureBmpFile(int32_t number, const char* path) {
    return Call(number, [&](CInstance& instance) { return instance.Capture(path); });
}

int32_t GetFrameRate(int32_t number, uint32_t* pRate) {
    return Query(number, pRate, [](const CInstance& instance) {
        const auto seconds = static_cast<uint64_t>(instance.ElapsedSeconds());
        return seconds ? instance.frameCount / seconds : 0;
    });
}

int32_t GetBitRate(int32_t number, uint32_t* pBitsPerSecond) {
    return Query(number, pBitsPerSecond, [](const CInstance& instance) {
        return static_cast<uint64_t>(8 * instance.videoBytes / std::max(instance.ElapsedSeconds(), 1.0));
    });
}

int32_t GetTotalFrames(int32_t number, uint32_t* pCount) {
    return Query(number, pCount, [](const CInstance& instance) { return instance.frameCount; });
}

int32_t SetDecCBStream(int32_t number, uint32_t selector) {
    return Change(number, [&](CInstance& instance) { instance.selector = selector; });
}

int32_t SetDecCallBack(int32_t number, DECODE_CALLBACK callback, void* user) {
    return Change(number, [&](CInstance& instance) { instance.sink = {number, callback, user}; });
}

int32_t GetDecoderError(int32_t number) {
    return g_instances.With(number, [](CInstance& instance) -> int32_t {
        const std::lock_guard lock(instance.mutex);
        return instance.lastError;
    });
}
