#include "platform/codecs/olven_play.h"

#include "platform/codecs/frame_queue.h"
#include "platform/codecs/handle_table.h"
#include "platform/codecs/player.h"
#include "platform/codecs/rate_meter.h"
#include "platform/codecs/voice_engine.h"
#include "platform/sound/sound.h"

namespace {

using namespace std::literals;

constexpr auto SOUND_UNIT_START = "\0\0\0\1\x18"sv;
constexpr int32_t NOMINAL_FRAME_RATE = 25;

struct CPort {
    explicit CPort(int32_t) { voice.QO_VOICE_DecReset(VOICE_G711_MULAW); }
    ~CPort() { queue.Close(); }

    /// The video of the next payload, whose sound is dealt with on the way.
    std::optional<std::vector<uint8_t>> Pull() {
        auto payload = queue.Pop();
        if (!payload) return {};
        bitRate.Add(8 * payload->size());
        if (const size_t start = AsText(*payload).find(SOUND_UNIT_START); start != std::string_view::npos) {
            Sound(ByteView(*payload).subspan(start + SOUND_UNIT_START.size()));
            payload->resize(start);
        }
        return payload;
    }

    void Sound(ByteView coded) {
        const auto listener = CallbackFor(OP_STREAM_AUDIO);
        if (!listener && !output.IsOpen()) return;
        const std::vector<int16_t> samples = voice.QO_VOICE_DecodeFrame(coded);
        if (!listener) return output.Play(samples);
        const ByteView bytes(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(int16_t));
        if (!bytes.empty()) listener({bytes, 0, 0, Stamp(), CSoundOutput::SAMPLE_RATE});
    }

    void OnPicture(const CPicture& picture) {
        frameRate.Add(1);
        if (const auto listener = CallbackFor(OP_STREAM_VIDEO)) {
            listener({PackPlanes(picture.view), picture.view.width, picture.view.height, Stamp(), NOMINAL_FRAME_RATE});
        }
    }

    OP_DECODE_CALLBACK CallbackFor(uint32_t stream) {
        const std::lock_guard lock(callbackMutex);
        return selector & stream ? callback : nullptr;
    }

    int32_t Stamp() const { return static_cast<int32_t>((std::chrono::steady_clock::now() - opened) / 1ms); }

    const std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
    std::mutex callbackMutex;
    OP_DECODE_CALLBACK callback;
    std::atomic<uint32_t> selector = OP_STREAM_VIDEO | OP_STREAM_AUDIO;
    std::atomic<bool> isPlaying = false;
    CFrameQueue<std::vector<uint8_t>> queue;
    CRateMeter frameRate, bitRate;
    CVoiceDecoder voice;
    CSoundOutput output;
    const std::unique_ptr<CPlayer> player =
        CPlayer::Create([this] { return Pull(); }, [this](const CPicture& picture) { OnPicture(picture); });
};

std::atomic<bool> g_isStarted;
CHandleTable<CPort> g_ports;

int32_t Do(int32_t port, auto action) {
    return g_ports.With(port, [&](CPort& opened) {
        action(opened);
        return 0;
    });
}

}  // namespace

int32_t OP_Initial() {
    return g_isStarted.exchange(true) ? OP_ERR_ORDER : 0;
}

int32_t OP_Free() {
    return g_ports.IsEmpty() && g_isStarted.exchange(false) ? 0 : OP_ERR_ORDER;
}

int32_t OP_OpenStream(int32_t& port) {
    if (!g_isStarted) return OP_ERR_ORDER;
    const int32_t added = g_ports.Add();
    if (g_ports.With(added, [](CPort& opened) { return opened.player ? 0 : -1; }) != 0) {
        g_ports.Remove(added);
        return OP_ERR_RESOURCE;
    }
    port = added;
    return 0;
}

int32_t OP_CloseStream(int32_t port) {
    return g_ports.Remove(port) ? 0 : OP_ERR_PORT;
}

int32_t OP_Play(int32_t port, int32_t window) {
    return Do(port, [&](CPort& opened) {
        opened.queue.Open();
        opened.player->Screen().Attach(window);
        opened.player->Play();
        opened.isPlaying = true;
    });
}

int32_t OP_InputData(int32_t port, ByteView payload) {
    return g_ports.With(port, [&](CPort& opened) -> int32_t {
        if (payload.empty()) return OP_ERR_ARGUMENT;
        if (!opened.isPlaying) return OP_ERR_ORDER;
        return opened.queue.Push({payload.begin(), payload.end()}) ? 0 : OP_ERR_FULL;
    });
}

int32_t OP_RefreshSurface(int32_t port) {
    return Do(port, [](CPort& opened) { opened.player->Screen().Repaint(); });
}

int32_t OP_CapPic(int32_t port, const char* path) {
    return g_ports.With(port, [&](CPort& opened) -> int32_t {
        if (!path) return OP_ERR_ARGUMENT;
        const auto bitmap = opened.player->Screen().Snapshot();
        return !bitmap.empty() && WriteBmpFile(path, bitmap) ? 0 : OP_ERR_SNAPSHOT;
    });
}

int32_t OP_SoundPlay(int32_t port) {
    return g_ports.With(port, [](CPort& opened) {
        return opened.CallbackFor(OP_STREAM_AUDIO) || opened.output.Open() ? 0 : OP_ERR_RESOURCE;
    });
}

int32_t OP_StopSound(int32_t port) {
    return Do(port, [](CPort& opened) { opened.output.Close(); });
}

int32_t OP_SetVolume(int32_t port, uint32_t volume) {
    return volume > FULL_VOLUME ? OP_ERR_ARGUMENT : Do(port, [&](CPort& opened) { opened.output.SetVolume(volume); });
}

int32_t OP_GetVolume(int32_t port, uint32_t& volume) {
    return Do(port, [&](CPort& opened) { volume = opened.output.GetVolume(); });
}

uint32_t OP_GetPlayFrameRate(int32_t port) {
    return std::max(g_ports.With(port, [](CPort& opened) -> int32_t { return opened.frameRate.Rate(); }), 0);
}

uint32_t OP_GetPlayFluxRate(int32_t port) {
    return std::max(g_ports.With(port, [](CPort& opened) -> int32_t { return opened.bitRate.Rate(); }), 0);
}

int32_t OP_GetPlayedFrames(int32_t port) {
    return g_ports.With(port, [](CPort& opened) -> int32_t { return opened.player->PlayedFrames() & INT32_MAX; });
}

int32_t OP_SetDecCBStream(int32_t port, uint32_t selector) {
    return Do(port, [&](CPort& opened) { opened.selector = selector; });
}

int32_t OP_SetDecodeCallBack2(int32_t port, OP_DECODE_CALLBACK callback) {
    return Do(port, [&](CPort& opened) {
        const std::lock_guard lock(opened.callbackMutex);
        opened.callback = std::move(callback);
    });
}
