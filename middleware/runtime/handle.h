#pragma once

// Sockets as the connection manager serves them. A component derives from one of the three concrete kinds,
// registers it with CConnMgr, which opens the socket, and removes it before destroying it.
// Hooks run on the manager's thread under its list lock: they must not wait. All else is for any thread.

#include <memory>

#include "middleware/runtime/os.h"
#include "middleware/runtime/socket.h"

class CHandleManager;

constexpr int32_t RECV_FAILED = -1;
constexpr int32_t RECV_TIMED_OUT = -2;

class CHandle {
public:
    static constexpr uint32_t EVENT_READ = 1, EVENT_WRITE = 2;

    virtual ~CHandle();

    /// Back to the state after construction; every registration begins with it.
    virtual void init();
    /// Ends the socket, and with it every send, receive or connect that waits in it.
    virtual void close();

    /// What the manager watches the socket for; at first, reading. A change takes effect at once.
    void setHandleRecv(bool on) { SetEvent(EVENT_READ, on); }
    void setHandleSend(bool on) { SetEvent(EVENT_WRITE, on); }
    uint32_t getEvents() const;

    /// Null when closed. Whoever keeps it past `close` finds that its calls fail.
    std::shared_ptr<CSocket> GetSocket() const;
    /// -1 when closed. For log lines and tests of being open; do I/O through the handle or GetSocket.
    int32_t GetSockFD() const;
    /// As given at registration. The address really bound is GetSocket()->LocalAddr().
    CNetworkAddr GetLocalAddr() const;

protected:
    /// Replaces the socket, shutting the old one down.
    void SetSocket(std::shared_ptr<CSocket> socket);
    /// The node of its newest registration, for log lines: left by the removal, null since `init`.
    const void* GetRegistration() const;

    mutable std::mutex m_mutexHandle;

private:
    friend class CHandleManager;
    friend class CConnMgr;
    friend class CTcpServerMgr;

    void SetEvent(uint32_t event, bool on);
    void SetLocalAddr(const CNetworkAddr& local);
    void Unregister();

    std::shared_ptr<CSocket> m_socket;
    CHandleManager* m_pManager = nullptr;
    const void* m_pHandleNode = nullptr;  ///< see GetRegistration
    CNetworkAddr m_LocalAddr;
    uint32_t m_lEvents = EVENT_READ;
};

class CNetworkHandle : public CHandle {
public:
    /// The socket is readable, or broken. The interest is now off; switch it on again after reading.
    virtual void handle_recv() = 0;
    /// The socket is writable, or a connect has been settled. The interest is now off.
    virtual void handle_send() {}
};

enum CONN_STATUS : int32_t { enIdle, enConnecting, enConnected, enConnFailed, enClosed };

class CTcpConnHandle : public CNetworkHandle {
public:
    ~CTcpConnHandle() override;
    void init() override;
    void close() override;

    /// 0 or -1. Binds only when `local` has both address and port. A synchronous connect waits at most
    /// `timeoutSeconds` (0: 20 s); the manager settles an asynchronous one and then calls handle_send.
    int32_t conn(const CNetworkAddr& local, const CNetworkAddr& peer, bool sync, uint32_t timeoutSeconds);

    /// With `block`: the size of `bytes` once all are sent, or -1, also when that takes longer than `timeoutMs`.
    /// Without: the count that fitted, perhaps 0; handle_send tells when there is room for the rest.
    /// A failure shuts the socket down but leaves it registered, so the reading side learns of the loss too.
    int32_t send(ByteView bytes, bool block, uint32_t timeoutMs = ULX_INFINITE);

    /// What has arrived; 0 if nothing has and `block` is false; -1 at the stream's end or on an error.
    int32_t recv(std::span<uint8_t> buffer, bool block) { return Received(buffer, block ? ULX_INFINITE : 0); }

    /// Fills the buffer and answers its size. Otherwise RECV_TIMED_OUT after `timeoutMs` (0: no limit) without a
    /// byte, or RECV_FAILED, also when the peer has ended the stream; the bytes read so far are lost.
    int32_t recvWithTimeout(std::span<uint8_t> buffer, uint32_t timeoutMs);

    CONN_STATUS getConnStatus() const { return m_lConnStatus; }
    CNetworkAddr GetPeerAddr() const;

private:
    friend class CTcpConnMgr;
    friend class CTcpServerMgr;

    void SetPeerAddr(const CNetworkAddr& peer);
    int32_t Connect(CSocket& socket, bool sync, uint32_t timeoutSeconds);
    void SettleConnect();
    int32_t Received(std::span<uint8_t> buffer, uint32_t timeoutMs);

    std::atomic<CONN_STATUS> m_lConnStatus = enIdle;
    CNetworkAddr m_PeerAddr;
};

class CUdpSockHandle : public CNetworkHandle {
public:
    /// Binds to the local port, and to the local address unless `anyAddress`. 0 or -1.
    int32_t create(const CNetworkAddr& local, bool anyAddress);

    /// The datagram's size; 0 if there is no room and `block` is false; -1 on an error.
    int32_t send(const CNetworkAddr& peer, ByteView bytes, bool block);

    /// One datagram, cut to the buffer; 0 if none has arrived and `block` is false; -1 for an empty one or an error.
    int32_t recv(std::span<uint8_t> buffer, CNetworkAddr& sender, bool block);

    /// Like a blocking recv, with -1 after the time-out too. CSocket::Receive tells these cases apart.
    int32_t recvWithTimeout(std::span<uint8_t> buffer, CNetworkAddr& sender, uint32_t timeoutMs);
};

class CTcpServerHandle : public CHandle {
public:
    int32_t listen(const CNetworkAddr& local);

    /// A connection has arrived. Answer 0 with an unregistered handle, which stays yours and is then given the
    /// socket and registered, or anything else to refuse. Runs under the list locks of both TCP managers.
    virtual int32_t handle_accept(const CNetworkAddr& peer, CTcpConnHandle*& pConnHandle) = 0;

    /// A waiting connection, with the options of every TCP socket; otherwise null.
    std::shared_ptr<CSocket> accept(CNetworkAddr& peer);
};
