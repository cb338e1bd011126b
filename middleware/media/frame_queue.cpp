/*
 * Holds blocks of frames in order up to a capacity, like the egress queue, but Write also tells
 * the first refusal of a run from those that follow.
 */
#include "middleware/media/frame_queue.h"

#include <utility>

CFrameQueue::WRITE CFrameQueue::Write(CSharedFrames frames) {
    const std::lock_guard lock(m_mutex);
    if (frames.size() > m_ulCapacity - m_ulUsed) {
        // Three refusals in a row give enDropsBegin, enDropped, enDropped; a stored block starts
        // the count anew.
        return std::exchange(m_bDropping, true) ? WRITE::enDropped : WRITE::enDropsBegin;
    }
    m_bDropping = false;
    m_ulUsed += frames.size();
    m_blocks.push_back(std::move(frames));
    return WRITE::enStored;
}

CFrameQueue::FRONT CFrameQueue::Front() const {
    const std::lock_guard lock(m_mutex);
    if (m_blocks.empty()) return {};
    return {m_blocks.front(), m_blocks.front().View().subspan(m_ulFrontOffset)};
}

void CFrameQueue::Consume(size_t ulCount) {
    const std::lock_guard lock(m_mutex);
    m_ulUsed -= ulCount;
    m_ulFrontOffset += ulCount;
    // The block stays until its last byte is taken; then the offset restarts for the next one.
    if (m_ulFrontOffset < m_blocks.front().size()) return;
    m_blocks.pop_front();
    m_ulFrontOffset = 0;
}

void CFrameQueue::Clear() {
    const std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_ulFrontOffset = 0;
    m_ulUsed = 0;
}
