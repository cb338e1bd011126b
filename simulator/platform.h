#pragma once

#include <functional>
#include <memory>

#include "simulator/messages.h"
#include "simulator/state.h"

namespace sim {

/// How the access server mishandles requests of one type. The fields combine, in this order.
struct Fault {
    /// Answers with a standard response of this code and does not carry the request out.
    std::optional<uint32_t> refuse;
    /// Replaces the answer by any bytes. Runs on a server thread and may call the platform.
    std::function<Bytes(const Message& request, Bytes answer)> rewrite;
    /// Keeps so many bytes of the answer, as a well-framed message.
    std::optional<size_t> truncate;
    /// Sends no answer.
    bool drop = false;
    /// Keeps the answer until ReleaseAnswers. Like `delay`, this holds up nothing else.
    bool hold = false;
    Milliseconds delay{0};
    /// Sends the answer in separate writes of so many bytes.
    size_t split = 0;
    /// Closes the link after whatever is sent.
    bool cut = false;
    /// How many requests are treated so; -1 for all.
    int times = -1;
};

enum PlaybackOperation : uint8_t { SPEED = 1, SEEK, PAUSE, CONTINUE, STOP };

struct PlaybackCommand {
    uint8_t operation = 0;
    uint32_t value = 0;
    bool operator==(const PlaybackCommand&) const = default;
};

/// File types of a record channel. The front end's serves playback and download alike; there the platform
/// takes a client that never pauses, continues or seeks to be downloading.
inline constexpr uint8_t FILE_PLAYBACK = 1;
inline constexpr uint8_t FILE_FRONT_END = 4;
inline constexpr uint8_t FILE_DOWNLOAD = 0x81;

/// What has happened on one media channel.
struct StreamInfo {
    uint32_t id = 0;
    int camera = 0;
    /// Absent for live video.
    std::optional<uint8_t> fileType;
    /// False once it was stopped, or its session has ended.
    bool open = true;
    /// Media connections being served now, and the transport of the last one.
    int connections = 0;
    bool tcp = false;
    /// Pictures sent; sound frames are not counted.
    uint32_t pictures = 0;
    /// A recording: the client has answered the start report; everything has been sent.
    bool progressAnswered = false;
    bool finished = false;
    std::vector<PlaybackCommand> commands;
    /// Talk-back packets, header included.
    std::vector<Bytes> talk;
};

struct Options {
    /// Of the access server; 0 for any.
    uint16_t port = 0;
    int cameras = 4;
    /// Every camera's, until edited.
    Video video;
    /// False for long runs: received messages, talk-back and ended streams are forgotten.
    bool keepHistory = true;
};

/// A video-surveillance platform on loopback: access server, media server and relay. It serves from construction
/// to destruction, on threads of its own. Any thread may call any method.
///
///     sim::CPlatform platform({.video = {.width = 176, .height = 144}});
///     platform.Edit([](sim::State& state) { state.cameras[2].video.encoder = sim::Encoder::Ketrel; });
///     platform.SetFault(sim::GET_SMS_INFO, {.refuse = 0x68, .times = 1});
///     ... log in at sim::HOST, platform.Port() ...
///     platform.Send(sim::AlarmReport({.device = sim::CameraId(1)}));
class CPlatform {
public:
    /// Throws std::system_error if it cannot listen.
    explicit CPlatform(const Options& options = {});
    ~CPlatform();

    uint16_t Port() const;
    /// TCP and UDP, relay and media server alike.
    uint16_t MediaPort() const;

    /// Changes the state without telling the clients. `edit` must not call the platform.
    void Edit(const std::function<void(State&)>& edit);
    State Snapshot() const;

    // Signalling

    /// Every message received so far, or those of one type, in order. Each has been carried out.
    std::vector<Message> Received(std::optional<uint16_t> type = {}) const;
    size_t Count(uint16_t type) const;
    /// Breaches of the protocol seen so far, in words: a wrong length, session or stream key.
    std::vector<std::string> Complaints() const;
    /// Signalling links open now, and ever accepted.
    size_t Links() const;
    size_t LinksAccepted() const;
    /// The IDs of the sessions that are logged in now.
    std::vector<std::string> Sessions() const;

    /// Replaces the type's earlier fault; `{}` ends it.
    void SetFault(uint16_t type, Fault fault);
    void ReleaseAnswers();
    /// Sends any bytes on every link, behind the answers given so far; in writes of `split` bytes unless that is 0.
    void Send(const Bytes& bytes, size_t split = 0);
    /// Closes every link behind what was sent so far. Their sessions and streams end with them.
    void CutLinks();
    /// Changes a node's status as a client would (0x01 online, 0x02 offline, 0x30 deleted) and reports it.
    void SetDeviceStatus(const std::string& id, uint8_t status);

    // Media

    /// Opens a channel without signalling, for which any stream key is accepted; returns the stream ID.
    uint32_t OpenLive(int camera);
    /// The same for a recording, which sends no progress reports: `finished` tells its end.
    uint32_t OpenRecording(int camera, uint32_t seconds, uint8_t fileType = FILE_PLAYBACK);
    /// What a playback-control message does.
    void Control(uint32_t stream, PlaybackCommand command);

    /// All channels in the order of opening.
    std::vector<StreamInfo> Streams() const;
    /// With `id` 0 if there is no such channel.
    StreamInfo Stream(uint32_t stream) const;
    /// Every media request received, over TCP or UDP.
    std::vector<Bytes> MediaRequests() const;

    /// Sends a frame (frame header, video, audio; see MakeFrame) in packets, on the stream's present connections.
    void PushFrame(uint32_t stream, const Bytes& frame);
    /// Ends the stream's connections behind what was pushed: TCP is closed, UDP falls silent. The channel stays open.
    void CutStream(uint32_t stream);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace sim
