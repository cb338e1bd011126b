/*
 * Wraps blocking IPv4 sockets and keeps track of worker threads. Setting up a socket throws on
 * failure, while the transfer calls return false and are repeated when a signal interrupts them. A
 * thread blocked on a socket is released by Shutdown from another thread, which each waiting call
 * recognises in its own way. CThreads can only wait for its workers, so an owner shuts down their
 * sockets first and destroys the CThreads afterwards.
 */
#include "simulator/net.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <system_error>

namespace sim {
namespace {

// Addresses change between host and network byte order only here.
struct SocketAddress : sockaddr_in {
    explicit SocketAddress(Address address = {}) : sockaddr_in{AF_INET, htons(address.port), {htonl(address.ip)}, {}} {}

    sockaddr* Get() { return reinterpret_cast<sockaddr*>(this); }
    Address Plain() const { return {ntohl(sin_addr.s_addr), ntohs(sin_port)}; }

    // Not a constant, because getsockname and recvfrom write the actual length back into it.
    socklen_t size = sizeof(sockaddr_in);
};

// Failure is ignored, as the socket works without the option.
void SetOption(int fd, int level, int option, int value) {
    setsockopt(fd, level, option, &value, sizeof value);
}

}  // namespace

CSocket::CSocket(int fd) : m_fd(fd) {
    // Small writes leave at once instead of being held back to be merged. UDP sockets pass through
    // here too; for them the call fails without effect.
    SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

CSocket::CSocket(Kind kind, Address local) : CSocket(kind, local, false) {}

CSocket::CSocket(Kind kind, Address local, bool reuseAddress)
    : CSocket(socket(AF_INET, (kind == Kind::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0)) {
    // This has to be set before bind to count.
    if (reuseAddress) SetOption(m_fd.Get(), SOL_SOCKET, SO_REUSEADDR, 1);
    // Asks for 4 MiB, which the system may cap, so that datagrams can queue while the reading
    // thread is busy.
    if (kind == Kind::Udp) SetOption(m_fd.Get(), SOL_SOCKET, SO_RCVBUF, 4 << 20);
    SocketAddress address(local);
    if (bind(m_fd.Get(), address.Get(), address.size) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot use port " + std::to_string(local.port));
    }
}

CSocket CSocket::Listener(Address local) {
    CSocket listener(Kind::Tcp, local, true);
    if (listen(listener.m_fd.Get(), SOMAXCONN) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot listen");
    }
    return listener;
}

// Tells the port that the system chose when the socket was bound to port 0.
uint16_t CSocket::Port() const {
    SocketAddress address;
    getsockname(m_fd.Get(), address.Get(), &address.size);
    return address.Plain().port;
}

CSocket CSocket::Accept() const {
    for (;;) {
        const int fd = accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return CSocket(fd);
        // Linux reports EINVAL for a listener that has been shut down. Any other error is taken to
        // pass, and the call is tried again.
        if (errno == EINVAL) return {};
        // Descriptors may have run out for a while.
        std::this_thread::sleep_for(Milliseconds(10));
    }
}

bool CSocket::Connect(Address peer) const {
    SocketAddress address(peer);
    return connect(m_fd.Get(), address.Get(), address.size) == 0;
}

// The descriptor stays open, so its number cannot be given to another file while some thread is
// still in a call on it.
void CSocket::Shutdown() const {
    shutdown(m_fd.Get(), SHUT_RDWR);
}

void CSocket::EndSending() const {
    shutdown(m_fd.Get(), SHUT_WR);
}

bool CSocket::Send(ByteView bytes) const {
    while (!bytes.empty()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a broken
        // connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t sent = TEMP_FAILURE_RETRY(send(m_fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
        if (sent < 0) return false;
        bytes = bytes.subspan(sent);
    }
    return true;
}

bool CSocket::SendTo(Address peer, ByteView bytes) const {
    SocketAddress to(peer);
    return TEMP_FAILURE_RETRY(sendto(m_fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, to.Get(), to.size)) >= 0;
}

bool CSocket::Receive(Bytes& out, size_t count) const {
    out.resize(out.size() + count);
    while (count > 0) {
        // `count` is what is still missing, so the write position is counted from the end. With 8
        // bytes present and 32 wanted, writing starts at 8, and after 10 more at 18. On failure
        // `out` keeps its full new size, with the tail unfilled.
        const ssize_t got = TEMP_FAILURE_RETRY(recv(m_fd.Get(), out.data() + out.size() - count, count, 0));
        if (got <= 0) return false;
        count -= got;
    }
    return true;
}

bool CSocket::ReceiveFrom(Bytes& datagram, Address& peer) const {
    constexpr size_t LARGEST = 2048;
    datagram.resize(LARGEST);
    // Port 0 marks that no sender was filled in, which is how a shutdown is told from an empty
    // datagram below. Datagrams over 2048 bytes are cut to that size.
    SocketAddress from({0, 0});
    const ssize_t got = TEMP_FAILURE_RETRY(recvfrom(m_fd.Get(), datagram.data(), LARGEST, 0, from.Get(), &from.size));
    datagram.resize(std::max<ssize_t>(got, 0));
    peer = from.Plain();
    // An empty datagram has a sender; a shutdown has none.
    return got >= 0 && peer.port != 0;
}

bool CSocket::WaitReadable(Milliseconds limit) const {
    pollfd wanted{m_fd.Get(), POLLIN, 0};
    // A negative timeout would make poll wait without end, so it becomes 0. A connection that has
    // ended counts as readable too.
    return TEMP_FAILURE_RETRY(poll(&wanted, 1, static_cast<int>(std::max<int64_t>(limit.count(), 0)))) > 0;
}

CThreads::~CThreads() {
    for (;;) {
        // Declared before the lock and so destroyed after it: the threads are joined with the
        // mutex free, and a worker can still call Start. The loop repeats until no such latecomers
        // are left.
        std::list<Worker> joined;
        const std::lock_guard lock(m_mutex);
        if (m_workers.empty()) return;
        joined.swap(m_workers);
    }
}

void CThreads::Start(std::function<void()> work) {
    const std::lock_guard lock(m_mutex);
    // Removing a worker joins its thread. This is brief even if the caller holds a mutex that the
    // work needed, since `done` is set last.
    m_workers.remove_if([](const Worker& worker) { return worker.done.load(); });
    // The thread keeps a reference to `done`, which holds because list elements do not move, even
    // when the list is swapped.
    Worker& worker = m_workers.emplace_back();
    worker.thread = std::jthread([&done = worker.done, work = std::move(work)]() mutable {
        // The function is moved out and destroyed here with all it captured, before the worker
        // counts as done.
        std::exchange(work, nullptr)();
        done = true;
    });
}

}  // namespace sim
