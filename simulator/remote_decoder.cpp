/*
 * Plays a video-wall decoder that connects to the client over TCP, registers, sends heartbeats and
 * carries out the requests it receives. One thread owns the connection: it reads and checks a
 * packet, obeys it and answers, and after a lost link starts afresh if a retry is set. Each
 * started channel has a fetch with a thread of its own, which puts packets together into frames
 * and hands them to the channel. The public methods run on the caller's thread and share the
 * channels, history and refusals with those threads under one mutex.
 */
#include "simulator/remote_decoder.h"

#include <arpa/inet.h>

#include <condition_variable>

#include "platform/text/text.h"
#include "simulator/frames.h"
#include "simulator/messages.h"
#include "simulator/net.h"

namespace sim {
namespace {

// The header holds 2 or 1 for answer or request, the packet ID at 2, the whole length at 4, the
// authenticator at 8, two bytes of 1 at 24 and the type at 26.
constexpr size_t PACKET_HEADER_SIZE = 28;
constexpr size_t LARGEST_PACKET = 16384;
constexpr size_t AUTHENTICATOR_OFFSET = 8;
constexpr size_t NAME_SIZE = 32;
constexpr size_t REPLY_SIZE = 34;
/// Well inside the five seconds for which the client waits.
constexpr auto FETCH_LIMIT = std::chrono::seconds(2);

enum Tag : uint16_t {
    BUSINESS_ID = 1,
    DECODER_ID = 2,
    DECODER_NAME = 3,
    CHANNEL_NUMBER = 4,
    DECODER_TYPE = 7,
    LENS_ID = 8,
    TRANSPORT = 9,
    MEDIA_PORT = 10,
    VOLUME = 11,
    CHANNELS = 13,
    ERROR_CODE = 14,
    ERROR_TEXT = 15,
    AUDIO_CONTROL = 16,
};
constexpr uint8_t TRANSPORT_TCP = 3;

// Sent as the ERROR_CODE of an answer, where 0 means that the request was carried out.
enum Error : uint32_t { NO_SUCH_CHANNEL = 1, WRONG_BUSINESS, CANNOT_FETCH };

// The authenticator is the MD5 of the packet, with that field zeroed, followed by the key.
// Whatever the field held before does not matter, so signing a received packet again and comparing
// is enough to check it.
Bytes Signed(Bytes packet, const std::string& key) {
    std::fill_n(packet.begin() + AUTHENTICATOR_OFFSET, 16, 0);
    std::ranges::copy(Md5(CWriter().Raw(packet).Text(key)), packet.begin() + AUTHENTICATOR_OFFSET);
    return packet;
}

/// The value of one attribute of a packet.
CReader Attribute(const Bytes& packet, Tag wanted) {
    // Only a match or an exception leaves this loop, so a missing attribute does not come back as
    // an empty one. If a tag is repeated, the first counts.
    for (CReader rest(packet, PACKET_HEADER_SIZE);;) {
        const uint16_t tag = rest.Be16();
        // The length includes the four bytes of tag and length: 8 stands for a value of 4 bytes.
        const ByteView value = rest.Raw(rest.Be16() - size_t{4});
        if (tag == wanted) return CReader(value);
    }
}

/// Fetches one stream from the client's relay, and hands on each whole frame, on a thread of its own.
class CFetch {
public:
    CFetch(bool tcp, uint32_t localIp)
        : m_tcp(tcp), m_socket(tcp ? CSocket::Kind::Tcp : CSocket::Kind::Udp, {localIp}) {}
    // The shutdown wakes the thread from its wait for data. The thread is the last member, so it
    // is joined while the socket still exists.
    ~CFetch() { m_socket.Shutdown(); }

    /// Returns once the relay has replied, so that no frame is dropped for want of a request.
    bool Start(uint16_t port, std::function<void(Bytes)> deliver) {
        const Bytes request = MakeMessage(MEDIA_REQUEST, 0, "", CWriter().Zeros(12));
        Bytes reply;
        // Each step runs only if the one before succeeded, and on failure no thread is started.
        // Over TCP the reply must be read to its exact size, since Run expects a packet head right
        // behind it.
        if (!m_socket.Connect({.port = port}) || !m_socket.Send(request) || !m_socket.WaitReadable(FETCH_LIMIT) ||
            !Receive(reply, REPLY_SIZE)) {
            return false;
        }
        m_thread = std::jthread([this, deliver = std::move(deliver)] { Run(deliver); });
        return true;
    }

private:
    /// So many bytes of TCP, or one datagram.
    bool Receive(Bytes& out, size_t count) const {
        Address from;
        return m_tcp ? m_socket.Receive(out, count) : m_socket.ReceiveFrom(out, from);
    }

