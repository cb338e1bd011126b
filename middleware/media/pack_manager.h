#pragma once

#include <functional>
#include <mutex>

#include "middleware/media/media_statistics.h"
#include "middleware/media/media_wire.h"

/// Puts the packets of one connection together again, and delivers the frames in the order of their numbers.
/// A frame that lacks a packet holds its successors up until the window pushes it out.
///
/// Any thread may call it. The sinks run inside InsertPack, under its lock, and must not call it; until they are
/// registered, frames and reports are dropped.
class CPackManager {
public:
    enum RESULT : uint32_t {
        enAccepted = 0,  ///< a duplicate too
        enTooLong = 1,
        enWrongLength = 2,
        enTooLate = 3,
        enWrongPackID = 4,
        enEmpty = 0x20,
    };

    /// Gets a frame with its stream header, valid during the call. The end of a download comes as a frame
    /// without video and audio whose key-frame flag is END_OF_DOWNLOAD.
    using FrameSink = std::function<void(ByteView)>;
    using InfoSink = std::function<void(MEDIA_BASIC_INFO)>;

    /// The tuning must outlive it.
    explicit CPackManager(const MEDIA_TUNING& tuning = ShippedTuning()) { m_statistics.SetTuning(tuning); }

    /// `pUserData`, the owner that the sinks serve, is only for the log.
    void RegisterDataCallBack(FrameSink onFrame, InfoSink onInfo, const void* pUserData = nullptr);

    /// The most frames in assembly, 1 to 20; any other count means the default of 5.
    void SetFrameWindow(uint32_t ulCount);
    RESULT InsertPack(ByteView packet);
    /// Forgets the frames in assembly and how far the sender has counted. The statistics go on.
    void ClearAllFrames();

private:
    static constexpr uint32_t DEFAULT_FRAME_WINDOW = 5;

    struct PACK {
        uint8_t ucPackID;
        uint8_t ucPackCount;  ///< as this packet says
        uint16_t usSize;
        uint32_t ulOffset;
    };
    struct FRAME {
        uint32_t ulFrameID = 0;
        std::vector<uint8_t> bodies;  ///< in the order of arrival, which is nearly always the right one
        std::vector<PACK> packs;      ///< sorted by PackID

        /// As many packets as the one with the lowest PackID counts.
        bool IsComplete() const { return !packs.empty() && packs.size() == packs.front().ucPackCount; }
    };

    FRAME* FindFrame(uint32_t ulFrameID);
    /// The frame with the smallest number; there must be one.
    FRAME& GetMinFrame() { return m_frames.front(); }
    /// Makes room for the packet's frame, unless it is too late, and adds the packet.
    bool InsertNewFramePack(const MEDIA_PACKET_HEAD& head, ByteView body);
    static void InsertExistFramePack(FRAME& frame, const MEDIA_PACKET_HEAD& head, ByteView body);
    /// Delivers the frame with the smallest number once it is complete.
    void SendFrame();
    void Deliver(const FRAME& frame);
    void ReportMediaInfo();
    void SendEndOfDownload();
    /// Takes the frame with the smallest number out, and delivers it if it is complete and new.
    void RemoveOldFrame();
    ByteView Assemble(const FRAME& frame);
    void Reset();

    std::mutex m_mutex;
    FrameSink m_onFrame;
    InfoSink m_onInfo;
    uint32_t m_ulMaxFrameNum = DEFAULT_FRAME_WINDOW;
    std::vector<FRAME> m_frames;  ///< sorted by FrameID
    FRAME m_spare;                ///< lends its storage to the next frame, so a steady stream allocates nothing
    std::vector<uint8_t> m_assembled;
    std::optional<uint32_t> m_lastFrameID;    ///< the last one delivered
    std::optional<uint32_t> m_newestFrameID;  ///< the highest one seen
    CMediaStatistics m_statistics;
};
