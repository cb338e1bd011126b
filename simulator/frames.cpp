#include "simulator/frames.h"

#include <mutex>
#include <numeric>

#include "simulator/h264.h"
#include "simulator/sound.h"

namespace sim {
namespace {

constexpr size_t PACKET_BODY_SIZE = 1400 - PACKET_HEAD_SIZE;
constexpr size_t VIDEO_SIZE_OFFSET = 12;
constexpr size_t KEY_FLAG_OFFSET = 22;
constexpr uint32_t FORMAT_TO_ENCODER = static_cast<uint32_t>(Encoder::Gorsk) - 1;
constexpr size_t GORSK_HEADER_SIZE = 32;
constexpr size_t KETREL_HEADER_SIZE = 16;
constexpr size_t SYNTHETIC_HEADER_SIZE = 16;
enum GorskFrameType : uint8_t { GORSK_KEY = 1, GORSK_DELTA, GORSK_SOUND };

/// Films a scene, picture by picture.
class CStudio {
public:
    CStudio(int camera, const Video& video)
        : m_camera(camera), m_picture(video.width, video.height), m_encoder(video.width, video.height) {}

    Bytes Film(int moment, const Pose& pose) {
        DrawScene(m_picture, m_camera, moment, pose);
        return m_encoder.Encode(m_picture, moment % FRAME_RATE == 0);
    }

private:
    const int m_camera;
    Picture m_picture;
    CH264Encoder m_encoder;
};

/// A camera's scene from its home position, shared by the whole process. Only what is asked for gets encoded, once.
class CClip {
public:
    static CClip& Of(int camera, const Video& video) {
        static std::mutex mutex;
        static std::map<std::tuple<int, int, int>, CClip> clips;
        const std::lock_guard lock(mutex);
        return clips.try_emplace({camera, video.width, video.height}, camera, video).first->second;
    }

    CClip(int camera, const Video& video) : m_camera(camera), m_video(video) {}

    /// The bytes last as long as the process.
    ByteView At(int moment) {
        const std::lock_guard lock(m_mutex);
        while (m_count <= moment) {
            if (!m_studio) m_studio = std::make_unique<CStudio>(m_camera, m_video);
            m_pictures[m_count] = m_studio->Film(m_count, {});
            if (++m_count == SCENE_PICTURES) m_studio.reset();
        }
        return m_pictures[moment];
    }

private:
    const int m_camera;
    const Video m_video;
    std::mutex m_mutex;
    std::unique_ptr<CStudio> m_studio;
    std::array<Bytes, SCENE_PICTURES> m_pictures;
    int m_count = 0;
};

}  // namespace

/// Pictures come from the shared clip until the camera is first steered, and from an encoder of their own after that.
class CFrameSource::CPictures {
public:
    CPictures(int camera, const Video& video) : m_camera(camera), m_video(video), m_clip(CClip::Of(camera, video)) {}

