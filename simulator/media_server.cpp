/*
 * Answers media requests and collects talk-back packets on one port number, over TCP and UDP. Each
 * TCP connection gets its own thread, while a single thread reads all datagrams and tells clients
 * apart by their address. Either way Judge turns a request into a reply and perhaps a channel.
 * With a channel, a feed is attached to it and SendStream runs on a further thread, started only
 * after the reply has gone out. The core's mutex guards channels, feeds and connections, and is
 * released before the reply is sent.
 */
#include "simulator/media_server.h"

#include "simulator/sender.h"

namespace sim {
namespace {

// Both forms start with an 8-byte header, a 20-byte key and a 4-byte stream ID. The 6 or 8 bytes
// after these are not looked at here.
constexpr size_t DIRECT_REQUEST_SIZE = 38;
constexpr size_t RELAY_REQUEST_SIZE = 40;
constexpr size_t TALK_HEADER_SIZE = 16;

/// The direct form is the big-endian one.
bool IsDirect(ByteView request) {
    return CReader(request, 2).Be16() == MEDIA_REQUEST;
}

/// Reads a media request or a talk-back packet; both begin with a signalling header.
bool ReceiveMessage(const CSocket& socket, Bytes& message) {
    // Receive appends, and the caller reuses its buffer, so the old message has to go first.
    message.clear();
    if (!socket.Receive(message, HEADER_SIZE)) return false;
    const size_t length = IsDirect(message) ? CReader(message, 6).Be16() : CReader(message, 6).Le16();
    // The length counts the header too: 40 means 32 more bytes. A length below 8 has to be refused
    // before the subtraction, which would wrap round.
    return length >= HEADER_SIZE && socket.Receive(message, length - HEADER_SIZE);
}

bool IsTalk(ByteView packet) {
    // The size test comes first, so the header fields are read only from a packet that has them.
    return packet.size() > TALK_HEADER_SIZE && CReader(packet, 2).Le16() == TALK &&
           CReader(packet, 6).Le16() == packet.size();
}

// Expects the core's mutex to be held. An empty peer stands for TCP.
std::shared_ptr<Feed> Attach(Channel& channel, std::optional<Address> peer) {
    const auto feed = channel.feeds.emplace_back(std::make_shared<Feed>());
    feed->peer = peer;
    channel.info.tcp = !peer;
    ++channel.info.connections;
    return feed;
}

/// The channel that a request may be served from.
std::shared_ptr<Channel> RequestedChannel(const Core& core, const Bytes& request) {
    const bool direct = IsDirect(request);
    CReader fields(request);
    const auto word = [&] { return direct ? fields.Be16() : fields.Le16(); };
    const size_t size = direct ? DIRECT_REQUEST_SIZE : RELAY_REQUEST_SIZE;
    // The calls read version, type, number and length in turn, so their order matters. The length
    // must match both the form and the bytes received.
    if (word() != 0x0100 || word() != MEDIA_REQUEST || word() != 0 || word() != size || request.size() != size) {
        throw Malformed("wrong header");
    }
    const std::string key = fields.Text(ID_SIZE);
    auto channel = core.FindChannel(direct ? fields.Be32() : fields.Le32());
    if (!channel) throw Malformed("unknown stream");
    // A channel without a session takes either form and any key.
    if (channel->session.empty()) return channel;
    // A relayed channel takes only the relay form, and any other channel only the direct one. The
    // key is then the session ID or the camera's ID respectively.
    if (direct == channel->relayed) throw Malformed("wrong form");
    if (key != (direct ? CameraId(channel->info.camera) : channel->session)) throw Malformed("wrong stream key");
    return channel;
}

}  // namespace

// The threads start last because they use the sockets at once.
CMediaServer::CMediaServer(Core& core) : m_core(core) {
    Bind();
    core.mediaPort = m_listener.Port();
    m_acceptor = std::jthread([this] { Accept(); });
    m_udpReader = std::jthread([this] { ServeUdp(); });
}

// With both reader threads joined, no connection or feed can be added any more, so the loops below
// reach them all. The lock is released at the end of the body, before m_threads is destroyed and
// waits for the workers, which need that mutex to finish.
CMediaServer::~CMediaServer() {
    m_listener.Shutdown();
    m_udp.Shutdown();
    m_acceptor.join();
    m_udpReader.join();
    const std::lock_guard lock(m_core.mutex);
    for (const auto& socket : m_connections) socket->Shutdown();
    for (const auto& [id, channel] : m_core.channels) channel->Cut();
}

void CMediaServer::Bind() {
    // A port that is free for TCP may be taken for UDP.
    for (int attemptsLeft = 20; !m_udp; --attemptsLeft) {
        // The system picks the TCP port and UDP then tries the same number. After a failure a new
        // listener is made while the old one still holds its port, so the next try gets another
        // number. The 21st failure is passed on.
        try {
            m_listener = CSocket::Listener({});
            m_udp = CSocket(CSocket::Kind::Udp, {.port = m_listener.Port()});
        } catch (const std::system_error&) {
            if (attemptsLeft == 0) throw;
        }
    }
}

void CMediaServer::Accept() {
    while (CSocket accepted = m_listener.Accept()) {
        const auto socket = std::make_shared<CSocket>(std::move(accepted));
        const std::lock_guard lock(m_core.mutex);
        m_connections.insert(socket);
        // The thread and the set share the socket, so the destructor can shut it down while
        // ServeTcp is blocked on it.
        m_threads.Start([this, socket] {
            ServeTcp(*socket);
            const std::lock_guard ending(m_core.mutex);
            m_connections.erase(socket);
        });
    }
}

void CMediaServer::ServeTcp(const CSocket& socket) {
    Bytes message;
    if (!ReceiveMessage(socket, message)) return;
    std::unique_lock lock(m_core.mutex);
    const Grant grant = Judge(message);
    const auto feed = grant.channel ? Attach(*grant.channel, {}) : nullptr;
    lock.unlock();

    // An ignored request has an empty reply, which sends nothing and leaves the connection open.
    socket.Send(grant.reply);
    std::jthread sender;
    if (feed) {
        // The references stay valid because the sender is declared after everything it uses and is
        // therefore joined first.
        sender = std::jthread([&] {
            SendStream(m_core, *grant.channel, *feed, socket);
            // Only the outgoing half ends, so the loop below can go on reading talk-back until the
            // client closes.
            socket.EndSending();
        });
    }
    while (ReceiveMessage(socket, message)) {
        const std::lock_guard talking(m_core.mutex);
        KeepTalk(grant.channel.get(), message);
    }
    // Frees a sender that is blocked in a write; the flag and the notification below are for one
    // that waits on the feed. The lock is released before the sender is joined, as it was declared
    // later.
    socket.Shutdown();
    if (!feed) return;
    const std::lock_guard ending(m_core.mutex);
    feed->cut = true;
    feed->wake.notify_one();
}

void CMediaServer::ServeUdp() {
    Bytes datagram;
    Address peer;
    while (m_udp.ReceiveFrom(datagram, peer)) {
        std::unique_lock lock(m_core.mutex);
        const auto served = ChannelServedTo(peer);
        if (IsTalk(datagram)) {
            KeepTalk(served.get(), datagram);
            continue;
        }
        // A repeated request is judged and answered again, but finds its channel already served to
        // this peer and starts no second sender.
        const Grant grant = Judge(datagram);
        // A client sends its request three times.
        const auto feed = grant.channel && grant.channel != served ? Attach(*grant.channel, peer) : nullptr;
        // A grant for another channel ends the one that this address was served from.
        if (feed && served) served->Cut();
        lock.unlock();

        if (!grant.reply.empty()) m_udp.SendTo(peer, grant.reply);
        // Grant and feed are copied because the loop moves on while the sender runs.
        if (feed) m_threads.Start([this, grant, feed] { SendStream(m_core, *grant.channel, *feed, m_udp); });
    }
}

// Requests are recorded before the faults apply, so ignored and refused ones are kept too. A
// closed channel gives BAD_REQUEST without a complaint; a malformed request gives both.
CMediaServer::Grant CMediaServer::Judge(const Bytes& request) {
    if (m_core.keepHistory) m_core.mediaRequests.push_back(request);
    const MediaFaults& faults = m_core.state.media;
    if (faults.ignoreRequests) return {};
    const auto reply = [](uint32_t code) { return StandardResponse({.type = MEDIA_REQUEST}, code); };
    if (faults.refusal) return {reply(faults.refusal)};
    try {
        const auto channel = RequestedChannel(m_core, request);
        return channel->info.open ? Grant{reply(0), channel} : Grant{reply(BAD_REQUEST)};
    } catch (const Malformed& fault) {
        m_core.Complain(std::string("media request: ") + fault.what());
        return {reply(BAD_REQUEST)};
    }
}

std::shared_ptr<Channel> CMediaServer::ChannelServedTo(Address peer) const {
    for (const auto& [id, channel] : m_core.channels) {
        for (const auto& feed : channel->feeds) {
            // A TCP feed has no peer and so never matches.
            if (feed->peer == peer && !feed->cut) return channel;
        }
    }
    return nullptr;
}

// On TCP everything after the first message comes here, so a second media request on the
// connection is a complaint. Valid talk without a channel is dropped.
void CMediaServer::KeepTalk(Channel* channel, const Bytes& packet) {
    if (!IsTalk(packet)) return m_core.Complain("media connection: not a talk-back packet");
    if (channel && m_core.keepHistory) channel->info.talk.push_back(packet);
}

}  // namespace sim
