#include "tests/middleware/routing/raw_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <random>

#include "platform/text/text.h"

namespace {

constexpr size_t HEAD_SIZE = 28;
constexpr timeval LIMIT{.tv_sec = 30};
constexpr int STOP_CHECK_MS = 100;
constexpr size_t MAX_NOISE = 4096;
constexpr uint32_t STALLED_LENGTH = 0x7FFFFFF0;
constexpr uint32_t TRICKLED_LENGTH = 1000;
constexpr auto TRICKLE_SPACING = std::chrono::seconds(4);

sim::Bytes IdAttribute(const std::string& id) {
    return sim::DecoderAttribute(2, sim::CWriter().Text(id, 20));
}

}  // namespace

CRawPeer::CRawPeer(uint16_t port, const char* local) : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    setsockopt(m_socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &LIMIT, sizeof LIMIT);
    const sockaddr_in from{AF_INET, 0, {inet_addr(local)}};
    EXPECT_EQ(bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
    const sockaddr_in address{AF_INET, htons(port), {inet_addr(sim::HOST)}};
    EXPECT_EQ(connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

bool CRawPeer::Send(sim::ByteView bytes) const {
    return send(m_socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes);
}

std::optional<sim::DecoderMessage> CRawPeer::Receive() const {
    sim::Bytes bytes(HEAD_SIZE);
    if (recv(m_socket.Get(), bytes.data(), HEAD_SIZE, MSG_WAITALL) != HEAD_SIZE) return std::nullopt;
    bytes.resize(sim::CReader(bytes, 4).Be32());
    const ssize_t rest = bytes.size() - HEAD_SIZE;
    if (recv(m_socket.Get(), bytes.data() + HEAD_SIZE, rest, MSG_WAITALL) != rest) return std::nullopt;
    return sim::DecoderMessage{sim::CReader(bytes, 26).Be16(), sim::CReader(bytes, 2).Be16(), bytes};
}

bool CRawPeer::IsDroppedSilently() const {
    char byte = 0;
    const ssize_t count = recv(m_socket.Get(), &byte, 1, 0);
    return count == 0 || (count < 0 && errno == ECONNRESET);
}

std::vector<sim::DecoderMessage> CRawPeer::Drain() const {
    std::vector<sim::DecoderMessage> messages;
    while (auto message = Receive()) messages.push_back(std::move(*message));
    return messages;
}

bool CRawPeer::Ping(const std::string& id) const {
    const auto answer = Send(Heartbeat(id)) ? Receive() : std::nullopt;
    return answer && answer->type == (sim::DECODER_HEARTBEAT | sim::DECODER_RESPONSE);
}

std::optional<sim::DecoderMessage> CRawPeer::BeginRegistration(const sim::Bytes& registration) const {
    const auto answer = Send(registration) ? Receive() : std::nullopt;
    if (!answer || answer->type != (sim::DECODER_REGISTER | sim::DECODER_RESPONSE)) return std::nullopt;
    auto question = Receive();
    return question && question->type == sim::DECODER_HEARTBEAT ? question : std::nullopt;
}

bool CRawPeer::Register(const std::string& id) const {
    const auto question = BeginRegistration(Registration({id}));
    return question && Send(Heartbeat(id, sim::DECODER_HEARTBEAT | sim::DECODER_RESPONSE, question->packId)) && Ping();
}

CStrangers::CStrangers(uint16_t port, KIND kind, int count) {
    for (int i = 0; i < count; ++i) {
        m_threads.emplace_back(
            [=, this](const std::stop_token& stop) { Churn(stop, port, kind, i, StrangerAddress(i % 4 + 1)); });
    }
}

void CStrangers::Churn(const std::stop_token& stop, uint16_t port, KIND kind, uint32_t seed, const std::string& local) {
    std::mt19937 random(seed);
    const sockaddr_in address{AF_INET, htons(port), {inet_addr(sim::HOST)}};
    const sockaddr_in from{AF_INET, 0, {inet_addr(local.c_str())}};
    while (!stop.stop_requested()) {
        const CFileDescriptor peer(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (bind(peer.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) continue;
        if (connect(peer.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
        sim::Bytes bytes;
        if (kind == NOISE) {
            bytes.resize(std::uniform_int_distribution<size_t>(1, MAX_NOISE)(random));
            for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        } else if (kind == STALLED) {
            bytes = sim::CWriter().Be32(0x10001).Be32(STALLED_LENGTH).Zeros(20).Take();
        } else if (kind == TRICKLING) {
            bytes = sim::CWriter().Be32(0x10001).Be32(TRICKLED_LENGTH).Zeros(16).U8(1).U8(1).Be16(2).Take();
            for (uint8_t& byte : std::span(bytes).subspan(8, 16)) byte = static_cast<uint8_t>(random());
        }
        send(peer.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Until the server lets go; whatever it says is thrown away.
        auto trickle = std::chrono::steady_clock::now() + TRICKLE_SPACING;
        for (pollfd ready{peer.Get(), POLLIN}; !stop.stop_requested();) {
            char ignored[256];
            if (poll(&ready, 1, STOP_CHECK_MS) > 0 && recv(peer.Get(), ignored, sizeof ignored, 0) <= 0) break;
            if (kind != TRICKLING || std::chrono::steady_clock::now() < trickle) continue;
            send(peer.Get(), ignored, 1, MSG_NOSIGNAL);
            trickle += TRICKLE_SPACING;
        }
        ++m_dropped;
    }
}

sim::Bytes Registration(const REGISTRATION& registration) {
    sim::CWriter channels;
    channels.Be16(registration.channels);
    for (int number = 1; number <= registration.channels; ++number) {
        channels.Be16(number).Text(registration.channelName, 32);
    }
    sim::CWriter body;
    body.Raw(sim::DecoderAttribute(13, channels)).Raw(sim::DecoderAttribute(7, sim::CWriter().Be32(0x31)));
    body.Raw(sim::DecoderAttribute(3, sim::CWriter().Text(registration.name, 32))).Raw(IdAttribute(registration.id));
    return sim::DecoderPacket(sim::DECODER_REGISTER, 9, body, registration.key);
}

sim::Bytes Heartbeat(const std::string& id, uint16_t type, uint16_t packId) {
    return sim::DecoderPacket(type, packId, IdAttribute(id), "abc");
}

sim::Bytes Response(uint16_t requestType, uint16_t packId, uint32_t errorCode, const std::string& key) {
    sim::CWriter body;
    body.Raw(IdAttribute(DecoderId(1))).Raw(sim::DecoderAttribute(14, sim::CWriter().Be32(errorCode)));
    return sim::DecoderPacket(requestType | sim::DECODER_RESPONSE, packId, body.Raw(sim::DecoderAttribute(15, {})),
                              key);
}

std::string DecoderId(int number) {
    return Format("200000000004%08d", number);
}

std::string StrangerAddress(int number) {
    return Format("127.0.0.%d", number + 1);
}

namespace {

/// One whole packet from the socket, or nothing at its end.
std::optional<sim::DecoderMessage> ReadPacket(int socket) {
    sim::Bytes bytes(HEAD_SIZE);
    if (recv(socket, bytes.data(), HEAD_SIZE, MSG_WAITALL) != HEAD_SIZE) return std::nullopt;
    bytes.resize(std::max<size_t>(HEAD_SIZE, sim::CReader(bytes, 4).Be32()));
    const ssize_t rest = bytes.size() - HEAD_SIZE;
    if (rest && recv(socket, bytes.data() + HEAD_SIZE, rest, MSG_WAITALL) != rest) return std::nullopt;
    return sim::DecoderMessage{sim::CReader(bytes, 26).Be16(), sim::CReader(bytes, 2).Be16(), bytes};
}

std::vector<sim::DecoderMessage> OfType(const std::vector<sim::DecoderMessage>& messages,
                                        std::optional<uint16_t> type) {
    std::vector<sim::DecoderMessage> chosen;
    std::ranges::copy_if(messages, std::back_inserter(chosen),
                         [&](const sim::DecoderMessage& message) { return !type || message.type == *type; });
    return chosen;
}

}  // namespace

CRecordingWire::CRecordingWire(uint16_t clientPort)
    : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_clientPort(clientPort) {
    sockaddr_in address{AF_INET, 0, {inet_addr(sim::HOST)}};
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(m_listener.Get(), reinterpret_cast<const sockaddr*>(&address), size) | listen(m_listener.Get(), 1) |
                  getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &size),
              0);
    m_port = ntohs(address.sin_port);
    m_thread = std::jthread([this](const std::stop_token& stop) { Relay(stop); });
}

CRecordingWire::~CRecordingWire() {
    m_thread.request_stop();
    m_thread.join();
}

void CRecordingWire::Relay(const std::stop_token& stop) {
    pollfd waiting{m_listener.Get(), POLLIN};
    while (!stop.stop_requested() && poll(&waiting, 1, STOP_CHECK_MS) <= 0) continue;
    if (stop.stop_requested()) return;
    const CFileDescriptor decoder(accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    const CFileDescriptor client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address{AF_INET, htons(m_clientPort), {inet_addr(sim::HOST)}};
    if (connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
    // A packet is passed on whole, once it has come whole.
    for (pollfd ends[] = {{decoder.Get(), POLLIN}, {client.Get(), POLLIN}}; !stop.stop_requested();) {
        if (poll(ends, 2, STOP_CHECK_MS) <= 0) continue;
        const bool fromDecoder = ends[0].revents != 0;
        const int from = fromDecoder ? decoder.Get() : client.Get(), to = fromDecoder ? client.Get() : decoder.Get();
        auto packet = ReadPacket(from);
        if (!packet) break;
        send(to, packet->bytes.data(), packet->bytes.size(), MSG_NOSIGNAL);
        const std::lock_guard lock(m_mutex);
        (fromDecoder ? m_fromDecoder : m_fromClient).push_back(std::move(*packet));
    }
}

std::vector<sim::DecoderMessage> CRecordingWire::FromDecoder(std::optional<uint16_t> type) const {
    const std::lock_guard lock(m_mutex);
    return OfType(m_fromDecoder, type);
}

std::vector<sim::DecoderMessage> CRecordingWire::FromClient(std::optional<uint16_t> type) const {
    const std::lock_guard lock(m_mutex);
    return OfType(m_fromClient, type);
}
