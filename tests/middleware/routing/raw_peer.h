#pragma once

#include <optional>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "simulator/remote_decoder.h"

/// A bare connection to the decoders' port, which sends whatever a test likes.
class CRawPeer {
public:
    explicit CRawPeer(uint16_t port);

    /// False once the connection is gone.
    bool Send(sim::ByteView bytes) const;
    /// The next whole message; nothing at the connection's end.
    std::optional<sim::DecoderMessage> Receive() const;
    /// Waits for the connection's end. False if anything comes first.
    bool IsDroppedSilently() const;

    /// Whether a heartbeat is answered, which shows that everything sent before it has been handled.
    bool Ping(const std::string& id = "99999999999999999999") const;
    bool Register(const std::string& id) const;

private:
    CFileDescriptor m_socket;
};

/// Peers that keep the port busy as an attacker would, each on a thread of its own: each connects, sends its
/// bytes, waits until it is dropped and dials again, until the crowd is destroyed.
class CStrangers {
public:
    enum KIND {
        NOISE,      ///< 1 to 4,096 random bytes
        STALLED,    ///< a header that announces 0x7FFFFFF0 bytes, and then nothing
        IDLE,       ///< nothing at all
        TRICKLING,  ///< the header of a registration with a made-up authenticator, then a byte every 4 s
    };

    CStrangers(uint16_t port, KIND kind, int count);

    /// Connections that have been dropped so far.
    size_t Dropped() const { return m_dropped; }

private:
    void Churn(const std::stop_token& stop, uint16_t port, KIND kind, uint32_t seed);

    std::atomic<size_t> m_dropped = 0;
    std::vector<std::jthread> m_threads;
};

struct REGISTRATION {
    std::string id;
    std::string name = "Wall";
    std::string channelName = "Monitor";
    int channels = 1;
    std::string key = "abc";
};

/// With its attributes in another order than the client would send them.
sim::Bytes Registration(const REGISTRATION& registration);
sim::Bytes Heartbeat(const std::string& id, uint16_t type = sim::DECODER_HEARTBEAT, uint16_t packId = 7);
sim::Bytes Response(uint16_t requestType, uint16_t packId, uint32_t errorCode, const std::string& key = "abc");

std::string DecoderId(int number);
