#include "middleware/media/pack_manager.h"

#include "middleware/media/fail.h"
#include "middleware/runtime/os.h"

namespace {

constexpr uint32_t MAX_FRAME_WINDOW = 20;
/// A frame further behind than this is no straggler: the sender has begun to count anew.
constexpr uint32_t MAX_LATENESS = 100;
/// The head's key-frame flag, which a packet too short for a head may carry all the same.
constexpr size_t END_MARKER_OFFSET = 8;

}  // namespace

void CPackManager::RegisterDataCallBack(FrameSink onFrame, InfoSink onInfo, const void* pUserData) {
    LOG_INFO("CPackManager::RegisterDataCallBack pUserData = %lu",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pUserData)));
    const std::lock_guard lock(m_mutex);
    m_onFrame = std::move(onFrame);
    m_onInfo = std::move(onInfo);
}

void CPackManager::SetFrameWindow(uint32_t ulCount) {
    const std::lock_guard lock(m_mutex);
    m_ulMaxFrameNum = ulCount >= 1 && ulCount <= MAX_FRAME_WINDOW ? ulCount : DEFAULT_FRAME_WINDOW;
}

void CPackManager::ClearAllFrames() {
    const std::lock_guard lock(m_mutex);
    Reset();
}

void CPackManager::Reset() {
    m_frames.clear();
    m_lastFrameID.reset();
    m_newestFrameID.reset();
}

CPackManager::RESULT CPackManager::InsertPack(ByteView packet) {
    if (packet.empty()) return MEDIA_FAIL(enEmpty, "CPackManager::InsertPack Parameter is Null");
    if (packet.size() > MAX_PACKLEN) {
        return MEDIA_FAIL(enTooLong, "CPackManager::InsertPack ulBufLen(%zu) is greater than MAX_PACKLEN(%zu)",
                          packet.size(), MAX_PACKLEN);
    }
    const auto head = MEDIA_PACKET_HEAD::Read(packet);
    const std::lock_guard lock(m_mutex);
    if (packet.size() > END_MARKER_OFFSET && head.ucKeyFrame == END_OF_DOWNLOAD) {
        SendEndOfDownload();
        return enAccepted;
    }
    if (packet.size() != PACKET_HEAD_SIZE + head.m_wPackDataLen) {
        return MEDIA_FAIL(enWrongLength,
                          "CPackManager::InsertPack ulBufLen(%zu) is not equal the head add the body (%zu)+(%d)",
                          packet.size(), PACKET_HEAD_SIZE, head.m_wPackDataLen);
    }

    if (head.ucPackID >= head.ucPackCount) {
        return MEDIA_FAIL(enWrongPackID,
                          "CPackManager::InsertPack The PackID is Greater than PackCount PackID=%d, PackCount=%d",
                          head.ucPackID, head.ucPackCount);
    }
    LOG_DEBUG("CPackManager::InsertPack FrameID=%d,PackState=%d/%d", head.ulFrameID, head.ucPackID, head.ucPackCount);
    const ByteView body = packet.subspan(PACKET_HEAD_SIZE);
    if (FRAME* const pKnown = FindFrame(head.ulFrameID)) {
        LOG_DEBUG("CPackManager::InsertPack Exist Frame pack comes ID = %d", head.ulFrameID);
        InsertExistFramePack(*pKnown, head, body);
    } else if (!InsertNewFramePack(head, body)) {
        return enTooLate;
    }
    ++m_statistics.m_stMediaInfo.RecvPacket;
    m_statistics.AddBytes(packet.size());
    SendFrame();
    ReportMediaInfo();
    return enAccepted;
}

CPackManager::FRAME* CPackManager::FindFrame(uint32_t ulFrameID) {
    const auto place = std::ranges::find(m_frames, ulFrameID, &FRAME::ulFrameID);
    return place == m_frames.end() ? nullptr : &*place;
}

void CPackManager::ReportMediaInfo() {
    LOG_DEBUG("Now:%u,Last:%u", ULX_GetTicks(), m_statistics.LastReportTick());
    const auto report = m_statistics.TakeReport();
    if (!report) return;
    LOG_DEBUG("CPackManager::ReportMediaInfo(),Report MediaInfo!");
    if (m_onInfo) {
        m_onInfo(*report);
    } else {
        LOG_CRITICAL("CPackManager::ReportMediaInfo: Report MediaInfo Callback function pointer is NULL!");
    }
}

