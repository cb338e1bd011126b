/*
 * Builds the simulated platform's data and does the small conversions that it rests on: IDs, time
 * texts and password digests. MakeState lays out the device tree and the cameras; AddArchive then
 * walks those cameras, so it finds nothing to fill before they exist. CPtzHead runs no timer: it
 * keeps a starting pose, a speed and a start time, and works out the current pose whenever it is
 * asked.
 */
#include "simulator/state.h"

#include <algorithm>
#include <array>

#include "platform/text/text.h"

namespace sim {
namespace {

constexpr int CAMERAS_PER_GROUP = 6;
constexpr std::array GROUP_NAMES = {"东区 East Campus", "西区 West Campus", "仓库编码器 Depot"};
constexpr std::array CAMERA_NAMES = {"大门 Main Gate", "Car Park",    "广场 Plaza",
                                     "北街",           "Loading Bay", "路口 Crossing"};

constexpr double MAX_TILT = 0.4;
constexpr double MAX_ZOOM = 4;

void AddGroup(State& state, int number, const std::string& parent) {
    // The three names are used in turn and the last of them is a unit, so groups 3, 6 and 9 are
    // units. From group 4 on the number is added to keep the names distinct.
    const size_t kind = (number - 1) % GROUP_NAMES.size();
    const bool unit = kind == GROUP_NAMES.size() - 1;
    std::string name = GROUP_NAMES[kind];
    if (number > std::ssize(GROUP_NAMES)) name += Format(" %d", number);
    state.nodes.push_back({DeviceId(unit ? DeviceType::Unit : DeviceType::Group, number), parent, name,
                           unit ? NodeType::Unit : NodeType::Group});
}

}  // namespace

std::string DeviceId(DeviceType type, int number) {
    // Twenty characters as long as the number has at most eight digits: the PTZ of camera 7 is
    // "10000000000500000007".
    return Format("1000000000%02d%08d", static_cast<int>(type), number);
}

std::string CameraId(int number) {
    return DeviceId(DeviceType::Camera, number);
}

std::string PtzId(int number) {
    return DeviceId(DeviceType::Ptz, number);
}

std::string TimeText(std::time_t time) {
    std::tm fields{};
    localtime_r(&time, &fields);
    char text[32];
    return {text, std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &fields)};
}

std::time_t ParseTime(const std::string& text) {
    // With -1, mktime finds out itself whether summer time applies; 0 would shift summer times by
    // an hour.
    std::tm fields{.tm_isdst = -1};
    // The length is checked as well because strptime leaves text after the last field unread. A
    // day that the month lacks, such as 31 February, is carried into the next month by mktime.
    if (text.size() != 14 || !strptime(text.c_str(), "%Y%m%d%H%M%S", &fields)) throw Malformed("not a time");
    return std::mktime(&fields);
}

std::string PasswordDigest(std::string_view password) {
    std::string digest;
    // The digest is taken over the GBK form, so a password outside ASCII gives another digest than
    // its UTF-8 bytes would.
    for (const uint8_t byte : Md5(CWriter().Text(Utf8ToGbk(password)))) digest += Format("%02x", byte);
    return digest;
}

void CPtzHead::Command(uint16_t code, uint32_t parameter) {
    // Now() still needs the old start, time and speed, so the pose must be fixed before any of
    // them changes. An ignored code therefore leaves a running move running.
    m_start = Now();
    m_since = Clock::now();
    // Full speed is half a picture width or height a second, and 1.5 zoom steps a second. Larger
    // parameters count as 100.
    const double speed = std::min(parameter, 100u) / 200.0;
    switch (code) {
    // Each move replaces all three speeds, so a pan ends a tilt. The zero for zoom must be written
    // out, as a default Pose has zoom 1.
    case PTZ_STOP: m_perSecond = {0, 0, 0}; break;
    case PTZ_UP: m_perSecond = {0, speed, 0}; break;
    case PTZ_DOWN: m_perSecond = {0, -speed, 0}; break;
    case PTZ_LEFT: m_perSecond = {-speed, 0, 0}; break;
    case PTZ_RIGHT:
    case PTZ_AUTO_PAN: m_perSecond = {speed, 0, 0}; break;
    case PTZ_ZOOM_IN: m_perSecond = {0, 0, 3 * speed}; break;
    case PTZ_ZOOM_OUT: m_perSecond = {0, 0, -3 * speed}; break;
    case PTZ_PATROL: m_perSecond = {0.1, 0, 0}; break;
    case PTZ_SET_PRESET: m_presets[parameter] = m_start; break;
    case PTZ_CLEAR_PRESET: m_presets.erase(parameter); break;
    case PTZ_GO_TO_PRESET:
        // A preset that was never set is the home position.
        m_start = m_presets[parameter];
        m_perSecond = {0, 0, 0};
        break;
    }
}

