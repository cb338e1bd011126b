/*
 * Keeps shared blocks in order under one lock, and an offset into the oldest, so that the reader
 * looks with Front and then takes a frame's bytes with Consume.
 */
#include "middleware/media/egress_queue.h"

#include <utility>

bool CEgressQueue::Write(CSharedFrames frames) {
    const std::lock_guard lock(m_mutex);
    if (frames.size() > m_ulCapacity - m_ulUsed) return false;
    m_ulUsed += frames.size();
    m_blocks.push_back(std::move(frames));
    return true;
}

CEgressQueue::FRONT CEgressQueue::Front() const {
    const std::lock_guard lock(m_mutex);
    if (m_blocks.empty()) return {};
    return {m_blocks.front(), m_blocks.front().View().subspan(m_ulFrontOffset)};
}

// Needs a waiting block, so no Clear may come between Front and this. With two 100-byte frames in
// a block, the first call moves the offset to 100 and the second removes the block.
void CEgressQueue::Consume(size_t ulCount) {
    const std::lock_guard lock(m_mutex);
    m_ulUsed -= ulCount;
    m_ulFrontOffset += ulCount;
    if (m_ulFrontOffset < m_blocks.front().size()) return;
    m_blocks.pop_front();
    m_ulFrontOffset = 0;
}

void CEgressQueue::Clear() {
    const std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_ulFrontOffset = 0;
    m_ulUsed = 0;
}
