#include "simulator/access_server.h"

#include "simulator/requests.h"

namespace sim {
namespace {

std::optional<Message> ReceiveMessage(const CSocket& socket) {
    Message message;
    if (!socket.Receive(message.bytes, HEADER_SIZE)) return {};
    CReader header = message.At(2);
    message.type = header.Le16();
    message.number = header.Le16();
    const size_t length = header.Le16();
    if (length < HEADER_SIZE || !socket.Receive(message.bytes, length - HEADER_SIZE)) return {};
    return message;
}

bool SendInPieces(const CSocket& socket, ByteView bytes, size_t split) {
    for (; split && bytes.size() > split; bytes = bytes.subspan(split)) {
        if (!socket.Send(bytes.first(split))) return false;
        // Lets the client read each piece alone, most of the time.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return socket.Send(bytes);
}

}  // namespace

CAccessServer::CAccessServer(Core& core, uint16_t port) : m_core(core), m_listener(CSocket::Listener({.port = port})) {
    m_acceptor = std::jthread([this] { Accept(); });
}

CAccessServer::~CAccessServer() {
    m_listener.Shutdown();
    m_acceptor.join();
    const std::lock_guard lock(m_core.mutex);
    for (const auto& link : m_core.links) link->socket.Shutdown();
}

void CAccessServer::Accept() {
    while (CSocket socket = m_listener.Accept()) {
        const auto link = std::make_shared<Link>();
        link->socket = std::move(socket);
        {
            const std::lock_guard lock(m_core.mutex);
            m_core.links.push_back(link);
            ++m_core.linksAccepted;
        }
        m_threads.Start([this, link] { Read(link); });
    }
}

void CAccessServer::Read(const std::shared_ptr<Link>& link) {
    const std::jthread writer([&] { Write(*link); });
    while (const auto message = ReceiveMessage(link->socket)) Handle(link, *message);

    link->socket.Shutdown();
    const std::lock_guard lock(m_core.mutex);
    m_core.EndSession(*link);
    std::erase(m_core.links, link);
    link->ended = true;
    link->wake.notify_one();
}

void CAccessServer::Write(Link& link) {
    for (;;) {
        std::unique_lock lock(m_core.mutex);
        link.wake.wait(lock, [&] { return link.ended || !link.outbox.empty(); });
        if (link.ended) return;
        const Outgoing next = std::move(link.outbox.front());
        link.outbox.pop_front();
        lock.unlock();
        if (!SendInPieces(link.socket, next.bytes, next.split) || next.cut) return link.socket.Shutdown();
    }
}

Fault CAccessServer::TakeFault(uint16_t type) {
    Fault& fault = m_core.faults[type];
    if (fault.times == 0) return {};
    if (fault.times > 0) --fault.times;
    return fault;
}

void CAccessServer::Handle(const std::shared_ptr<Link>& link, const Message& request) {
    std::unique_lock lock(m_core.mutex);
    const Fault fault = TakeFault(request.type);
    Bytes answer = fault.refuse ? StandardResponse(request, *fault.refuse) : CarryOut(m_core, link, request);
    if (m_core.keepHistory) m_core.received.push_back(request);

    if (fault.rewrite) {
        lock.unlock();
        answer = fault.rewrite(request, std::move(answer));
        lock.lock();
    }
    if (fault.truncate) answer = Truncated(std::move(answer), *fault.truncate);
    if (fault.drop) answer.clear();

    auto post = [link, outgoing = Outgoing{std::move(answer), fault.split, fault.cut}] { link->Post(outgoing); };
    if (fault.hold) {
        m_core.heldAnswers.push_back(std::move(post));
    } else if (fault.delay.count() > 0) {
        m_core.After(fault.delay, std::move(post));
    } else {
        post();
    }
}

}  // namespace sim
