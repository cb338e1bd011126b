#include "platform/text/text.h"
#include "simulator/requests.h"

namespace sim {
namespace {

constexpr size_t NAME_SIZE = 30;
constexpr size_t DESCRIPTION_SIZE = 256;
constexpr size_t MAX_LIST_ENTRIES = 1213;

constexpr uint16_t VIDEO_FORMAT = 0x1005;
constexpr uint16_t ENCODER_TYPE = 0x4001;
constexpr uint16_t NAME = 0x9001;
constexpr uint16_t DESCRIPTION = 0x9002;
constexpr uint8_t TEXT_VALUE = 4;
constexpr uint8_t NUMBER_VALUE = 5;

/// A device list's entries, in pre-order.
class CListWriter {
public:
    explicit CListWriter(const State& state) {
        for (const Node& node : state.nodes) m_children[node.parent].push_back(&node);
    }

    void Add(const Node& node, size_t children) {
        if (m_count == MAX_LIST_ENTRIES) return;
        ++m_count;
        const std::string name = Utf8ToGbk(node.name);
        m_entries.U8(static_cast<uint8_t>(node.type)).Text(node.id, ID_SIZE);
        m_entries.Text(GbkPrefix(name, NAME_SIZE), NAME_SIZE).U8(node.status).Le16(children);
    }

    void AddSubtree(const Node& node, size_t levels) {
        Add(node, levels ? m_children[node.id].size() : 0);
        if (levels) AddChildren(node.id, levels - 1);
    }

    void AddChildren(const std::string& id, size_t levels) {
        for (const Node* child : m_children[id]) AddSubtree(*child, levels);
    }

