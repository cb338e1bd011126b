#pragma once

// The sockets of the remote-decoder server. The connection manager's threads and the timer only hand work to
// the event thread; every read, send and disconnect happens on that one thread, which never waits for a peer.

#include <deque>
#include <vector>

#include "middleware/routing/rda_prot_stack.h"
#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/timer.h"
#include "middleware/runtime/trigger.h"

class CDecoderConnHandle;
struct CRDAPacket;

using DecoderConn = std::shared_ptr<CDecoderConnHandle>;

constexpr size_t MAX_REMOTE_DECODERS = 64;

/// A scale is one tick of the middleware's timer. Only tests change these.
struct REMOTE_DECODER_LIMITS {
    static constexpr uint32_t MS_PER_SCALE = 10;

    uint32_t ulRegisterScales = 1500;    ///< from accept to registration
    uint32_t ulIdleScales = 500;         ///< silence in the middle of a message
    uint32_t ulHeartBeatScales = 6000;   ///< between heartbeat checks
    uint32_t ulResponseMs = 5000;        ///< for an answer to any request of ours
    uint32_t ulRegisteringScales = 200;  ///< from the header of a registration to its last byte

    /// The response time in scales, for the stages that wait for an answer.
    uint32_t ResponseScales() const { return std::max<uint32_t>(1, (ulResponseMs + MS_PER_SCALE - 1) / MS_PER_SCALE); }
};

/// The types that the log gives an event: a connection's work is told as the one that the peer has caused.
enum DECODER_MGR_EVENT_TYPE {
    DECODER_MGR_EVENT_CHECK_HEARTBEAT = 0,
    DECODER_MGR_EVENT_CONN_TIMEOUT = 1,
    DECODER_MGR_EVENT_RECV = 2,  ///< work that a connection needs, in m_ulConnWork
    DECODER_MGR_EVENT_SEND = 3,
    DECODER_MGR_EVENT_SEND_HEARTBEAT = 4,
    DECODER_MGR_EVENT_EXIT = 5,
};

/// What a connection needs of the event thread. Each is a flag, set however often it is asked for.
enum DECODER_CONN_WORK : uint32_t {
    DECODER_CONN_ACCEPTED = 1,   ///< arm the registration time-out
    DECODER_CONN_RECV = 2,       ///< the socket is readable, and its read interest is off until it is read
    DECODER_CONN_TIMEOUT = 4,    ///< drop it: its time is up, or its place has gone to a newcomer
    DECODER_CONN_STAGE_DUE = 8,  ///< the time of its registration's stage is up
    DECODER_CONN_STALLED = 16,   ///< it has stopped inside a message
};

/// How far a peer has come towards being a registered decoder. Only a registered one holds an ID, is known to
/// the page and is asked for anything; the others hold a place only while they go on in time.
enum REGISTRATION_STAGE {
    STAGE_CONNECTED,        ///< no registration yet, for ulRegisterScales from the accept
    STAGE_REGISTERING,      ///< the header of a registration has come, and the rest must follow in ulRegisteringScales
    STAGE_PROVING,          ///< its registration was made with the key and answered; it must answer a new heartbeat
    STAGE_AWAITING_HOLDER,  ///< it has proven itself, and the holder of its ID may answer a heartbeat to keep it
    STAGE_REGISTERED,
};

/// An event keeps its connection alive, but not its packet: a request that was given up is not sent.
struct CDecoderMgrEvent {
    DECODER_MGR_EVENT_TYPE m_ulEventType{};
    DecoderConn m_pDecoderConnHandle;
    std::weak_ptr<CRDAPacket> m_pRDAPacket;
    uint32_t m_ulConnWork = 0;
    uint32_t m_ulEventNo = 0;  ///< given by the queue, to tie the log lines of one event together
};

/// The event thread's work. Events with a body wait in a bounded queue; what a connection needs is a flag on it,
/// so it can be neither refused nor piled up: a connection waits in line at most once, however often its socket
/// turns readable. Three lines take turns: the queued events, the registered decoders and the other peers, so
/// that peers which have not registered get no more than a third of the thread while others wait.
class CDecoderMgrEventQ {
public:
    explicit CDecoderMgrEventQ(size_t limit) : m_limit(limit) {}

