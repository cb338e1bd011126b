#pragma once

#include <memory>

#include "simulator/state.h"

namespace sim {

/// Requests; a response has the same type with bit 0x1000 set.
enum DecoderMessageType : uint16_t {
    DECODER_HEARTBEAT = 1,
    DECODER_REGISTER,
    DECODER_INIT,
    DECODER_START,
    DECODER_STOP,
    DECODER_AUDIO,
    DECODER_VOLUME,
    DECODER_UNREGISTER,
};
inline constexpr uint16_t DECODER_RESPONSE = 0x1000;

/// One attribute: the tag, a length that counts the head, the value.
Bytes DecoderAttribute(uint16_t tag, ByteView value);
/// A whole, authenticated packet.
Bytes DecoderPacket(uint16_t type, uint16_t packId, ByteView attributes, const std::string& key);

struct DecoderOptions {
    /// Where the client listens, on loopback.
    uint16_t port = 0;
    std::string key = "abc";
    std::string id = "20000000000400000001";
    std::string name = "电视墙 Video wall";
    uint32_t type = 0x30;
    /// Numbered from 1.
    int channels = 4;
    /// Any address in 127.0.0.0/8.
    std::string localAddress = HOST;
    /// The pause before it connects again; without one it tries once.
    std::optional<Milliseconds> retry;
    Milliseconds heartbeat = std::chrono::seconds(30);
    /// False for long runs: messages and frames are only counted.
    bool keepHistory = true;
};

struct DecoderMessage {
    uint16_t type = 0;
    uint16_t packId = 0;
    /// All of it, header included.
    Bytes bytes;
};

/// What one output has been told, and what it has fetched since its last start.
struct DecoderChannel {
    uint32_t business = 0;
    std::string camera;
    uint32_t encoder = 0;
    bool tcp = false;
    uint16_t mediaPort = 0;
    bool started = false;
    bool audio = false;
    int volume = -1;
    size_t frameCount = 0;
    /// Frame header first; see DecodeMarks.
    std::vector<Bytes> frames;
};

/// A video-wall decoder: it registers with the client, keeps alive, obeys, and fetches the relay stream before it
/// answers a start. It works from construction to destruction. Any thread may call any method.
class CRemoteDecoder {
public:
    explicit CRemoteDecoder(DecoderOptions options);
    /// Closes the link without unregistering.
    ~CRemoteDecoder();

    /// The client has accepted the registration, and the link is still up.
    bool Registered() const;
    /// Links that have ended, failed attempts included.
    int Disconnects() const;
    DecoderChannel Channel(int number) const;
    /// The authentic messages received so far, or those of one type. Any other ends the link.
    std::vector<DecoderMessage> Received(std::optional<uint16_t> type = {}) const;

    /// Answers requests of this type with an error code and does not obey them; 0 ends that.
    void Refuse(uint16_t type, uint32_t errorCode);
    /// Sends any bytes to the client.
    void Send(const Bytes& bytes);
    void Unregister();

private:
    class CBox;
    std::unique_ptr<CBox> m_box;
};

}  // namespace sim