    Bytes Body() const { return CWriter().Le16(m_count).Raw(m_entries).Take(); }

private:
    std::map<std::string, std::vector<const Node*>> m_children;
    CWriter m_entries;
    size_t m_count = 0;
};

void AddSubDevices(CListWriter& list, const Node& node, int number, const Camera& camera) {
    list.Add(node, camera.hasPtz + camera.hasAudioIn + camera.hasAudioOut);
    const auto add = [&](bool present, DeviceType type, const char* name) {
        if (present) list.Add({DeviceId(type, number), node.id, name, NodeType::SubDevice}, 0);
    };
    add(camera.hasPtz, DeviceType::Ptz, "云台 PTZ");
    add(camera.hasAudioIn, DeviceType::AudioIn, "Audio in");
    add(camera.hasAudioOut, DeviceType::AudioOut, "Audio out");
}

uint32_t VideoFormatCode(const Video& video) {
    if (video.width > 352) return video.height > 288 ? 0x20 : 0x10;
    return video.width > 176 ? 0x08 : 0x04;
}

bool LockedByOther(const Request& request, const Camera& camera) {
    return camera.lock && camera.lock->until > Clock::now() && camera.lock->holder != request.link->session;
}

/// Locks for so many seconds, or unlocks. The other clients are told; the one that asked has its answer.
Bytes ChangeLock(Request& request, int number, uint8_t level, std::optional<uint32_t> seconds) {
    Camera& camera = request.state.cameras[number];
    CWriter body;
    body.Text(PtzId(number), ID_SIZE);
    if (LockedByOther(request, camera)) return request.Answer(body.U8(1).U8(1).U8(camera.lock->level));

    camera.lock.reset();
    if (seconds) {
        const std::chrono::seconds time(*seconds);
        camera.lock = {request.link->session, level, Clock::now() + time};
        request.core.After(time, [&core = request.core, number, until = camera.lock->until, level] {
            auto& lock = core.state.cameras[number].lock;
            if (!lock || lock->until != until) return;
            lock.reset();
            core.Report(PtzStatusReport(PtzId(number), 0, level, 0));
        });
    }
    const uint8_t status = seconds.has_value();
    request.core.Report(PtzStatusReport(PtzId(number), status, level, seconds.value_or(0)), request.link->session);
    return request.Answer(body.U8(0).U8(status).U8(level));
}

}  // namespace

Bytes GetDeviceList(Request& request) {
    const uint8_t queryType = request.fields.U8();
    const size_t levels = queryType == 3 || queryType == 6 ? MAX_LIST_ENTRIES : 1;
    const std::string group = CReader(request.fields).Text(ID_SIZE);
    CListWriter list(request.state);
    if (group == ROOT_ID) {
        list.AddChildren(group, levels);
    } else if (const Node* node = request.state.FindNode(group); !node) {
        throw Refused{UNKNOWN_DEVICE};
    } else if (node->type == NodeType::Camera) {
        const int number = request.ReadCamera();
        AddSubDevices(list, *node, number, request.state.cameras[number]);
    } else {
        list.AddSubtree(*node, levels);
    }
    return request.Answer(list.Body());
}

Bytes GetParameters(Request& request) {
    const int number = request.ReadCamera();
    const Camera& camera = request.state.cameras[number];
    auto values = camera.parameters;
    values.emplace(VIDEO_FORMAT, VideoFormatCode(camera.video));
    values.emplace(ENCODER_TYPE, static_cast<uint32_t>(camera.video.encoder));

    CWriter body;
    body.U8(values.size() + 2);
    for (const auto& [code, value] : values) body.Le16(code).U8(NUMBER_VALUE).Le32(value);
    body.Le16(NAME).U8(TEXT_VALUE).Text(Utf8ToGbk(request.state.FindNode(CameraId(number))->name), NAME_SIZE);
    body.Le16(DESCRIPTION).U8(TEXT_VALUE).Text(Utf8ToGbk(camera.description), DESCRIPTION_SIZE);
    return request.Answer(body);
}

Bytes SetParameters(Request& request) {
    const int number = request.ReadCamera();
    Camera& camera = request.state.cameras[number];
    CReader& fields = request.fields;
    // The count says how many attributes follow, and nothing else does.
    for (uint8_t count = fields.U8(); count > 0; --count) {
        const uint16_t code = fields.Le16();
        if (fields.U8() == NUMBER_VALUE) {
            camera.parameters[code] = fields.Le32();
        } else if (code == NAME) {
            request.state.FindNode(CameraId(number))->name = GbkToUtf8(fields.Text(NAME_SIZE));
        } else if (code == DESCRIPTION) {
            camera.description = GbkToUtf8(fields.Text(DESCRIPTION_SIZE));
        } else {
            throw Malformed("unknown attribute");
        }
    }
    if (fields.Left() > 0) throw Malformed("more attributes than counted");
    return request.Done();
}

Bytes GetMotion(Request& request) {
    const int number = request.ReadCamera();
    const MotionDetection& motion = request.state.cameras[number].motion;
    CWriter body;
    body.Text(CameraId(number), ID_SIZE).U8(2).U8(motion.type);
    return request.Answer(body.Le16(motion.startBlocks).Le16(motion.stopBlocks).Raw(motion.cells));
}

Bytes SetMotion(Request& request) {
    MotionDetection& motion = request.state.cameras[request.ReadCamera()].motion;
    CReader& fields = request.fields;
    fields.U8();
    motion = {fields.U8(), fields.Le16(), fields.Le16(), CWriter().Raw(fields.Raw(fields.Left())).Take()};
    return request.Done();
}

Bytes RestartDevice(Request& request) {
    const int number = request.ReadCamera();
    ++request.state.cameras[number].restarts;
    if (Core& core = request.core; core.state.restartTime.count() > 0) {
        core.After({}, [&core, number] { core.SetDeviceStatus(CameraId(number), OFFLINE & 0x0F); });
        core.After(core.state.restartTime, [&core, number] { core.SetDeviceStatus(CameraId(number), ONLINE & 0x0F); });
    }
    return request.Done();
}

Bytes ControlDevice(Request& request) {
    Camera& camera = request.state.cameras[request.ReadCamera(DeviceType::Ptz)];
    if (LockedByOther(request, camera)) throw Refused{LOCKED_BY_OTHER};
    request.fields.U8();
    const uint16_t code = request.fields.Le16();
    camera.ptz.Command(code, request.fields.Le32());
    return request.Done();
}

Bytes LockPtz(Request& request) {
    const int number = request.ReadCamera(DeviceType::Ptz);
    const uint8_t level = request.fields.U8();
    return ChangeLock(request, number, level, request.fields.Le32());
}

Bytes UnlockPtz(Request& request) {
    const int number = request.ReadCamera(DeviceType::Ptz);
    return ChangeLock(request, number, request.fields.U8(), {});
}

}  // namespace sim