    /// ULX_ERR_QUEUE_FULL or ULX_ERR_SYSTEM (closed) when refused; the event then stays with the caller.
    /// An event without a number is given one.
    uint32_t pushBackEv(CDecoderMgrEvent&& event, uint32_t* pEventNo = nullptr);
    /// A number for an event that is to be told before it is queued.
    uint32_t TakeEventNo();
    /// Never fails; nothing is asked once the queue is closed.
    void Notify(const DecoderConn& pConn, DECODER_CONN_WORK work);
    /// Waits for the next work; ULX_ERR_SYSTEM once closed.
    uint32_t popFrontEv(CDecoderMgrEvent& event);
    /// Drops what waits and wakes the event thread for good.
    void close();

private:
    enum LINE { QUEUED, REGISTERED, STRANGERS, LINES };

    std::deque<DecoderConn>& Line(LINE line) { return line == REGISTERED ? m_registered : m_strangers; }

    const size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<CDecoderMgrEvent> m_events;
    std::deque<DecoderConn> m_registered, m_strangers;
    int m_nextLine = QUEUED;
    uint32_t m_ulEventNo = 0;
    bool m_closed = false;
};

/// One peer of the listening port, from accept to Close; never used for a second peer.
/// All but the hooks, the triggers, Standing and HandleTimeout is for the event thread.
class CDecoderConnHandle final : public CTcpConnHandle, public std::enable_shared_from_this<CDecoderConnHandle> {
public:
    CDecoderConnHandle(CDecoderMgrEventQ& events, CQivTimer& timer, const REMOTE_DECODER_LIMITS& limits,
                       const CNetworkAddr& peer);

    /// Arms the time within which the peer must register.
    void SetTimeOut();
    /// Asks the event thread to drop the connection. For any thread.
    void HandleTimeout();

    REGISTRATION_STAGE Stage() const { return m_stage; }
    /// Enters the stage, with `scales` to go on from it; the registered stage has no end. Any stage from the
    /// answered registration on cancels the registration's time-out.
    void EnterStage(REGISTRATION_STAGE stage, uint32_t scales = 0);
    /// Whether the time of the stage that it is in now is up, rather than of one that it has left.
    bool IsStageDue() const { return m_ulDueStageNo == m_ulStageNo; }

    enum RECV_RESULT { RECV_OK, RECV_HEAD_CLOSED, RECV_BAD_LENGTH, RECV_BODY_CLOSED };
    /// Reads what has arrived, but no further than the end of one message, so that a flood starves nobody.
    /// `message` is that message once it is whole, and empty until then. The socket is watched for reading
    /// again afterwards, whatever the result.
    [[nodiscard]] RECV_RESULT ReceiveMsg(std::vector<uint8_t>& message);
    /// Where the peer stopped, when it has stopped inside a message.
    RECV_RESULT Stalled() const { return m_partial.size() < LEN_RDA_MSG_HEAD ? RECV_HEAD_CLOSED : RECV_BODY_CLOSED; }
    /// The length that the message under way announces, once its header has arrived.
    uint32_t GetRecvLen() const { return m_ulRecvLen; }
    /// Tells the connection apart in the log, where its address may be shared by many.
    uint32_t ConnNo() const { return m_ulConnNo; }
    /// Never waits: a peer that lets the socket's large buffer fill up has stopped reading, and this fails.
    [[nodiscard]] bool SendMsg(ByteView message);

    /// Afterwards no hook runs and no further work is asked.
    void Close(CConnMgr& connMgr);
    /// For any thread.
    bool IsClosed() const { return m_bClosed; }
    bool IsRegistered() const { return m_stage == STAGE_REGISTERED; }

private:
    friend class CDecoderMgrEventQ;
    friend class CDecoderConnHandleMgr;

    /// How firmly a peer that has not registered holds its place, from the weakest; a newcomer takes the place
    /// of the oldest of the weakest. A registration holds it firmly only once it has been found to be made with
    /// the key: one still arriving or unread may be a stranger's, who sends it to keep the place.
    enum PLACE { PLACE_STRANGER, PLACE_REGISTERING, PLACE_FIRM };
    /// For any thread.
    PLACE Standing() const;

