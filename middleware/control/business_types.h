#pragma once

// The families of businesses, by which the requests decide what they serve.

#include <optional>

#include "middleware/api/playback.h"
#include "middleware/api/streams.h"

/// One source of video, with its business type for each place where it can be shown.
struct BUSINESS_FAMILY {
    uint32_t onDecoder;
    uint32_t inWindow;
    uint32_t asPreview;

    constexpr bool Has(uint32_t type) const { return type == onDecoder || type == inWindow || type == asPreview; }

    constexpr std::optional<uint32_t> ForPlayType(uint32_t playType) const {
        switch (playType) {
        case PLAY_TYPE_REMOTE_DECODER: return onDecoder;
        case PLAY_TYPE_WINDOW: return inWindow;
        case PLAY_TYPE_PREVIEW: return asPreview;
        default: return {};
        }
    }
};

inline constexpr BUSINESS_FAMILY LIVE_VIDEO{BUSINESS_TYPE_RD_REAL_VIDEO, BUSINESS_TYPE_REAL_VIDEO,
                                            BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO};
inline constexpr BUSINESS_FAMILY NET_PLAYBACK{BUSINESS_TYPE_RD_PLAY_NET_RECORD, BUSINESS_TYPE_PLAY_NET_RECORD,
                                              BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD};
inline constexpr BUSINESS_FAMILY LOCAL_PLAYBACK{BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD, BUSINESS_TYPE_PLAY_LOCAL_RECORD,
                                                BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD};

inline bool IsLiveVideo(uint32_t type) {
    return LIVE_VIDEO.Has(type);
}

inline bool IsLocalPlayback(uint32_t type) {
    return LOCAL_PLAYBACK.Has(type);
}

/// Live video or a platform playback, shown somewhere: what a local recording can be made of.
inline bool CanRecordLocally(uint32_t type) {
    return LIVE_VIDEO.Has(type) || NET_PLAYBACK.Has(type);
}

/// Shown somewhere, so it has sound.
inline bool IsVideo(uint32_t type) {
    return CanRecordLocally(type) || LOCAL_PLAYBACK.Has(type);
}

inline bool IsShownInPane(uint32_t type) {
    return IsVideo(type) && type != LIVE_VIDEO.onDecoder && type != NET_PLAYBACK.onDecoder &&
           type != LOCAL_PLAYBACK.onDecoder;
}

inline bool UsesLiveChannel(uint32_t type) {
    return LIVE_VIDEO.Has(type) || type == BUSINESS_TYPE_STREAM_CALLBACK;
}

inline bool UsesRecordChannel(uint32_t type) {
    return NET_PLAYBACK.Has(type) || type == BUSINESS_TYPE_DOWNLOAD_RECORD;
}

inline bool UsesPlatformChannel(uint32_t type) {
    return UsesLiveChannel(type) || UsesRecordChannel(type);
}

/// A playback or a download.
inline bool TakesPlaybackCommands(uint32_t type) {
    return UsesRecordChannel(type) || LOCAL_PLAYBACK.Has(type);
}

inline bool IsProtocolType(uint32_t protocol) {
    return protocol == PROTOCOL_TYPE_UDP || protocol == PROTOCOL_TYPE_TCP;
}

inline bool IsRecordType(uint32_t type) {
    return type == RECORD_TYPE_PLATFORM || type == RECORD_TYPE_PLATFORM_OTHER || type == RECORD_TYPE_FRONT_END;
}
