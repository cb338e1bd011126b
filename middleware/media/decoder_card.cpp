#include "middleware/media/decoder_card.h"

#include <array>
#include <mutex>

namespace decoder_card {

namespace {

std::mutex s_cardMutex;
std::array<CHANNEL_STATE, CHANNEL_COUNT> s_channels;

/// Null for a number that is no open channel. With s_cardMutex held.
CHANNEL_STATE* OpenOne(int32_t lChannel) {
    if (lChannel < 0 || lChannel >= CHANNEL_COUNT || !s_channels[lChannel].bOpen) return nullptr;
    return &s_channels[lChannel];
}

/// What `change` answers, or false for a number that is no open channel.
bool Change(int32_t lChannel, auto change) {
    const std::scoped_lock lock(s_cardMutex);
    CHANNEL_STATE* const pChannel = OpenOne(lChannel);
    return pChannel && change(*pChannel);
}

}  // namespace

int32_t OpenChannel() {
    const std::scoped_lock lock(s_cardMutex);
    for (int32_t lChannel = 0; lChannel < CHANNEL_COUNT; ++lChannel) {
        if (!s_channels[lChannel].bOpen) {
            s_channels[lChannel] = {.bOpen = true, .ulVolume = MAX_VOLUME};
            return lChannel;
        }
    }
    return NO_CHANNEL;
}

void CloseChannel(int32_t lChannel) {
    const std::scoped_lock lock(s_cardMutex);
    if (CHANNEL_STATE* const pChannel = OpenOne(lChannel)) *pChannel = {};
}

bool StartDecode(int32_t lChannel) {
    return Change(lChannel, [](CHANNEL_STATE& channel) { return channel.bDecoding = true; });
}

bool StopDecode(int32_t lChannel) {
    return Change(lChannel, [](CHANNEL_STATE& channel) { return !(channel.bDecoding = false); });
}

bool InputFrame(int32_t lChannel, ByteView frame) {
    return Change(lChannel, [&](CHANNEL_STATE& channel) {
        if (!channel.bDecoding || frame.empty()) return false;
        ++channel.ullFrames;
        return true;
    });
}

bool StartAudio(int32_t lChannel) {
    return Change(lChannel, [](CHANNEL_STATE& channel) { return channel.bAudioOn = true; });
}

bool StopAudio(int32_t lChannel) {
    return Change(lChannel, [](CHANNEL_STATE& channel) { return !(channel.bAudioOn = false); });
}

bool SetVolume(int32_t lChannel, uint32_t ulVolume) {
    return Change(lChannel, [&](CHANNEL_STATE& channel) {
        if (ulVolume > MAX_VOLUME) return false;
        channel.ulVolume = ulVolume;
        return true;
    });
}

CHANNEL_STATE GetChannelState(int32_t lChannel) {
    const std::scoped_lock lock(s_cardMutex);
    const CHANNEL_STATE* const pChannel = OpenOne(lChannel);
    return pChannel ? *pChannel : CHANNEL_STATE{};
}

}  // namespace decoder_card
