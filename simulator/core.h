#pragma once

// What the platform's servers share. One mutex guards all of it, and is never held while a
// socket is used or a picture is encoded; every function here expects it to be held.

#include <algorithm>
#include <condition_variable>
#include <deque>

#include "simulator/net.h"
#include "simulator/platform.h"

namespace sim {

struct Outgoing {
    Bytes bytes;
    size_t split = 0;
    /// Close the link after these bytes.
    bool cut = false;
};

/// One signalling connection.
struct Link {
    void Post(Outgoing outgoing);

    CSocket socket;
    /// Empty unless logged in.
    std::string session;
    std::string user;
    std::deque<Outgoing> outbox;
    bool ended = false;
    std::condition_variable wake;
};

/// One media connection: what its sending thread is asked to do.
struct Feed {
    /// Where a UDP stream goes.
    std::optional<Address> peer;
    std::deque<Bytes> pushed;  ///< Frames, each sent in packets.
    bool keyFrameWanted = false;
    std::optional<uint32_t> seekTo;
    /// End when all that was pushed has been sent.
    bool cut = false;
    std::condition_variable wake;
};

struct Channel {
    void Wake() const;
    void Cut() const;
    void Control(PlaybackCommand command);
    /// Stops sending. A TCP connection is left for the client to close, which would take our close for a failure.
    void Close();

    StreamInfo info;
    /// Null for a channel that was opened without signalling.
    std::shared_ptr<Link> link;
    std::string session;
    bool relayed = true;
    std::vector<std::shared_ptr<Feed>> feeds;

    // A recording
    uint32_t seconds = 0;
    std::optional<uint32_t> speed;
    bool paused = false;
    /// The client has paused, continued or sought, which a download never does.
    bool steered = false;
    /// The number of the start report, once it is sent.
    std::optional<uint16_t> startReport;
};

struct Core {
    explicit Core(const Options& options);

    void Complain(std::string text);
    void Broadcast(const Outgoing& outgoing);
    /// To every link that is logged in, but for the session named.
    void Report(const Bytes& message, const std::string& exceptSession = {});
    uint16_t NextReportNumber() { return ++reportNumber & 0x7FFF; }
    void SetDeviceStatus(const std::string& id, uint8_t status);

    Channel& OpenChannel(int camera, std::optional<uint8_t> fileType);
    /// Null if there is none.
    std::shared_ptr<Channel> FindChannel(uint32_t id) const;
    void EndSession(Link& link);

    /// Runs `task` with the mutex held, unless the platform has ended by then.
    void After(Clock::duration delay, std::function<void()> task);
    /// The body of the thread that runs those tasks. It takes the mutex itself.
    void RunTasks(std::stop_token stop);

    const bool keepHistory;
    std::mutex mutex;
    State state;
    uint16_t mediaPort = 0;

    std::vector<std::shared_ptr<Link>> links;
    size_t linksAccepted = 0;
    int sessionsGiven = 0;
    uint16_t reportNumber = 0;
    uint32_t manualRecordsGiven = 0;
    std::map<uint32_t, std::shared_ptr<Channel>> channels;
    /// All four bytes differ, so that a swapped order shows.
    uint32_t lastStreamId = 0x05060700;

    std::map<uint16_t, Fault> faults;
    std::vector<std::function<void()>> heldAnswers;
    std::vector<Message> received;
    std::vector<Bytes> mediaRequests;
    std::vector<std::string> complaints;

    std::multimap<Clock::time_point, std::function<void()>> tasks;
    std::condition_variable_any tasksChanged;
};

}  // namespace sim
