#pragma once

#include <optional>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "simulator/remote_decoder.h"

/// A bare connection to the decoders' port, which sends whatever a test likes.
class CRawPeer {
public:
    /// From any address in 127.0.0.0/8.
    explicit CRawPeer(uint16_t port, const char* local = sim::HOST);

    /// False once the connection is gone.
    bool Send(sim::ByteView bytes) const;
    /// The next whole message; nothing at the connection's end.
    std::optional<sim::DecoderMessage> Receive() const;
    /// Waits for the connection's end. False if anything comes first.
    bool IsDroppedSilently() const;

    /// Every message until the connection's end.
    std::vector<sim::DecoderMessage> Drain() const;

    /// Whether a heartbeat is answered, which shows that everything sent before it has been handled. Only a
    /// registered decoder's are.
    bool Ping(const std::string& id = "99999999999999999999") const;
    /// Registers as a decoder does: it answers the heartbeat that follows the answer to its registration.
    bool Register(const std::string& id) const;
    /// Sends the registration and gets its answer, and gives the heartbeat that would prove it.
    std::optional<sim::DecoderMessage> BeginRegistration(const sim::Bytes& registration) const;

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

    /// Each from one of four addresses other than the decoders'.
    CStrangers(uint16_t port, KIND kind, int count);

    /// Connections that have been dropped so far.
    size_t Dropped() const { return m_dropped; }

private:
    void Churn(const std::stop_token& stop, uint16_t port, KIND kind, uint32_t seed, const std::string& local);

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
/// The address of the attacker numbered from 1, other than the decoders' own.
std::string StrangerAddress(int number);

/// A relay between one decoder and the client that keeps every packet that it passes, as someone who listens on
/// the wall's network sees them.
class CRecordingWire {
public:
    explicit CRecordingWire(uint16_t clientPort);
    ~CRecordingWire();

    /// Where the decoder is to connect.
    uint16_t Port() const { return m_port; }
    /// What the decoder has sent, and what the client has, so far; of one type, if given.
    std::vector<sim::DecoderMessage> FromDecoder(std::optional<uint16_t> type = {}) const;
    std::vector<sim::DecoderMessage> FromClient(std::optional<uint16_t> type = {}) const;

private:
    void Relay(const std::stop_token& stop);

    CFileDescriptor m_listener;
    uint16_t m_port = 0;
    const uint16_t m_clientPort;
    mutable std::mutex m_mutex;
    std::vector<sim::DecoderMessage> m_fromDecoder, m_fromClient;
    std::jthread m_thread;
};
