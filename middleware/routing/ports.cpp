#include "middleware/routing/ports.h"

#include <sys/socket.h>

#include "middleware/runtime/log.h"
#include "middleware/runtime/socket.h"

namespace {

bool CanBind(int type, uint16_t port) {
    const CFileDescriptor probe(socket(AF_INET, type | SOCK_CLOEXEC, 0));
    // Like the relay's own listener, the probe looks past the closed connections that linger on a port.
    const int reuse = type == SOCK_STREAM;
    const sockaddr_in address = CNetworkAddr{.m_usPort = htons(port)}.ToSockAddr();
    return probe && setsockopt(probe.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
           bind(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

std::optional<uint16_t> ParsePort(const std::string& text) {
    const long port = std::strtol(text.c_str(), nullptr, 10);
    if (port < 1 || port > UINT16_MAX) return std::nullopt;
    return port;
}

bool TestPort(uint16_t port) {
    return CanBind(SOCK_STREAM, port) && CanBind(SOCK_DGRAM, port);
}

std::optional<uint16_t> CDataPortRange::AssignPort() {
    uint16_t port = m_usLastPort;
    do {
        port = port == m_usPortEnd ? m_usPortStart : port + 1;
        if (TestPort(port)) {
            LOG_INFO("Distributing dataport successful. Port is %d", port);
            return m_usLastPort = port;
        }
    } while (port != m_usLastPort);
    LOG_ERROR("All of Ports is being used, Distributing dataport failed.");
    return std::nullopt;
}
