#include "simulator/core.h"

namespace sim {
namespace {

constexpr uint8_t DELETED = 0x30;

void RemoveSubtree(std::vector<Node>& nodes, const std::string& id) {
    std::vector<std::string> children;
    for (const Node& node : nodes) {
        if (node.parent == id) children.push_back(node.id);
    }
    std::erase_if(nodes, [&](const Node& node) { return node.id == id; });
    for (const std::string& child : children) RemoveSubtree(nodes, child);
}

}  // namespace

void Link::Post(Outgoing outgoing) {
    outbox.push_back(std::move(outgoing));
    wake.notify_one();
}

void Channel::Wake() const {
    for (const auto& feed : feeds) feed->wake.notify_one();
}

void Channel::Cut() const {
    for (const auto& feed : feeds) feed->cut = true;
    Wake();
}

void Channel::Control(PlaybackCommand command) {
    info.commands.push_back(command);
    steered |= command.operation != SPEED;
    switch (command.operation) {
    case SPEED: speed = command.value; break;
    case SEEK:
        for (const auto& feed : feeds) feed->seekTo = std::min(command.value, seconds);
        info.finished = false;
        break;
    case PAUSE: paused = true; break;
    case CONTINUE: paused = false; break;
    case STOP: Close(); break;
    }
    Wake();
}

void Channel::Close() {
    info.open = false;
    link.reset();
    for (const auto& feed : feeds) feed->cut |= feed->peer.has_value();
    Wake();
}

Core::Core(const Options& options)
    : keepHistory(options.keepHistory), state(MakeState(options.cameras, options.video)) {}

void Core::Complain(std::string text) {
    if (keepHistory) complaints.push_back(std::move(text));
}

void Core::Broadcast(const Outgoing& outgoing) {
    for (const auto& link : links) link->Post(outgoing);
}

void Core::Report(const Bytes& message, const std::string& exceptSession) {
    for (const auto& link : links) {
        if (!link->session.empty() && link->session != exceptSession) link->Post({message});
    }
}

void Core::SetDeviceStatus(const std::string& id, uint8_t status) {
    if (status == DELETED) {
        RemoveSubtree(state.nodes, id);
    } else if (Node* node = state.FindNode(id)) {
        const uint8_t nibble = status < 0x10 ? 0x0F : 0xF0;
        node->status = (node->status & ~nibble) | (status & nibble);
    }
    Report(DeviceStatusReport(id, status));
}

Channel& Core::OpenChannel(int camera, std::optional<uint8_t> fileType) {
    if (!keepHistory) std::erase_if(channels, [](const auto& entry) { return !entry.second->info.open; });
    auto& channel = channels[++lastStreamId] = std::make_shared<Channel>();
    channel->info = {.id = lastStreamId, .camera = camera, .fileType = fileType};
    return *channel;
}

std::shared_ptr<Channel> Core::FindChannel(uint32_t id) const {
    const auto found = channels.find(id);
    return found == channels.end() ? nullptr : found->second;
}

void Core::EndSession(Link& link) {
    if (link.session.empty()) return;
    for (const auto& [id, channel] : channels) {
        if (channel->link.get() != &link) continue;
        channel->Close();
        channel->Cut();
    }
    for (auto& [number, camera] : state.cameras) {
        if (!camera.lock || camera.lock->holder != link.session) continue;
        Report(PtzStatusReport(PtzId(number), 0, camera.lock->level, 0), link.session);
        camera.lock.reset();
    }
    link.session.clear();
}

void Core::After(Clock::duration delay, std::function<void()> task) {
    tasks.emplace(Clock::now() + delay, std::move(task));
    tasksChanged.notify_one();
}

void Core::RunTasks(std::stop_token stop) {
    std::unique_lock lock(mutex);
    while (tasksChanged.wait(lock, stop, [&] { return !tasks.empty(); }) && !stop.stop_requested()) {
        const Clock::time_point due = tasks.begin()->first;
        if (due <= Clock::now()) {
            tasks.extract(tasks.begin()).mapped()();
        } else {
            tasksChanged.wait_until(lock, stop, due, [&] { return tasks.begin()->first < due; });
        }
    }
}

}  // namespace sim