    /// Sets `key`. The bytes last until the next call.
    ByteView At(int moment, const Pose& pose, bool& key) {
        key = moment % FRAME_RATE == 0;
        if (!m_studio && pose == Pose()) return m_clip.At(moment);
        if (!m_studio) {
            m_studio = std::make_unique<CStudio>(m_camera, m_video);
            key = true;
        }
        return m_latest = m_studio->Film(moment, pose);
    }

private:
    const int m_camera;
    const Video& m_video;
    CClip& m_clip;
    std::unique_ptr<CStudio> m_studio;
    Bytes m_latest;
};

Bytes MakeFrame(const FrameHeader& header, ByteView video, ByteView audio) {
    CWriter frame(FRAME_HEADER_SIZE + video.size() + audio.size());
    frame.Le16(header.width)
        .Le16(header.height)
        .Le16(static_cast<uint32_t>(header.encoder) - FORMAT_TO_ENCODER)
        .Zeros(6);
    frame.Le32(video.size()).Le32(header.tick).Le16(audio.size()).U8(header.key).U8(0);
    return frame.Raw(video).Raw(audio).Take();
}

ByteView H264Of(ByteView frame) {
    const auto encoder = static_cast<Encoder>(CReader(frame, 4).Le16() + FORMAT_TO_ENCODER);
    const ByteView video = CReader(frame, FRAME_HEADER_SIZE).Raw(CReader(frame, VIDEO_SIZE_OFFSET).Le32());
    if (video.empty() || encoder == Encoder::Sabrel) return video;
    // Both headers hold the size of the video data at offset 4.
    return CReader(video, encoder == Encoder::Gorsk ? GORSK_HEADER_SIZE : KETREL_HEADER_SIZE)
        .Raw(CReader(video, 4).Le32());
}

void AppendPackets(CWriter& out, uint32_t frameId, ByteView frame) {
    const size_t count = (STREAM_HEADER_SIZE + frame.size() + PACKET_BODY_SIZE - 1) / PACKET_BODY_SIZE;
    // A test may push less than a frame header.
    const bool whole = frame.size() >= FRAME_HEADER_SIZE;
    const size_t dataSize = whole ? frame.size() - FRAME_HEADER_SIZE : 0;
    const uint8_t key = whole ? frame[KEY_FLAG_OFFSET] : 0;
    for (size_t index = 0; index < count; ++index) {
        const size_t lead = index == 0 ? STREAM_HEADER_SIZE : 0;
        const size_t size = std::min(frame.size(), PACKET_BODY_SIZE - lead);
        out.Le32(frameId).Le32(dataSize).U8(key).U8(index).U8(count).U8(0).Le16(lead + size);
        if (lead) out.Zeros(6).Le32(frameId);
        out.Raw(frame.first(size));
        frame = frame.subspan(size);
    }
}

std::vector<Bytes> MakePackets(uint32_t frameId, ByteView frame) {
    CWriter all;
    AppendPackets(all, frameId, frame);
    std::vector<Bytes> packets;
    for (CReader rest(all); rest.Left() > 0;) {
        const ByteView packet = rest.Raw(std::min(rest.Left(), PACKET_HEAD_SIZE + PACKET_BODY_SIZE));
        packets.emplace_back(packet.begin(), packet.end());
    }
    return packets;
}

Bytes EndOfDownloadPacket(uint32_t frameId) {
    return CWriter().Le32(frameId).Le32(0).U8(0xFF).U8(0).U8(1).U8(0).Le16(0).Take();
}

std::vector<Bytes> MakeFrames(int camera, const Video& video, int pictures) {
    CFrameSource source(camera, video);
    std::vector<Bytes> frames;
    for (; pictures > 0; --pictures) std::ranges::move(source.Next(), std::back_inserter(frames));
    return frames;
}

CFrameSource::CFrameSource(int camera, const Video& video)
    : m_camera(camera),
      m_video(video),
      m_sound(video.sound ? SoundBlock(camera, video.encoder) : Bytes()),
      m_pictures(std::make_unique<CPictures>(camera, m_video)) {}

CFrameSource::~CFrameSource() = default;

std::vector<Bytes> CFrameSource::Next(const Pose& pose) {
    FrameHeader header{m_video.width, m_video.height, m_video.encoder,
                       m_video.firstTick + m_position * (1000 / FRAME_RATE), m_scenePicture % FRAME_RATE == 0};
    std::vector<Bytes> frames;
    if (m_video.source == Source::Scene) {
        const ByteView h264 = m_pictures->At(m_scenePicture, pose, header.key);
        frames = Wrap(header, h264);
    } else {
        frames.push_back(Synthetic(header));
    }
    ++m_position;
    m_scenePicture = (m_scenePicture + 1) % SCENE_PICTURES;
    return frames;
}

void CFrameSource::RequestKeyFrame() {
    m_scenePicture -= m_scenePicture % FRAME_RATE;
}

void CFrameSource::Seek(uint32_t seconds) {
    m_position = seconds * FRAME_RATE;
    m_scenePicture = static_cast<int>(m_position % SCENE_PICTURES);
}

Bytes CFrameSource::Synthetic(FrameHeader header) const {
    static const Bytes ramp = [] {
        Bytes bytes(256 + 4096);
        std::iota(bytes.begin(), bytes.end(), 0);
        return bytes;
    }();
    const size_t size = std::max(m_video.sizes[m_position % m_video.sizes.size()], SYNTHETIC_HEADER_SIZE);
    CWriter payload(size);
    payload.Le32(m_camera).Le32(m_position).Le64(Clock::now().time_since_epoch().count());
    const ByteView filling = ByteView(ramp).subspan(m_position % 256, 4096);
    while (payload.Size() < size) payload.Raw(filling.first(std::min(filling.size(), size - payload.Size())));
    return MakeFrame(header, payload);
}

CWriter CFrameSource::GorskHeader(uint8_t frameType, size_t dataSize, uint32_t tick) {
    constexpr uint8_t ALAW = 1;
    CWriter header(GORSK_HEADER_SIZE + dataSize);
    header.Zeros(4).Le32(dataSize).Le32(++m_sequence).U8(0).U8(frameType).U8(FRAME_RATE).U8(ALAW);
    header.Le32(tick / 1000).Le32(tick % 1000 * 1000).Zeros(8);
    return header;
}

std::vector<Bytes> CFrameSource::Wrap(FrameHeader header, ByteView h264) {
    std::vector<Bytes> frames;
    const auto add = [&](ByteView video, ByteView audio) { frames.push_back(MakeFrame(header, video, audio)); };
    switch (m_video.encoder) {
    case Encoder::Gorsk:
        add(GorskHeader(header.key ? GORSK_KEY : GORSK_DELTA, h264.size(), header.tick).Raw(h264), {});
        header.key = false;
        if (m_video.sound) add({}, GorskHeader(GORSK_SOUND, m_sound.size(), header.tick).Raw(m_sound));
        break;
    case Encoder::Ketrel:
        add(CWriter().Zeros(4).Le32(h264.size()).Le32(header.tick).Le16(m_video.sound).Zeros(2).Raw(h264), m_sound);
        break;
    default: add(h264, m_sound);
    }
    return frames;
}

}  // namespace sim