Pose CPtzHead::Now() const {
    // Before the first command this is the time since the clock's epoch, which does no harm while
    // all speeds are zero.
    const double seconds = std::chrono::duration<double>(Clock::now() - m_since).count();
    // Pan has no limit. Tilt and zoom stop at their limits, and since Command starts from this
    // result, a move back takes effect at once.
    return {m_start.pan + m_perSecond.pan * seconds,
            std::clamp(m_start.tilt + m_perSecond.tilt * seconds, -MAX_TILT, MAX_TILT),
            std::clamp(m_start.zoom + m_perSecond.zoom * seconds, 1.0, MAX_ZOOM)};
}

Node* State::FindNode(const std::string& id) {
    const auto found = std::ranges::find(nodes, id, &Node::id);
    // The pointer leads into the vector, so adding or removing nodes may invalidate it.
    return found == nodes.end() ? nullptr : &*found;
}

uint32_t State::Time() const {
    return fixedTime.value_or(std::time(nullptr));
}

State MakeState(int cameras, const Video& video) {
    State state;
    state.accounts[USER] = {PasswordDigest(PASSWORD)};
    state.accessNodes = {{"Demo access server", "本地 Local", HOST, "The simulated platform"}};
    const std::string platform = DeviceId(DeviceType::Platform, 0);
    state.nodes.push_back({platform, ROOT_ID, "演示平台 Demo", NodeType::Platform});

    std::string group;
    for (int number = 1; number <= cameras; ++number) {
        const int place = (number - 1) % CAMERAS_PER_GROUP;
        // Every sixth camera opens a new group, placed ahead of its cameras: camera 7 has place 0
        // and opens group 2. The group's ID is copied because later nodes may move the vector's
        // storage.
        if (place == 0) {
            AddGroup(state, (number - 1) / CAMERAS_PER_GROUP + 1, platform);
            group = state.nodes.back().id;
        }
        state.nodes.push_back({CameraId(number), group, Format("%02d %s", number, CAMERA_NAMES[place])});
        constexpr uint32_t LOOPBACK = 0x7F000001;
        state.cameras[number] = {.video = video,
                                 .parameters = {{0x1001, 128}, {0x1002, FRAME_RATE}, {0x2001, 1}, {0x7001, LOOPBACK}},
                                 .description = Format("Simulated camera %d", number)};
    }
    return state;
}

void AddArchive(State& state, std::time_t now) {
    constexpr int HOUR = 3600;
    constexpr int SECTION = 600;
    constexpr int HOURS = 6;
    for (const auto& [number, camera] : state.cameras) {
        const std::string id = CameraId(number);
        for (int age = HOURS; age > 0; --age) {
            // Cuts now to the whole minute and goes back in hours: at 10:17:45 the starts run from
            // 04:17:00 to 09:17:00. The latest recording ends 31 minutes after its start, so
            // nothing reaches into the future.
            const std::time_t start = now - now % 60 - age * HOUR;
            const auto span = [start](int from, int length) {
                return Span{TimeText(start + from), TimeText(start + from + length)};
            };
            // Each hour gets twenty minutes in two adjoining sections, then one minute at the half
            // hour, which lies on the device itself for even ages. The event falls inside the
            // first section. A second call adds everything again.
            state.recordings.push_back({id, span(0, 2 * SECTION), {span(0, SECTION), span(SECTION, SECTION)}});
            state.recordings.push_back({id, span(HOUR / 2, 60), {span(HOUR / 2, 60)}, age % 2 == 0});
            state.events.push_back({id, TimeText(start + 70), span(60, 30), static_cast<uint8_t>(1 + age % 2),
                                    age % 2 ? "门禁报警 Door forced" : "移动侦测 Motion detected"});
        }
    }
}

}  // namespace sim
