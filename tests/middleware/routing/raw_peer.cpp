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

CRawPeer::CRawPeer(uint16_t port) : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    setsockopt(m_socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &LIMIT, sizeof LIMIT);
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

bool CRawPeer::Ping(const std::string& id) const {
    const auto answer = Send(Heartbeat(id)) ? Receive() : std::nullopt;
    return answer && answer->type == (sim::DECODER_HEARTBEAT | sim::DECODER_RESPONSE);
}

bool CRawPeer::Register(const std::string& id) const {
    const auto answer = Send(Registration({id})) ? Receive() : std::nullopt;
    return answer && answer->type == (sim::DECODER_REGISTER | sim::DECODER_RESPONSE);
}

CStrangers::CStrangers(uint16_t port, KIND kind, int count) {
    for (int i = 0; i < count; ++i) {
        m_threads.emplace_back([=, this](const std::stop_token& stop) { Churn(stop, port, kind, i); });
    }
}

void CStrangers::Churn(const std::stop_token& stop, uint16_t port, KIND kind, uint32_t seed) {
    std::mt19937 random(seed);
    const sockaddr_in address{AF_INET, htons(port), {inet_addr(sim::HOST)}};
    while (!stop.stop_requested()) {
        const CFileDescriptor peer(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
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
