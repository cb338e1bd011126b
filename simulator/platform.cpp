/*
 * Gives callers on any thread a view of the running servers and a way to steer them. Nearly every
 * method takes the core's mutex, does one small thing to the shared state and returns copies, so
 * results stay valid while the servers go on. Work on one stream goes through WithChannel, which
 * locks, looks up the ID and ignores unknown ones. The servers and the task runner live in Parts
 * and work on the same core from their own threads.
 */
#include "simulator/platform.h"

#include "simulator/access_server.h"
#include "simulator/media_server.h"

namespace sim {

// The core is the base, so it exists before the servers that refer to it and outlives them.
struct CPlatform::Parts : Core {
    explicit Parts(const Options& options) : Core(options), media(*this), access(*this, options.port) {}

    /// Runs `work` on the channel, if there is one.
    void WithChannel(uint32_t id, const std::function<void(Channel&)>& work) {
        // The lock is held while `work` runs, so `work` must not call anything that takes it
        // again.
        const std::lock_guard lock(mutex);
        if (const auto channel = FindChannel(id)) work(*channel);
    }

    void Push(uint32_t id, const Bytes& pushed) {
        WithChannel(id, [&](Channel& channel) {
            // Each present connection gets its own copy. Without one the frame is lost, as it is
            // not kept for later connections.
            for (const auto& feed : channel.feeds) feed->pushed.push_back(pushed);
            channel.Wake();
        });
    }

    // The order of these members matters. The media server comes first, so its port is in the core
    // before the access server starts. Destruction runs the other way: the task runner is stopped
    // and joined while both servers still exist, and the media server goes last.
    CMediaServer media;
    CAccessServer access;
    std::jthread taskRunner{[this](std::stop_token stop) { RunTasks(stop); }};
};

CPlatform::CPlatform(const Options& options) : m_parts(std::make_unique<Parts>(options)) {}

// Defaulted here because Parts has to be a complete type when it is deleted.
CPlatform::~CPlatform() = default;

uint16_t CPlatform::Port() const {
    return m_parts->access.Port();
}

uint16_t CPlatform::MediaPort() const {
    // Read without the mutex, as the media server sets it during construction.
    return m_parts->mediaPort;
}

// `edit` runs under the lock, so the servers see its changes all at once.
void CPlatform::Edit(const std::function<void(State&)>& edit) {
    const std::lock_guard lock(m_parts->mutex);
    edit(m_parts->state);
}

State CPlatform::Snapshot() const {
    const std::lock_guard lock(m_parts->mutex);
    return m_parts->state;
}

std::vector<Message> CPlatform::Received(std::optional<uint16_t> type) const {
    const std::lock_guard lock(m_parts->mutex);
    std::vector<Message> found;
    // An empty type lets every message through.
    std::ranges::copy_if(m_parts->received, std::back_inserter(found),
                         [&](const Message& message) { return !type || message.type == *type; });
    return found;
}

size_t CPlatform::Count(uint16_t type) const {
    const std::lock_guard lock(m_parts->mutex);
    return std::ranges::count(m_parts->received, type, &Message::type);
}

std::vector<std::string> CPlatform::Complaints() const {
    const std::lock_guard lock(m_parts->mutex);
    return m_parts->complaints;
}

size_t CPlatform::Links() const {
    const std::lock_guard lock(m_parts->mutex);
    return m_parts->links.size();
}

size_t CPlatform::LinksAccepted() const {
    const std::lock_guard lock(m_parts->mutex);
    return m_parts->linksAccepted;
}

std::vector<std::string> CPlatform::Sessions() const {
    const std::lock_guard lock(m_parts->mutex);
    std::vector<std::string> sessions;
    for (const auto& link : m_parts->links) {
        // A link without a session is left out here, though Links counts it.
        if (!link->session.empty()) sessions.push_back(link->session);
    }
    return sessions;
}

void CPlatform::SetFault(uint16_t type, Fault fault) {
    const std::lock_guard lock(m_parts->mutex);
    // Replaces the whole entry, including the number of times left. An empty fault stays in the
    // table but changes nothing.
    m_parts->faults[type] = std::move(fault);
}

void CPlatform::ReleaseAnswers() {
    const std::lock_guard lock(m_parts->mutex);
    // The list is emptied before the answers go out, so each is posted once and a second call
    // finds none. They run under the mutex and must not take it.
    for (const auto& post : std::exchange(m_parts->heldAnswers, {})) post();
}

void CPlatform::Send(const Bytes& bytes, size_t split) {
    const std::lock_guard lock(m_parts->mutex);
    m_parts->Broadcast({bytes, split});
}

void CPlatform::CutLinks() {
    const std::lock_guard lock(m_parts->mutex);
    // Takes the same way as the bytes from Send, so the two keep their order.
    m_parts->Broadcast({.cut = true});
}

void CPlatform::SetDeviceStatus(const std::string& id, uint8_t status) {
    const std::lock_guard lock(m_parts->mutex);
    m_parts->SetDeviceStatus(id, status);
}

uint32_t CPlatform::OpenLive(int camera) {
    const std::lock_guard lock(m_parts->mutex);
    // The empty file type makes it live video.
    return m_parts->OpenChannel(camera, {}).info.id;
}

uint32_t CPlatform::OpenRecording(int camera, uint32_t seconds, uint8_t fileType) {
    const std::lock_guard lock(m_parts->mutex);
    Channel& channel = m_parts->OpenChannel(camera, fileType);
    // Set before the lock is released, so no sender can find the channel without its length.
    channel.seconds = seconds;
    return channel.info.id;
}

void CPlatform::Control(uint32_t stream, PlaybackCommand command) {
    m_parts->WithChannel(stream, [&](Channel& channel) { channel.Control(command); });
}

std::vector<StreamInfo> CPlatform::Streams() const {
    const std::lock_guard lock(m_parts->mutex);
    std::vector<StreamInfo> streams;
    for (const auto& [id, channel] : m_parts->channels) streams.push_back(channel->info);
    return streams;
}

StreamInfo CPlatform::Stream(uint32_t stream) const {
    // This is what an unknown stream gives: ID 0 and not open. A known one overwrites all of it.
    StreamInfo info{.open = false};
    m_parts->WithChannel(stream, [&](Channel& channel) { info = channel.info; });
    return info;
}

std::vector<Bytes> CPlatform::MediaRequests() const {
    const std::lock_guard lock(m_parts->mutex);
    return m_parts->mediaRequests;
}

void CPlatform::PushFrame(uint32_t stream, const Bytes& frame) {
    m_parts->Push(stream, frame);
}

void CPlatform::CutStream(uint32_t stream) {
    // The member function is called on the channel that was found, with the mutex held.
    m_parts->WithChannel(stream, &Channel::Cut);
}

}  // namespace sim
