#pragma once

// Blocking loopback sockets, and the threads that wait on them.

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "platform/files/files.h"
#include "simulator/state.h"

namespace sim {

/// In host byte order.
struct Address {
    uint32_t ip = 0x7F000001;
    uint16_t port = 0;
    auto operator<=>(const Address&) const = default;
};

/// One thread may read while another writes and any shuts it down.
class CSocket {
public:
    enum class Kind { Tcp, Udp };

    CSocket() = default;
    /// A bound socket. Throws std::system_error.
    CSocket(Kind kind, Address local);
    /// A listening TCP socket, which may take a port whose last connections are still closing. Throws
    /// std::system_error.
    static CSocket Listener(Address local);

    explicit operator bool() const { return bool(m_fd); }
    uint16_t Port() const;

    /// No socket once the listener has been shut down.
    CSocket Accept() const;
    bool Connect(Address peer) const;
    /// Wakes every thread that waits on the socket, for good.
    void Shutdown() const;
    /// Ends the outgoing half only: unlike a close with unread input, this cannot discard what was sent.
    void EndSending() const;

    bool Send(ByteView bytes) const;
    bool SendTo(Address peer, ByteView bytes) const;
    /// Appends exactly `count` bytes; false when the connection ends first.
    bool Receive(Bytes& out, size_t count) const;
    /// False once the socket has been shut down.
    bool ReceiveFrom(Bytes& datagram, Address& peer) const;
    /// Whether a receive would return within `limit`.
    bool WaitReadable(Milliseconds limit) const;

private:
    explicit CSocket(int fd);
    CSocket(Kind kind, Address local, bool reuseAddress);

    CFileDescriptor m_fd;
};

/// Threads that end by themselves. The owner must have told them to before it is destroyed.
class CThreads {
public:
    /// Waits for all of them, also for those that they start meanwhile.
    ~CThreads();

    /// `work` is destroyed as soon as it returns.
    void Start(std::function<void()> work);

private:
    struct Worker {
        std::atomic<bool> done = false;
        std::jthread thread;
    };

    std::mutex m_mutex;
    std::list<Worker> m_workers;
};

}  // namespace sim
