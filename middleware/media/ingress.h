#pragma once

#include <atomic>

#include "middleware/api/callback.h"
#include "middleware/api/init_param.h"
#include "middleware/api/streams.h"
#include "middleware/media/business.h"
#include "platform/text/bytes.h"

enum : uint32_t {
    enIngressBaseType = 0,
    enRealTimeIngress = 1,
    enNetPlaybackIngress = 2,
    enLocalPlaybackIngress = 3,
    enDownloadIngress = 4,
    enReverseAudioIngress = 5,
};

/// A source of frames. Its owner calls, one call at a time: SetIngressID, RegisterCallBack, Init, StartIngress,
/// StopIngress, Release. The last two are harmless after a failure, and the destructor makes up for them.
///
/// Reports come on the ingress's own threads, which StopIngress joins: the callback must not wait for a lock
/// that is held around StopIngress. None comes after it has returned.
class CIngress {
public:
    virtual ~CIngress() = default;

    uint32_t GetIngressType() const { return m_ulIngressType; }
    /// The port in the routing hub, which the reports carry.
    void SetIngressID(uint32_t ulIngressID) { m_ulIngressID = ulIngressID; }
    uint32_t GetIngressID() const { return m_ulIngressID; }
    /// Another type than CALLBACK_TYPE_UNIFY is ignored. Always 0.
    virtual uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& info);

    virtual uint32_t Init(const INIT_PARAM_INFO& param) = 0;
    virtual uint32_t Release() = 0;
    virtual uint32_t StartIngress(const CBusiness& business) = 0;
    virtual uint32_t StopIngress() = 0;

protected:
    explicit CIngress(uint32_t ulIngressType) : m_ulIngressType(ulIngressType) {}

    uint32_t NotifyMediaData(ByteView frame) const;
    void NotifyStreamStatus(uint32_t ulStatus) const;
    void NotifyRecordProgress(uint32_t ulSecond) const;
    void NotifyMediaBasicInfo(MEDIA_BASIC_INFO info) const;

    CUnifyCallback m_callback;
    std::atomic<uint32_t> m_ulBusinessID = 0;  ///< the business that started it

private:
    const uint32_t m_ulIngressType;
    uint32_t m_ulIngressID = 0;
};
