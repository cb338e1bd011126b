/*
 * Declares the codec for media messages as static functions: the create functions fill a packet
 * for sending, the parse functions read one that has arrived.
 */
#pragma once

#include "middleware/api/playback.h"
#include "middleware/api/streams.h"
#include "middleware/signalling/packet.h"

/// Writes and reads the messages that open, steer and close media channels, by the rules of CKroAccessPacket.
class CKroMediaPacket {
public:
    static void CreateStartRealVideoPacket(CKroPacket& packet, const REAL_VIDEO_CHANNEL_INFO& info);
    // On failure `info` changes in `bIsUseVTDU` only, which is set to 1 beforehand.
    static uint32_t ParseRealVideoResp(const CKroPacket& answer, REAL_VIDEO_CHANNEL_INFO& info);
    static void CreateStopRealVideoPacket(CKroPacket& packet, uint32_t ulStreamID);
    static void CreateRequestKeyFrame(CKroPacket& packet, std::string_view cameraID);

    static void CreateStartRecordChannelPacket(CKroPacket& packet, const RECORD_CHANNEL_INFO& info);
    // On failure `info` keeps its old values.
    static uint32_t ParseStartRecordChannelPacket(const CKroPacket& answer, RECORD_CHANNEL_INFO& info);
    static void CreateVCRRequestPacket(CKroPacket& packet, uint32_t ulStreamID, const RAVO_PLAYBACK_COMMAND& command);
    // `TransactionNo` is taken from the report's header, because the response has to carry it.
    static MEDIA_PROGRESS_INFO ParsePlayProgressPacket(const CKroPacket& report);
    static void CreateMediaProgressRspPacket(CKroPacket& packet, uint32_t ulStreamID);

    /// The bytes of a STREAM_ID_LIST.
    static std::optional<std::vector<uint8_t>> ParseStreamShutDownPacket(const CKroPacket& report);
};
