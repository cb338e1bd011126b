#pragma once

#include "middleware/media/egress.h"

class CRelayPort;

/// Relays a stream to one remote decoder. Init opens the business's m_usRemoteDispatchPort, which serves
/// m_ulDecoderIP alone; StopEgress closes it. Frames before the decoder's request are dropped, and a failed send
/// ends the relay; nothing is reported.
class CNetEgress final : public CEgress {
public:
    CNetEgress();
    ~CNetEgress() override;

    uint32_t Init(const CBusiness& business, const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartEgress(const CBusiness& business) override;
    uint32_t StopEgress() override;
    /// An empty frame asks for the keep-alive.
    uint32_t InsertBuffer(ByteView frame) override;

private:
    /// Frees the port and ends the send thread.
    void ClosePort(bool bStopEgress = false);
    /// The packets that a frame of `ulLength` bytes takes.
    uint32_t GetPackCount(uint32_t ulLength) const;
    /// Writes packet `ulIndex` of `ulCount` into `packet`, and gives its length.
    uint32_t PackByIndex(ByteView frame, uint32_t ulCount, uint32_t ulIndex, std::vector<uint8_t>& packet) const;
    /// The count sent, or -1.
    int32_t SendPack(ByteView packet) const;
    uint32_t SendUDPHeartBeat() const;

    std::unique_ptr<CRelayPort> m_pPort;
    uint32_t m_ulFrameID = 0;
    std::vector<uint8_t> m_pszSendBuffer;  ///< one packet; its room is kept from one to the next
};
