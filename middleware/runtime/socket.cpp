#include "middleware/runtime/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>

#include "middleware/runtime/os.h"

namespace {

/// The part of a time-out that is left, as the clock runs.
class CCountdown {
public:
    explicit CCountdown(uint32_t timeoutMs) : m_timeoutMs(timeoutMs) {}

    uint32_t Left() const {
        return m_timeoutMs == ULX_INFINITE ? ULX_INFINITE
                                           : m_timeoutMs - std::min(m_timeoutMs, ULX_GetTicks() - m_start);
    }

private:
    const uint32_t m_timeoutMs;
    const uint32_t m_start = ULX_GetTicks();
};

bool MayRetry() {
    return errno == EAGAIN || errno == EINTR;
}

}  // namespace

std::optional<CNetworkAddr> CNetworkAddr::Parse(std::string_view ip, uint16_t port) {
    CNetworkAddr address{.m_usPort = htons(port)};
    if (inet_pton(AF_INET, std::string(ip).c_str(), &address.m_lIpAddr) != 1) return {};
    return address;
}

sockaddr_in CNetworkAddr::ToSockAddr() const {
    return {.sin_family = AF_INET, .sin_port = m_usPort, .sin_addr = {m_lIpAddr}};
}

std::string CNetworkAddr::IpText() const {
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &m_lIpAddr, text, sizeof text);
}

CNetworkAddr CSocket::LocalAddr() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(Descriptor(), reinterpret_cast<sockaddr*>(&address), &size);
    return CNetworkAddr::From(address);
}

void CSocket::Shutdown() {
    const int error = errno;
    m_isShutDown = true;
    shutdown(Descriptor(), SHUT_RDWR);  // on an unconnected socket this reports an error, but wakes all the same
    errno = error;
}

ssize_t CSocket::Send(ByteView bytes, uint32_t timeoutMs, const CNetworkAddr* pTo) {
    const sockaddr_in address = pTo ? pTo->ToSockAddr() : sockaddr_in{};
    const auto* to = pTo && !m_isStream ? reinterpret_cast<const sockaddr*>(&address) : nullptr;
    const CCountdown countdown(timeoutMs);
    const std::lock_guard lock(m_sendMutex);
    size_t sent = 0;
    do {
        const ByteView rest = bytes.subspan(sent);
        const ssize_t count =
            sendto(Descriptor(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT, to, to ? sizeof address : 0);
        if (count >= 0) {
            sent += count;
        } else if (!MayRetry()) {
            return -1;
        } else if (!Wait(POLLOUT, countdown.Left())) {
            return errno == ETIMEDOUT ? static_cast<ssize_t>(sent) : -1;
        }
    } while (sent < bytes.size());
    return sent;
}

ssize_t CSocket::Receive(std::span<uint8_t> buffer, uint32_t timeoutMs, CNetworkAddr* pFrom) {
    const CCountdown countdown(timeoutMs);
    // One waiting reader at a time waits in the receive itself, the others in poll: the time-out is the socket's.
    const bool waitsInReceive = timeoutMs > 0 && m_waitingReaders.fetch_add(1) == 0;
    ssize_t count = 0;
    for (;;) {
        const uint32_t left = countdown.Left();
        const bool waits = waitsInReceive && left > 0 && SetReceiveTimeout(left);
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const int flags = (m_isStream ? 0 : MSG_TRUNC) | (waits ? 0 : MSG_DONTWAIT);
        count = recvfrom(Descriptor(), buffer.data(), buffer.size(), flags, reinterpret_cast<sockaddr*>(&from), &size);
        if (count == 0 && m_isShutDown) {
            errno = EPIPE;  // our own end, not the peer's
            count = -1;
            break;
        }
        if (count >= 0) {
            if (pFrom && !m_isStream) *pFrom = CNetworkAddr::From(from);
            break;
        }
        if (!MayRetry()) break;
        if (waits && errno == EAGAIN) {
            errno = ETIMEDOUT;
            break;
        }
        if (!waits && errno == EAGAIN && !Wait(POLLIN, countdown.Left())) break;
    }
    if (timeoutMs > 0) m_waitingReaders.fetch_sub(1);
    return count;
}

bool CSocket::SetReceiveTimeout(uint32_t timeoutMs) {
    if (!m_blocks) {
        const int flags = fcntl(Descriptor(), F_GETFL);
        m_blocks = flags != -1 && fcntl(Descriptor(), F_SETFL, flags & ~O_NONBLOCK) == 0;
        if (!m_blocks) return false;
    }
    if (timeoutMs == m_receiveTimeoutMs) return true;
    const bool forever = timeoutMs == ULX_INFINITE;
    const timeval limit{.tv_sec = forever ? 0 : timeoutMs / 1000, .tv_usec = forever ? 0 : timeoutMs % 1000 * 1000};
    if (setsockopt(Descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return false;
    m_receiveTimeoutMs = timeoutMs;
    return true;
}

bool CSocket::Wait(short events, uint32_t timeoutMs) const {
    const CCountdown countdown(timeoutMs);
    pollfd watched{.fd = Descriptor(), .events = events};
    int ready = 0;
    if (timeoutMs > 0 && !m_isShutDown) {
        // ULX_INFINITE converts to -1, poll's own "no limit".
        ready = TEMP_FAILURE_RETRY(poll(&watched, 1, static_cast<int>(countdown.Left())));
    }
    if (m_isShutDown) {
        errno = EPIPE;
        return false;
    }
    if (ready == 0) errno = ETIMEDOUT;
    return ready > 0;
}
