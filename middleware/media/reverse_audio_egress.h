#pragma once

#include "middleware/api/streams.h"
#include "middleware/media/egress.h"
#include "middleware/runtime/socket.h"

/// Sends the microphone's frames to the camera, on the socket of its live stream. SetSocket and SetAudioFormat
/// come before Init. A frame that cannot be sent is dropped; nothing is reported.
class CReverseAudioEgress final : public CEgress {
public:
    CReverseAudioEgress() : CEgress(enReverseAudioEgress) {}
    ~CReverseAudioEgress() override { JoinThread(); }

    /// From CRealTimeIngress::GetSocketID. Null gives RAVO_ERROR_IEGRESS_NO_SOCKET.
    /// Gives it another gress type. Always 0.
    uint32_t SetEgressType(uint32_t ulEgressType);
    uint32_t SetSocket(std::shared_ptr<CSocket> pSocket);
    uint32_t SetAudioFormat(const AUDIO_DATA_FORMAT& format);

    uint32_t Init(const CBusiness& business, const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartEgress(const CBusiness& business) override;
    uint32_t StopEgress() override;
    uint32_t InsertBuffer(ByteView frame) override;

private:
    /// Whether the frame may be sent: it is one, and the egress runs.
    uint32_t CheckInsertBuffer(ByteView frame) const;
    uint32_t SendAudioData(std::vector<uint8_t> packet);

    std::shared_ptr<CSocket> m_pSocket;
    std::optional<AUDIO_DATA_FORMAT> m_format;
    uint32_t m_ulEncoderType = 0;
    uint32_t m_lProtocolType = PROTOCOL_TYPE_UDP;
    CNetworkAddr m_PeerAddr;
    uint16_t m_usSequence = 0;
    std::vector<uint8_t> m_unsent;  ///< the rest of a packet that a stalled connection took only in part
};
