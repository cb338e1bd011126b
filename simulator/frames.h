#pragma once

// Media frames: a 24-byte frame header, then the video and the audio bytes in the encoder's own form.

#include <memory>

#include "simulator/state.h"

namespace sim {

inline constexpr size_t FRAME_HEADER_SIZE = 24;
inline constexpr size_t PACKET_HEAD_SIZE = 14;
inline constexpr size_t STREAM_HEADER_SIZE = 10;

struct FrameHeader {
    int width = 704;
    int height = 576;
    Encoder encoder = Encoder::Gorsk;
    uint32_t tick = 0;
    bool key = false;
};

Bytes MakeFrame(const FrameHeader& header, ByteView video, ByteView audio = {});

/// The Annex B bytes of a frame of any encoder type; none in a sound frame. Throws Malformed.
ByteView H264Of(ByteView frame);

/// The packets of at most 1400 bytes that carry a frame.
std::vector<Bytes> MakePackets(uint32_t frameId, ByteView frame);
/// Appends the same packets, back to back.
void AppendPackets(CWriter& out, uint32_t frameId, ByteView frame);
/// The packet that ends a download.
Bytes EndOfDownloadPacket(uint32_t frameId);

/// The first `pictures` pictures of a camera with their sound, without a network: for tests of plug-ins and files.
std::vector<Bytes> MakeFrames(int camera, const Video& video, int pictures);

/// One stream's run through what a camera sends. For one thread.
class CFrameSource {
public:
    CFrameSource(int camera, const Video& video);
    ~CFrameSource();

    /// The frames of the next picture.
    std::vector<Bytes> Next(const Pose& pose = {});
    /// Makes the next picture a key frame.
    void RequestKeyFrame();
    /// Goes on at a whole second.
    void Seek(uint32_t seconds);
    /// The number of the next picture.
    uint32_t Position() const { return m_position; }

private:
    class CPictures;

    Bytes Synthetic(FrameHeader header) const;
    std::vector<Bytes> Wrap(FrameHeader header, ByteView h264);
    CWriter GorskHeader(uint8_t frameType, size_t dataSize, uint32_t tick);

    const int m_camera;
    const Video m_video;
    /// The same in every frame: 40 ms hold a whole number of the tone's periods.
    const Bytes m_sound;
    std::unique_ptr<CPictures> m_pictures;
    uint32_t m_position = 0;
    /// The place in the scene, which falls behind m_position with each key-frame request.
    int m_scenePicture = 0;
    uint32_t m_sequence = 0;
};

}  // namespace sim