    // Loopback keeps the order, so a frame is whole when its packets have come in turn.
    void Run(const std::function<void(Bytes)>& deliver) const {
        CWriter frame;
        std::pair<uint32_t, int> expected;
        for (Bytes packet; Receive(packet, PACKET_HEAD_SIZE); packet.clear()) {
            if (packet.size() < PACKET_HEAD_SIZE) continue;
            const size_t bodySize = CReader(packet, 12).Le16();
            // Over TCP the body is appended to the head just read; a datagram already holds both,
            // and its size is checked below.
            if (m_tcp && !Receive(packet, bodySize)) return;
            if (packet.size() != PACKET_HEAD_SIZE + bodySize) continue;

            const std::pair<uint32_t, int> place(CReader(packet).Le32(), packet[9]);
            // The first packet of a frame always starts afresh, dropping any unfinished one. A
            // later packet must follow the last accepted: if frame 7 has had packet 0 and packet 2
            // comes next, it is passed over and the frame stays incomplete.
            if (place.second == 0) {
                frame.Clear();
            } else if (place != expected) {
                continue;
            }
            expected = {place.first, place.second + 1};
            frame.Raw(ByteView(packet).subspan(PACKET_HEAD_SIZE));
            // Byte 10 holds the number of packets: with 3, the frame is complete after packet 2,
            // when the next expected is 3. The stream header is cut off, so what is delivered
            // starts behind it.
            if (expected.second == packet[10] && frame.Size() >= STREAM_HEADER_SIZE) {
                deliver(CWriter().Raw(ByteView(frame).subspan(STREAM_HEADER_SIZE)).Take());
            }
        }
    }

    const bool m_tcp;
    const CSocket m_socket;
    std::jthread m_thread;
};

}  // namespace

Bytes DecoderAttribute(uint16_t tag, ByteView value) {
    // The length counts its own four bytes of head as well, as Attribute expects.
    return CWriter().Be16(tag).Be16(4 + value.size()).Raw(value).Take();
}

Bytes DecoderPacket(uint16_t type, uint16_t packId, ByteView attributes, const std::string& key) {
    CWriter packet;
    packet.Be16(type & DECODER_RESPONSE ? 2 : 1).Be16(packId).Be32(PACKET_HEADER_SIZE + attributes.size());
    // Signed last, because the authenticator covers the attributes too.
    return Signed(packet.Zeros(16).U8(1).U8(1).Be16(type).Raw(attributes).Take(), key);
}

class CRemoteDecoder::CBox {
public:
    // inet_addr gives network byte order, while the address is kept here in host order.
    explicit CBox(DecoderOptions options)
        : m_options(std::move(options)), m_localIp(ntohl(inet_addr(m_options.localAddress.c_str()))) {}

    // The flag is set under the mutex, so Run cannot miss it between its test and its wait. The
    // shutdown ends a blocked read, and the lock is gone before the thread is joined.
    ~CBox() {
        const std::lock_guard lock(mutex);
        m_ending = true;
        m_wake.notify_one();
        if (m_socket) m_socket->Shutdown();
    }

    void Send(const Bytes& bytes) {
        std::unique_lock lock(mutex);
        // The copy keeps the socket alive if Run lets go of it meanwhile. Sending happens outside
        // the main mutex, so a slow link does not hold up the other threads, while the second
        // mutex keeps packets from mixing. Without a connection the bytes are dropped.
        const auto socket = m_socket;
        lock.unlock();
        const std::lock_guard sending(m_sendMutex);
        if (socket) socket->Send(bytes);
    }

    /// Every message begins with the decoder's ID.
    void Send(uint16_t type, uint16_t packId, ByteView attributes = {}) {
        const Bytes id = DecoderAttribute(DECODER_ID, CWriter().Text(m_options.id, ID_SIZE));
        Send(DecoderPacket(type, packId, CWriter().Raw(id).Raw(attributes), m_options.key));
    }

