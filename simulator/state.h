#pragma once

// Everything that the simulated platform knows, as plain data that a test may read and edit.
// Texts are UTF-8 here and GBK on the wire; times are local, "YYYYMMDDhhmmss".

#include <chrono>
#include <ctime>
#include <map>
#include <optional>

#include "simulator/bytes.h"

namespace sim {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

inline constexpr char HOST[] = "127.0.0.1";
inline constexpr char DOMAIN[] = "demo";
inline constexpr char USER[] = "operator";
inline constexpr char PASSWORD[] = "secret";
inline constexpr char ROOT_ID[] = "00000000000000000000";

inline constexpr uint8_t ONLINE = 0x21;
inline constexpr uint8_t OFFLINE = 0x22;
inline constexpr int FRAME_RATE = 25;

/// Characters 10 and 11 of an ID are the device's type; a client takes only type 1 for a camera.
enum class DeviceType { Platform = 0, Camera = 1, Group = 2, Unit = 3, Ptz = 5, AudioIn = 9, AudioOut = 10 };
enum class NodeType : uint8_t { Platform = 1, Group = 2, Unit = 5, Camera = 8, SubDevice = 9 };

/// "1000000000", the type in two digits, the number in eight.
std::string DeviceId(DeviceType type, int number);
/// CameraId(1) is "10000000000100000001".
std::string CameraId(int number);
std::string PtzId(int number);

std::string TimeText(std::time_t time);
/// Throws Malformed for anything but fourteen digits.
std::time_t ParseTime(const std::string& text);

/// The encoder types; a frame's video format is 1, 2 or 3 in the same order.
enum class Encoder : uint32_t { Gorsk = 0x30, Ketrel = 0x31, Sabrel = 0x32 };

enum class Source {
    Scene,      ///< real H.264 in the encoder's frame form, encoded on first need (see probes.h)
    Synthetic,  ///< numbered frames of chosen sizes that cost nothing to make and hold no picture
    Silent,     ///< nothing but what the test pushes
};

/// What a camera sends. A stream keeps the settings that its media request found.
struct Video {
    Source source = Source::Scene;
    Encoder encoder = Encoder::Gorsk;
    /// Even, and at least 176x144, which is the cheapest choice for a test.
    int width = 704;
    int height = 576;
    /// Scene: the camera's tone. Gorsk sends it in frames of their own, one after each picture.
    bool sound = true;
    /// Synthetic: payload sizes, 16 at least, used in turn.
    std::vector<size_t> sizes = {7500};
    /// The real time between two pictures; 0 is as fast as the client reads. Time ticks always advance by 40.
    Milliseconds interval{1000 / FRAME_RATE};
    /// A live stream falls silent after this many pictures.
    uint32_t limit = UINT32_MAX;
    uint32_t firstTick = 1000;
};

/// Where a camera looks. Pan and tilt count picture widths to the right and heights upward.
struct Pose {
    double pan = 0;
    double tilt = 0;
    double zoom = 1;
    bool operator==(const Pose&) const = default;
};

/// Device control codes. A move lasts until the next move or a stop; its parameter is a speed, 0 to 100.
enum PtzCode : uint16_t {
    PTZ_STOP = 0x1001,
    PTZ_UP,
    PTZ_DOWN,
    PTZ_LEFT,
    PTZ_RIGHT,
    PTZ_ZOOM_IN,
    PTZ_ZOOM_OUT,
    PTZ_AUTO_PAN = 0x100A,
    PTZ_SET_PRESET,
    PTZ_GO_TO_PRESET,
    PTZ_CLEAR_PRESET,
    PTZ_PATROL = 0x1010,
};

class CPtzHead {
public:
    /// Codes that move nothing (focus, auxiliary outputs) are accepted and ignored.
    void Command(uint16_t code, uint32_t parameter);
    Pose Now() const;

private:
    Pose m_start;
    Pose m_perSecond{0, 0, 0};
    Clock::time_point m_since;
    std::map<uint32_t, Pose> m_presets;
};

struct PtzLock {
    /// A session ID. A test names any other text to let somebody else hold the lock.
    std::string holder;
    uint8_t level = 0;
    Clock::time_point until = Clock::time_point::max();
};

struct MotionDetection {
    uint8_t type = 2;
    uint16_t startBlocks = 10;
    uint16_t stopBlocks = 5;
    Bytes cells = Bytes(44 * 36);
};

struct Camera {
    Video video;
    bool hasPtz = true;
    bool hasAudioIn = true;
    bool hasAudioOut = true;
    /// False: the client is told to fetch live video straight from the media server.
    bool relayed = true;
    /// Numeric parameters by attribute code. Video format (0x1005) and encoder type (0x4001)
    /// follow `video` unless they are named here.
    std::map<uint16_t, uint32_t> parameters;
    std::string description;
    MotionDetection motion;
    CPtzHead ptz;
    std::optional<PtzLock> lock;
    int restarts = 0;
};

struct Node {
    std::string id;
    std::string parent;
    std::string name;
    NodeType type = NodeType::Camera;
    uint8_t status = ONLINE;
};

struct Account {
    /// See PasswordDigest.
    std::string digest;
    uint8_t ptzLevel = 5;
};

std::string PasswordDigest(std::string_view password);

struct AccessNode {
    std::string name, zone, address, description;
};

struct Span {
    std::string start, end;
};

struct Recording {
    std::string camera;
    Span span;
    std::vector<Span> sections;
    /// Kept on the device itself (query type 4) and not on the platform.
    bool frontEnd = false;
};

struct Event {
    std::string camera;
    std::string time;
    Span span;
    uint8_t type = 1;
    std::string description;
};

struct ManualRecord {
    static constexpr uint8_t RUNNING = 1;
    static constexpr uint8_t STOPPED = 3;