bool CPackManager::InsertNewFramePack(const MEDIA_PACKET_HEAD& head, ByteView body) {
    const uint32_t ulID = head.ulFrameID;
    const uint32_t ulLast = m_lastFrameID.value_or(0);
    const uint32_t ulSmallest = m_frames.empty() ? ulLast : GetMinFrame().ulFrameID;
    if (ulID < ulSmallest) {
        if (ulSmallest - ulID <= MAX_LATENESS || (ulID < ulLast && ulLast - ulID <= MAX_LATENESS)) {
            LOG_WARNING("CPackManager::InsertPack Current Pack is too late，Current FrameID=%u Smallest FrameID=%u",
                        ulID, ulSmallest);
            return false;
        }
        LOG_WARNING("CPackManager::InsertPack Map is Reset，Current FrameID=%u Smallest FrameID=%u", ulID, ulSmallest);
        Reset();
    }
    LOG_DEBUG("CPackManager::InsertPack New Frame pack comes ID = %d", ulID);
    if (m_frames.size() >= m_ulMaxFrameNum) RemoveOldFrame();

    MEDIA_BASIC_INFO& info = m_statistics.m_stMediaInfo;
    info.TotalPacket += head.ucPackCount;
    if (m_newestFrameID < ulID) {
        info.TotalFrame += m_newestFrameID ? ulID - *m_newestFrameID : 1;
        m_newestFrameID = ulID;
    }

    FRAME& frame =
        *m_frames.insert(std::ranges::upper_bound(m_frames, ulID, {}, &FRAME::ulFrameID), std::move(m_spare));
    frame.ulFrameID = ulID;
    frame.bodies.clear();
    frame.packs.clear();
    InsertExistFramePack(frame, head, body);
    return true;
}

void CPackManager::InsertExistFramePack(FRAME& frame, const MEDIA_PACKET_HEAD& head, ByteView body) {
    const auto place = std::ranges::lower_bound(frame.packs, head.ucPackID, {}, &PACK::ucPackID);
    if (place != frame.packs.end() && place->ucPackID == head.ucPackID) {
        LOG_WARNING("CPackManager::InsertExistFramePack: the pack is not inserted !! packid=%d,frameid=%u",
                    head.ucPackID, frame.ulFrameID);
        return;
    }
    frame.packs.insert(place, {head.ucPackID, head.ucPackCount, static_cast<uint16_t>(body.size()),
                               static_cast<uint32_t>(frame.bodies.size())});
    frame.bodies.insert(frame.bodies.end(), body.begin(), body.end());
}

void CPackManager::SendFrame() {
    // Only the oldest, and one a packet: what else is complete waits for the next packet.
    if (!m_frames.empty() && GetMinFrame().IsComplete()) RemoveOldFrame();
}

void CPackManager::SendEndOfDownload() {
    // What is complete belongs in the download even if it waited behind a frame that never came whole.
    while (!m_frames.empty()) RemoveOldFrame();

    std::vector<uint8_t> frame;
    CByteWriter writer(frame);
    writer.Zeros(4).U16(FRAME_HEADER_SIZE).Zeros(4);
    KRO_MEDIA_FRAME_HEADER{.ucKeyFrame = END_OF_DOWNLOAD}.Write(writer);
    if (m_onFrame) m_onFrame(frame);
    LOG_INFO("CPackManager::InsertPack Recieved FastDownload End Packet");
}

void CPackManager::RemoveOldFrame() {
    m_spare = std::move(GetMinFrame());
    m_frames.erase(m_frames.begin());

    const FRAME& frame = m_spare;
    if (!frame.IsComplete()) {
        if (frame.ulFrameID != 0) {
            LOG_WARNING("**********CPackManager::RemoveOldFrame: Lost Frame FrameID = %u", frame.ulFrameID);
        }
        return;
    }
    ++m_statistics.m_stMediaInfo.RecvFrame;
    if (frame.ulFrameID == m_lastFrameID) {
        LOG_WARNING("CPackManager::SendFrame: repeated FrameID ID=%u", frame.ulFrameID);
    } else {
        Deliver(frame);
    }
}

void CPackManager::Deliver(const FRAME& frame) {
    m_lastFrameID = frame.ulFrameID;
    if (!m_onFrame) {
        LOG_CRITICAL("CPackManager::SendFrame: Data Callback function pointer is NULL!");
        return;
    }
    LOG_DEBUG("CPackManager::SendFrame: callback data FrameID = %d", frame.ulFrameID);
    m_onFrame(Assemble(frame));
}

ByteView CPackManager::Assemble(const FRAME& frame) {
    const auto isOutOfPlace = [](const PACK& a, const PACK& b) { return a.ulOffset + a.usSize != b.ulOffset; };
    if (std::ranges::adjacent_find(frame.packs, isOutOfPlace) == frame.packs.end()) return frame.bodies;
    m_assembled.clear();
    CByteWriter writer(m_assembled);
    for (const PACK& pack : frame.packs) writer.Bytes(ByteView(frame.bodies).subspan(pack.ulOffset, pack.usSize));
    return m_assembled;
}
