#pragma once

#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/text/bytes.h"

/// An IPv4 address and a port, both in network byte order; 0 means any.
struct CNetworkAddr {
    uint32_t m_lIpAddr = 0;
    uint16_t m_usPort = 0;

    /// From dotted text and a port in host order; nothing if the text is no address.
    static std::optional<CNetworkAddr> Parse(std::string_view ip, uint16_t port);
    static CNetworkAddr From(const sockaddr_in& address) { return {address.sin_addr.s_addr, address.sin_port}; }

    sockaddr_in ToSockAddr() const;
    std::string IpText() const;
    uint32_t HostIp() const { return ntohl(m_lIpAddr); }
    uint16_t HostPort() const { return ntohs(m_usPort); }

    bool operator==(const CNetworkAddr&) const = default;
};

/// One socket, held by shared_ptr among all who use it: the descriptor is closed after the last of them, so its
/// number can never come to mean another connection. Any thread may call anything, and each call says how long it
/// may wait (0: not at all; ULX_INFINITE). Failures are -1 with errno set: ETIMEDOUT when the time ran out, EPIPE
/// after Shutdown.
class CSocket {
public:
    /// Takes over a non-blocking descriptor.
    CSocket(CFileDescriptor descriptor, bool isStream) : m_descriptor(std::move(descriptor)), m_isStream(isStream) {}

    int Descriptor() const { return m_descriptor.Get(); }
    bool IsStream() const { return m_isStream; }
    CNetworkAddr LocalAddr() const;

    /// Ends the socket for every user, and wakes those who wait in it.
    void Shutdown();

    /// The count of bytes sent. A stream's are sent whole, never mixed with another thread's, unless the wait
    /// for room exceeds the time-out: then the count is short (0 too). A datagram goes to `pTo`.
    ssize_t Send(ByteView bytes, uint32_t timeoutMs, const CNetworkAddr* pTo = nullptr);

    /// Whatever has arrived. 0 is the end of a stream that the peer ended, or an empty datagram. For a datagram that
    /// did not fit, the result is its real size, above that of the buffer. A reader that waits alone does so inside
    /// the receive, which saves a stream's reader a system call a read.
    ssize_t Receive(std::span<uint8_t> buffer, uint32_t timeoutMs, CNetworkAddr* pFrom = nullptr);

    /// Waits for poll's `events`; false, with errno set, after the time-out or Shutdown.
    bool Wait(short events, uint32_t timeoutMs) const;

private:
    /// Makes the descriptor wait in a receive, for at most `timeoutMs`; false if it cannot. Every other call says
    /// MSG_DONTWAIT. For the one waiting reader alone.
    bool SetReceiveTimeout(uint32_t timeoutMs);

    const CFileDescriptor m_descriptor;
    const bool m_isStream;
    std::atomic<bool> m_isShutDown = false;
    std::mutex m_sendMutex;
    std::atomic<int> m_waitingReaders = 0;
    // The waiting reader's.
    bool m_blocks = false;
    uint32_t m_receiveTimeoutMs = 0;  ///< as last set; 0 before
};
