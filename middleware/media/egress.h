#pragma once

#include "middleware/api/callback.h"
#include "middleware/api/init_param.h"
#include "middleware/media/business.h"
#include "middleware/media/egress_queue.h"
#include "middleware/media/egress_workers.h"
#include "middleware/runtime/log.h"
#include "middleware/runtime/os.h"
#include "platform/text/bytes.h"

enum : uint32_t {
    enEgressBaseType = 0x80,
    enSoftDecoderEgress = 0x81,
    enHardDecoderEgress = 0x82,  ///< reserved: no business has one
    enRecordFileEgress = 0x83,
    enReverseAudioEgress = 0x84,
    enNetEgress = 0x85,
};

/// A sink of frames, with a queue and a send thread of its own, so that a slow sink delays nobody else. The send
/// thread is the egress's turns on the shared workers (CEgressWorkers): never two at once, always in order.
/// Its owner calls, one call at a time: SetEgressID, RegisterCallBack, Init, StartEgress, StopEgress, Release.
/// The last two are harmless after a failure, and the destructor makes up for them. A stopped egress is not
/// started again.
///
/// Reports come on threads that StopEgress joins: the callback must not wait for a lock that is held around it.
class CEgress {
public:
    /// A derived class calls JoinThread in its own destructor, before what InsertBuffer uses is gone.
    virtual ~CEgress();

    uint32_t GetEgressType() const { return m_ulEgressType; }
    /// The port in the routing hub.
    void SetEgressID(uint32_t ulEgressID) { m_ulEgressID = ulEgressID; }
    uint32_t GetEgressID() const { return m_ulEgressID; }
    /// Another type than CALLBACK_TYPE_UNIFY is ignored. Always 0.
    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& info);
    /// Whether it takes frames: from its start until its stop, or until its sink has failed it.
    bool IsRunning() const { return m_bIsRunning; }

    virtual uint32_t Init(const CBusiness& business, const INIT_PARAM_INFO& param) = 0;
    virtual uint32_t Release() = 0;
    virtual uint32_t StartEgress(const CBusiness& business) = 0;
    virtual uint32_t StopEgress() = 0;

    /// Queues one or more whole frames; any thread, never waits. What does not fit in the queue is dropped,
    /// with 0 all the same. RAVO_ERROR_IEGRESS_NOT_STARTED unless running.
    uint32_t InputData(ByteView frames);
    /// The same without a copy: the bytes are shared.
    uint32_t InputData(CSharedFrames frames);

    /// Consumes one frame. The send thread calls it, or a download's ingress.
    virtual uint32_t InsertBuffer(ByteView frame) = 0;

protected:
    struct SEND_POLICY {
        uint32_t ulIdleMs = ULX_INFINITE;  ///< after this long without a frame, InsertBuffer gets an empty one
        uint32_t ulBacklogPaceMs = 0;      ///< the pause after each frame, until the queue has once been empty
        bool bFinishQueue = false;         ///< StopThread lets the queued frames through first
    };

    explicit CEgress(uint32_t ulEgressType) : m_ulEgressType(ulEgressType) {}

    uint32_t StartThread(const char* pszName, SEND_POLICY policy);
    /// Ends the send thread, and says so in the log: StopEgress calls it, once a stop.
    void StopThread();
    /// The same without a word, for Release and the destructors, which make up for a StopEgress that never came.
    void JoinThread();
    uint32_t QueuedBytes() const { return m_DataCache.GetDataSize(); }
    /// Reports upward: the receiver's result, or RAVO_ERROR_NULL_POINTER, with a line, when nobody is registered.
    template <class Body>
    uint32_t UnifyCallBack(uint32_t ulNotifyType, Body body) const {
        if (!m_callback.IsRegistered()) {
            LOG_ERROR("CEgress::UnifyCallBack m_pUnifyCallBackFun is NULL, NotifyType=0x%X", ulNotifyType);
            return RAVO_ERROR_NULL_POINTER;
        }
        return m_callback.Raise(ulNotifyType, body);
    }

    CUnifyCallback m_callback;
    std::atomic<uint32_t> m_ulEgressType;  ///< the constructor's, unless a derived class changes it
    std::atomic<bool> m_bIsRunning = false;
    std::atomic<bool> m_bDropData = false;  ///< frames come by InsertBuffer alone

private:
    friend class CEgressWorkers;

    /// The capacity of the queue in bytes: what may wait for a slow sink, which absorbs a burst of frames.
    static constexpr uint32_t DATA_CACHE_SIZE = 0x120000;

    /// One turn of the send thread: a few frames, or the keep-alive, or the end. Only one worker at a time runs it.
    CEgressWorkers::TURN SendThread();
    /// The next frame, out of the queue; its `rest` is empty if there is none.
    CEgressQueue::FRONT TakeFrame();

    uint32_t m_ulEgressID = 0;
    CEgressQueue m_DataCache{DATA_CACHE_SIZE};
    std::atomic<bool> m_bThreadRun = false;
    bool m_bStarted = false;  ///< by StartThread, for JoinThread; their caller's alone

    // The send thread's own, between its turns.
    SEND_POLICY m_policy;
    bool m_bEntered = false;
    bool m_bPacing = false;
    CEgressWorkers::Clock::time_point m_lastSent{};
    CEgressWorkers::LANE m_lane{*this};
};
