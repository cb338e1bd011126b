#pragma once

// The local ports of the video wall. Numbers are in host byte order.

#include <cstdint>
#include <optional>
#include <string>

/// The decimal number at the start of a setting; nothing unless it lies in 1..65535.
std::optional<uint16_t> ParsePort(const std::string& text);

/// Whether a relay of either transport could be opened on the port now.
bool TestPort(uint16_t port);

/// Hands out the ports on which relays serve their decoders. No list is kept: a port is back in the pool as soon
/// as it can be bound again. Going round the range keeps a new relay away from the last one's stray packets.
class CDataPortRange {
public:
    CDataPortRange(uint16_t first, uint16_t last) : m_usPortStart(first), m_usPortEnd(last), m_usLastPort(last) {}

    /// Nothing when every port is in use.
    std::optional<uint16_t> AssignPort();

private:
    uint16_t m_usPortStart;
    uint16_t m_usPortEnd;
    uint16_t m_usLastPort;
};