    std::mutex mutex;
    // Guarded by the mutex
    bool registered = false;
    // Goes up after each turn of Run, so an attempt that failed to connect counts as well.
    int disconnects = 0;
    // A running fetch holds a reference to its entry. That works because a map does not move its
    // entries and none is erased here.
    std::map<int, DecoderChannel> channels;
    std::vector<DecoderMessage> received;
    // Error codes by message type; 0, or no entry, lets the request through.
    std::map<uint16_t, uint32_t> refusals;

private:
    void Run() {
        std::unique_lock lock(mutex);
        while (!m_ending) {
            const auto socket = std::make_shared<CSocket>(CSocket::Kind::Tcp, Address{m_localIp});
            lock.unlock();
            // A socket that was given the very port it calls would connect to itself.
            const bool connected = socket->Port() != m_options.port && socket->Connect({.port = m_options.port});
            lock.lock();
            if (connected && !m_ending) {
                m_socket = socket;
                lock.unlock();
                Converse(*socket);
                // Cleared without the lock: ending a fetch joins its thread, which may be waiting
                // for the mutex to deliver a frame.
                m_fetches.clear();
                lock.lock();
                m_socket.reset();
            }
            socket->Shutdown();
            registered = false;
            ++disconnects;
            for (auto& [number, channel] : channels) channel.started = false;
            if (!m_options.retry) return;
            // Waits between attempts, but returns at once when the destructor sets the flag.
            m_wake.wait_for(lock, *m_options.retry, [this] { return m_ending; });
        }
    }

    void Converse(const CSocket& socket) try {
        Register();
        // Runs until an exception ends it. Incoming messages do not put off the next heartbeat,
        // and the remaining time is rounded up so that it is not sent early.
        for (auto due = Clock::now() + m_options.heartbeat;;) {
            if (socket.WaitReadable(std::chrono::ceil<Milliseconds>(due - Clock::now()))) {
                Handle(ReceiveMessage(socket));
            } else {
                Send(DECODER_HEARTBEAT, ++m_packId);
                due = Clock::now() + m_options.heartbeat;
            }
        }
    } catch (const Malformed&) {
        // The link has ended, or is worth nothing.
    }

    // Sends the name, type and list of outputs, each a number and a padded name. The decoder
    // counts as registered only when Handle sees an answer with error 0.
    void Register() {
        CWriter outputs;
        outputs.Be16(m_options.channels);
        for (int number = 1; number <= m_options.channels; ++number) {
            outputs.Be16(number).Text(Format("Monitor %d", number), NAME_SIZE);
        }
        CWriter attributes;
        attributes.Raw(DecoderAttribute(DECODER_NAME, CWriter().Text(Utf8ToGbk(m_options.name), NAME_SIZE)));
        attributes.Raw(DecoderAttribute(DECODER_TYPE, CWriter().Be32(m_options.type)));
        Send(DECODER_REGISTER, ++m_packId, attributes.Raw(DecoderAttribute(CHANNELS, outputs)));
    }

    DecoderMessage ReceiveMessage(const CSocket& socket) const {
        Bytes packet;
        if (!socket.Receive(packet, PACKET_HEADER_SIZE)) throw Malformed("ended");
        const size_t length = CReader(packet, 4).Be32();
        // Checked before the rest is read: a length under 28 would wrap around in the subtraction
        // below, and a huge one would keep the reader waiting for bytes that may not come.
        if (length < PACKET_HEADER_SIZE || length > LARGEST_PACKET) throw Malformed("wrong length");
        if (!socket.Receive(packet, length - PACKET_HEADER_SIZE)) throw Malformed("ended");
        if (Signed(packet, m_options.key) != packet) throw Malformed("not authentic");
        return {CReader(packet, 26).Be16(), CReader(packet, 2).Be16(), packet};
    }

    void Handle(const DecoderMessage& message) {
        std::unique_lock lock(mutex);
        if (m_options.keepHistory) received.push_back(message);
        if (message.type == (DECODER_REGISTER | DECODER_RESPONSE)) {
            registered = Attribute(message.bytes, ERROR_CODE).Be32() == 0;
        }
        // Answers are not answered in turn, or the two ends would go on replying to each other.
        if (message.type & DECODER_RESPONSE) return;
        const uint32_t refusal = refusals[message.type];
        // Obey and Send take the same mutex, which a thread must not lock twice.
        lock.unlock();

        CWriter result;
        if (message.type != DECODER_HEARTBEAT) {
            const uint32_t error = refusal ? refusal : Obey(message);
            result.Raw(DecoderAttribute(ERROR_CODE, CWriter().Be32(error)));
            result.Raw(DecoderAttribute(ERROR_TEXT, CWriter().Text(error ? "Refused." : "")));
        }
        Send(message.type | DECODER_RESPONSE, message.packId, result);
    }

