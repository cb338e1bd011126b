#pragma once

#include <memory>

#include "middleware/media/ingress.h"

class CNetVideoReceiver;
class CSocket;

/// Live video from a media server or the platform's relay. Reports frames, the stream's status and statistics.
/// A broken stream stays broken until it is stopped and started again.
class CRealTimeIngress final : public CIngress {
public:
    CRealTimeIngress();
    ~CRealTimeIngress() override;

    uint32_t Init(const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartIngress(const CBusiness& business) override;
    uint32_t StopIngress() override;

    /// The stream's socket, for talk-back; null when there is none. Once the stream has ended, sends on it fail.
    std::shared_ptr<CSocket> GetSocketID() const;

private:
    void StreamStatusProc(uint32_t ulStatus) const;
    void FrameDataProc(ByteView frame) const;

    std::unique_ptr<CNetVideoReceiver> m_pNetVideoReceiver;
};
