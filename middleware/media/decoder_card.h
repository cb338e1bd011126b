#pragma once

// The decoder card: channels that each decode one stream onto a monitor output of their own, with sound. The
// card's state is kept here, for the whole process; any thread may call. A call that the card refuses gives false.

#include <cstdint>

#include "platform/text/bytes.h"

namespace decoder_card {

inline constexpr int32_t CHANNEL_COUNT = 16;
inline constexpr uint32_t MAX_VOLUME = 100;
inline constexpr int32_t NO_CHANNEL = -1;

struct CHANNEL_STATE {
    bool bOpen = false;
    bool bDecoding = false;
    bool bAudioOn = false;
    uint32_t ulVolume = 0;
    uint64_t ullFrames = 0;  ///< taken while decoding
};

/// The lowest free channel, or NO_CHANNEL when every one is taken.
int32_t OpenChannel();
/// Frees the channel, whatever it does.
void CloseChannel(int32_t lChannel);

bool StartDecode(int32_t lChannel);
bool StopDecode(int32_t lChannel);
/// Refused unless decoding.
bool InputFrame(int32_t lChannel, ByteView frame);

bool StartAudio(int32_t lChannel);
bool StopAudio(int32_t lChannel);
/// Refused above MAX_VOLUME.
bool SetVolume(int32_t lChannel, uint32_t ulVolume);

/// All false and zero for a channel that is not open.
CHANNEL_STATE GetChannelState(int32_t lChannel);

}  // namespace decoder_card
