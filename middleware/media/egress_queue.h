#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "middleware/media/frame.h"

/// The frames that wait for one egress: blocks of whole frames, shared with the other egresses of their stream,
/// taken out a frame at a time. At most its capacity in bytes waits; a block that would exceed it is refused whole.
/// Any thread may write; one reads.
class CEgressQueue {
public:
    /// What is left of the oldest block, and the block, which keeps those bytes valid; empty when nothing waits.
    struct FRONT {
        CSharedFrames block;
        ByteView rest;
    };

    explicit CEgressQueue(uint32_t ulCapacity) : m_ulCapacity(ulCapacity) {}

    /// False when the block is refused.
    bool Write(CSharedFrames frames);
    FRONT Front() const;
    /// The first `ulCount` bytes of the front are taken.
    void Consume(size_t ulCount);
    void Clear();
    /// Takes no lock, and may be a step behind a writer.
    uint32_t GetDataSize() const { return m_ulUsed; }

private:
    const uint32_t m_ulCapacity;
    mutable std::mutex m_mutex;
    std::deque<CSharedFrames> m_blocks;
    size_t m_ulFrontOffset = 0;
    std::atomic<uint32_t> m_ulUsed = 0;
};
