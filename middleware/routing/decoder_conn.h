#pragma once

// The sockets of the remote-decoder server. The connection manager's threads and the timer only queue
// events; every read, send and disconnect happens on the one event thread, which never waits for a peer.

#include <vector>

#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/sync_queue.h"
#include "middleware/runtime/timer.h"

class CDecoderConnHandle;
struct CRDAPacket;

using DecoderConn = std::shared_ptr<CDecoderConnHandle>;

constexpr size_t MAX_REMOTE_DECODERS = 64;

/// A scale is one tick of the middleware's timer, 10 ms. Only tests change these.
struct REMOTE_DECODER_LIMITS {
    uint32_t ulRegisterScales = 1500;   ///< from accept to registration
    uint32_t ulIdleScales = 500;        ///< silence in the middle of a message
    uint32_t ulHeartBeatScales = 6000;  ///< between heartbeat checks
    uint32_t ulResponseMs = 5000;       ///< from a business request to its response
};

enum DECODER_MGR_EVENT_TYPE {
    DECODER_MGR_EVENT_CHECK_HEARTBEAT,
    DECODER_MGR_EVENT_ACCEPTED,
    DECODER_MGR_EVENT_CONN_TIMEOUT,
    DECODER_MGR_EVENT_RECV,
    DECODER_MGR_EVENT_SEND,
};

/// An event keeps its connection alive, but not its packet: a request that was given up is not sent.
struct CDecoderMgrEvent {
    DECODER_MGR_EVENT_TYPE m_ulEventType{};
    DecoderConn m_pDecoderConnHandle;
    std::weak_ptr<CRDAPacket> m_pRDAPacket;
};

using CDecoderMgrEventQ = CSyncQueue<CDecoderMgrEvent>;

/// One peer of the listening port, from accept to Close; never used for a second peer.
/// All but the hooks and Post is for the event thread.
class CDecoderConnHandle final : public CTcpConnHandle, public std::enable_shared_from_this<CDecoderConnHandle> {
public:
    CDecoderConnHandle(CDecoderMgrEventQ& events, CQivTimer& timer, const REMOTE_DECODER_LIMITS& limits);

    /// Queues an event about this connection.
    bool Post(DECODER_MGR_EVENT_TYPE type, std::weak_ptr<CRDAPacket> pPacket = {});

    /// Arms the time within which the peer must register.
    void SetTimeOut();
    /// Disarms it for good: the peer has registered, and its place is its own.
    void SetRegistered();

    /// Reads what has arrived, but no further than the end of one message, so that a flood starves nobody.
    /// `message` is that message once it is whole, and empty until then. False when the peer is gone or
    /// announces an impossible length.
    [[nodiscard]] bool ReceiveMsg(std::vector<uint8_t>& message);
    /// Never waits: a peer that lets the socket's large buffer fill up has stopped reading, and this fails.
    [[nodiscard]] bool SendMsg(ByteView message);

    /// Afterwards no hook runs and no further event is queued.
    void Close(CConnMgr& connMgr);
    bool IsClosed() const { return m_bClosed; }

private:
    struct CCheckConnTimeOTrigger final : ITrigger {
        void onTrigger(void* pArg, uint64_t tick, uint32_t type) override;
    };

    void handle_recv() override { Post(DECODER_MGR_EVENT_RECV); }
    /// Tries to bring the message under way to `size` bytes. False when the peer is gone.
    bool ReceiveUpTo(size_t size);

    CDecoderMgrEventQ& m_events;
    CQivTimer& m_timer;
    const REMOTE_DECODER_LIMITS m_limits;
    CCheckConnTimeOTrigger m_registerTrigger, m_idleTrigger;
    std::vector<uint8_t> m_partial;  ///< the message under way
    bool m_bClosed = false;
    std::atomic<bool> m_bRegistered = false;
    bool m_bEvicted = false;  ///< its place has gone to a newcomer; guarded by the pool's mutex

    friend class CDecoderConnHandleMgr;
};

/// Owns the open connections, at most MAX_REMOTE_DECODERS. When they are all taken, a newcomer takes the place
/// of the oldest that has not registered, so that peers which merely connect cannot keep the decoders out.
class CDecoderConnHandleMgr {
public:
    CDecoderConnHandleMgr(CDecoderMgrEventQ& events, CQivTimer& timer, CConnMgr& connMgr,
                          const REMOTE_DECODER_LIMITS& limits)
        : m_events(events), m_timer(timer), m_connMgr(connMgr), m_limits(limits) {}
    /// Closes what is still open. The listener must have been removed.
    ~CDecoderConnHandleMgr();

    /// A connection for a socket that is being accepted; null when every place belongs to a registered decoder.
    DecoderConn GetConnHandle();
    /// Closes the connection and frees its place; harmless for a closed one.
    void ReleaseConnHandle(const DecoderConn& pConn);

private:
    /// Has the oldest unregistered connection dropped, and frees its place at once.
    bool EvictUnregistered();

    CDecoderMgrEventQ& m_events;
    CQivTimer& m_timer;
    CConnMgr& m_connMgr;
    const REMOTE_DECODER_LIMITS m_limits;
    std::mutex m_mutex;  ///< taken under the connection manager's locks, so never held while calling it
    std::vector<DecoderConn> m_connections;  ///< in the order of their accept; evicted ones until they are closed
};

class CDecoderMgrServerHandle final : public CTcpServerHandle {
public:
    explicit CDecoderMgrServerHandle(CDecoderConnHandleMgr& connections) : m_connections(connections) {}

private:
    int32_t handle_accept(const CNetworkAddr& peer, CTcpConnHandle*& pConnHandle) override;

    CDecoderConnHandleMgr& m_connections;
};