    std::string camera;
    uint32_t id = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint8_t type = 1;
    uint8_t status = RUNNING;
};

struct Bookmark {
    uint32_t recordId = 0;
    uint32_t time = 0;
    std::string text;
};

/// Applies to every media connection, running ones included.
struct MediaFaults {
    /// Chances per packet, 0 to 1, drawn the same way in every run. A reordered packet follows its successor.
    double loss = 0;
    double duplication = 0;
    double reordering = 0;
    /// Not 0: the error code of every media reply; no frames follow.
    uint32_t refusal = 0;
    bool ignoreRequests = false;
};

struct State {
    std::string domain = DOMAIN;
    std::map<std::string, Account> accounts;
    std::vector<AccessNode> accessNodes;

    /// The device tree; siblings are listed in this order. Query types 3 and 6 give a group with its whole subtree,
    /// the others a group with its children; for a camera all give its sub-devices.
    std::vector<Node> nodes;
    /// By camera number.
    std::map<int, Camera> cameras;

    /// What queries find. Playback and download serve any span, listed here or not.
    std::vector<Recording> recordings;
    std::vector<Event> events;
    /// Entries per page; the first page is 1, and 0 means the same.
    size_t pageSize = 50;
    std::vector<ManualRecord> manualRecords;
    std::vector<Bookmark> bookmarks;
    /// Whether the start and the end of a manual recording are reported to the clients.
    bool reportManualRecords = true;
    /// Whether a download's speed command, a multiple of real time, is obeyed. Otherwise it runs flat out.
    bool paceDownloads = false;

    /// 1 or 2 is followed by the link and the message.
    uint8_t versionResult = 0;
    std::string versionLink, versionMessage;
    std::string smsUrl = "http://127.0.0.1/sms";
    /// Stands in for the real clock, in seconds since 1970.
    std::optional<uint32_t> fixedTime;
    /// How long a restarted camera is reported offline; 0 reports nothing.
    Milliseconds restartTime{0};
    MediaFaults media;

    /// Null if there is none.
    Node* FindNode(const std::string& id);
    uint32_t Time() const;
};

/// The demo account, and a platform node whose groups hold six cameras each, numbered from 1.
State MakeState(int cameras, const Video& video = {});

/// Gives every camera recordings and a few events over the hours before `now`.
void AddArchive(State& state, std::time_t now);

}  // namespace sim