    /// Fires once, ulRegisterScales after SetTimeOut, unless the peer's registration has been answered.
    class CCheckConnTimeOTrigger final : public CTimerTrigger {
    public:
        CCheckConnTimeOTrigger(CQivTimer& timer, uint32_t nScales, CDecoderConnHandle& conn)
            : CTimerTrigger(
                  timer, nScales, [&conn] { onTrigger(conn); }, TIMER_ONE_SHOT) {}

    private:
        static void onTrigger(CDecoderConnHandle& conn);
    };

    void handle_recv() override;
    RECV_RESULT ReceivePart(std::vector<uint8_t>& message);
    /// Tries to bring the message under way to `size` bytes. False when the peer is gone.
    bool ReceiveUpTo(size_t size);
    /// Peeks at what the event thread has yet to read of a connection with no message under way.
    PLACE StandingOfUnread() const;
    /// Asks for `work` on the event thread, unless the connection is gone.
    void Ask(DECODER_CONN_WORK work);

    CDecoderMgrEventQ& m_events;
    CQivTimer& m_timer;
    const REMOTE_DECODER_LIMITS& m_limits;
    const uint32_t m_ulConnNo;
    const uint32_t m_ulPeerIp;  ///< as accepted, in network byte order
    const std::chrono::steady_clock::time_point m_acceptedAt;
    CCheckConnTimeOTrigger m_registerTrigger;
    CTimerTrigger m_idleTrigger;                    ///< silence in the middle of a message
    std::unique_ptr<CTimerTrigger> m_stageTrigger;  ///< the end of the stage's time, when it has one
    std::atomic<REGISTRATION_STAGE> m_stage = STAGE_CONNECTED;
    std::atomic<uint32_t> m_ulStageNo = 0;              ///< counts the stages entered
    std::atomic<uint32_t> m_ulDueStageNo = UINT32_MAX;  ///< the stage whose time is up
    mutable std::mutex m_readMutex;  ///< lets Standing see the bytes either in the socket or read, never neither
    std::vector<uint8_t> m_partial;  ///< the message under way; guarded by m_readMutex
    uint32_t m_ulRecvLen = 0;
    std::atomic<bool> m_bClosed = false;  ///< also read by the threads that make requests
    bool m_bEvicted = false;              ///< its place has gone to a newcomer; guarded by the pool's mutex
    uint32_t m_ulWork = 0;                ///< asked of the event thread and not yet taken; guarded by the queue's mutex
};

/// Owns the open connections, at most MAX_REMOTE_DECODERS. When they are all taken, a newcomer takes the place
/// of the oldest peer that has not registered, among those that hold their place least firmly, so that peers
/// which merely connect, trickle a registration or replay one cannot keep the decoders out, and a decoder whose
/// registration was made with the key keeps its place however fast others come and go. One address holds at
/// most MAX_UNREGISTERED_PER_ADDRESS places that have not registered: each decoder of a site has its own.
class CDecoderConnHandleMgr {
public:
    CDecoderConnHandleMgr(CDecoderMgrEventQ& events, CQivTimer& timer, CConnMgr& connMgr,
                          const REMOTE_DECODER_LIMITS& limits)
        : m_events(events), m_timer(timer), m_connMgr(connMgr), m_limits(limits) {}
    /// Closes what is still open. The listener must have been removed.
    ~CDecoderConnHandleMgr();

    static constexpr size_t MAX_UNREGISTERED_PER_ADDRESS = 8;

    /// A connection for a socket from `peer` that is being accepted; null when every place belongs to a
    /// registered decoder, when the address holds its share, or when as many evicted peers still wait to be closed.
    DecoderConn GetConnHandle(const CNetworkAddr& peer);
    /// Closes the connection and frees its place; harmless for a closed one.
    void ReleaseConnHandle(const DecoderConn& pConn);

private:
    /// Has the connection that holds its place least firmly dropped, and frees its place at once.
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