    uint32_t Obey(const DecoderMessage& message) {
        const auto field = [&](Tag tag) { return Attribute(message.bytes, tag); };
        const int number = field(CHANNEL_NUMBER).Be16();
        const uint32_t business = field(BUSINESS_ID).Be32();
        if (field(DECODER_ID).Text(ID_SIZE) != m_options.id || number < 1 || number > m_options.channels) {
            return NO_SUCH_CHANNEL;
        }
        // Declared before the lock: ending a fetch waits for its thread, which may be waiting for the mutex.
        std::unique_ptr<CFetch> ended;
        std::unique_lock lock(mutex);
        DecoderChannel& channel = channels[number];
        // DECODER_INIT gives the channel to a business, and other requests must name that same
        // one.
        if (message.type != DECODER_INIT && channel.business != business) return WRONG_BUSINESS;
        switch (message.type) {
        case DECODER_AUDIO: channel.audio = field(AUDIO_CONTROL).U8(); return 0;
        case DECODER_VOLUME: channel.volume = field(VOLUME).U8(); return 0;
        case DECODER_INIT:
            // Replaces the whole channel, so its frames, their count and its audio settings start
            // again.
            channel = {business, field(LENS_ID).Text(ID_SIZE), field(DECODER_TYPE).Be32(),
                       field(TRANSPORT).U8() == TRANSPORT_TCP};
            break;
        case DECODER_START:
            // Starting a running channel again succeeds and leaves its fetch alone.
            if (channel.started) return 0;
            channel.tcp = field(TRANSPORT).U8() == TRANSPORT_TCP;
            channel.mediaPort = field(MEDIA_PORT).Be16();
            // Fetch may wait two seconds for the relay and later takes the mutex itself.
            lock.unlock();
            return Fetch(number, channel);
        }
        // Reached by DECODER_INIT and by types without a case above: the channel stops and its
        // fetch is ended.
        channel.started = false;
        ended = std::move(m_fetches[number]);
        return 0;
    }

    /// The start request names no usable address, so the stream is fetched from where the client listens.
    uint32_t Fetch(int number, DecoderChannel& channel) {
        auto fetch = std::make_unique<CFetch>(channel.tcp, m_localIp);
        // The business is copied at the start, so frames still arriving after the channel has gone
        // to another business are dropped.
        const auto keep = [this, &channel, business = channel.business](Bytes frame) {
            const std::lock_guard lock(mutex);
            if (channel.business != business) return;
            ++channel.frameCount;
            if (m_options.keepHistory) channel.frames.push_back(std::move(frame));
        };
        if (!fetch->Start(channel.mediaPort, keep)) return CANNOT_FETCH;
        m_fetches[number] = std::move(fetch);
        const std::lock_guard lock(mutex);
        // Set after the fetch has begun, so a first frame may be counted before this turns true.
        channel.started = true;
        return 0;
    }

    const DecoderOptions m_options;
    const uint32_t m_localIp;
    std::mutex m_sendMutex;
    // Guarded by the mutex
    std::shared_ptr<CSocket> m_socket;
    bool m_ending = false;
    std::condition_variable m_wake;
    // The decoder's own thread only
    uint16_t m_packId = 0;
    std::map<int, std::unique_ptr<CFetch>> m_fetches;
    // Declared last, so the thread starts when the other members are ready and is joined before
    // they are destroyed.
    std::jthread m_thread{[this] { Run(); }};
};

CRemoteDecoder::CRemoteDecoder(DecoderOptions options) : m_box(std::make_unique<CBox>(std::move(options))) {}

// Defined here because CBox must be a complete type where the unique_ptr deletes it.
CRemoteDecoder::~CRemoteDecoder() = default;

bool CRemoteDecoder::Registered() const {
    const std::lock_guard lock(m_box->mutex);
    return m_box->registered;
}

int CRemoteDecoder::Disconnects() const {
    const std::lock_guard lock(m_box->mutex);
    return m_box->disconnects;
}

// Returns a copy taken under the lock. A number not used so far yields a channel with default
// values.
DecoderChannel CRemoteDecoder::Channel(int number) const {
    const std::lock_guard lock(m_box->mutex);
    return m_box->channels[number];
}

std::vector<DecoderMessage> CRemoteDecoder::Received(std::optional<uint16_t> type) const {
    const std::lock_guard lock(m_box->mutex);
    // Filtered on a copy, so the history itself stays whole. Without a type, all messages are
    // returned.
    auto found = m_box->received;
    std::erase_if(found, [&](const DecoderMessage& message) { return type && message.type != *type; });
    return found;
}

// Holds for later requests of this type until it is set anew; error code 0 lifts it.
void CRemoteDecoder::Refuse(uint16_t type, uint32_t errorCode) {
    const std::lock_guard lock(m_box->mutex);
    m_box->refusals[type] = errorCode;
}

// The bytes go out as they are, with no header or signature added.
void CRemoteDecoder::Send(const Bytes& bytes) {
    m_box->Send(bytes);
}

void CRemoteDecoder::Unregister() {
    // Uses a fixed packet ID, since the running count belongs to the decoder's own thread.
    m_box->Send(DECODER_UNREGISTER, 0);
}

}  // namespace sim
