#include "middleware/runtime/ring_cache.h"

#include <algorithm>
#include <cstring>

uint32_t CRingCache::Init(uint32_t capacity) {
    const std::lock_guard lock(m_mutex);
    m_readPosition = m_used = 0;
    if (capacity != m_capacity) {
        m_storage.reset(capacity ? new (std::nothrow) uint8_t[capacity] : nullptr);
        m_capacity = m_storage ? capacity : 0;
    }
    return m_capacity;
}

void CRingCache::Clear() {
    const std::lock_guard lock(m_mutex);
    m_readPosition = m_used = 0;
}

uint32_t CRingCache::Write(std::span<const uint8_t> bytes) {
    const std::lock_guard lock(m_mutex);
    if (bytes.empty() || bytes.size() > GetEmptySize()) return 0;
    const size_t position = (m_readPosition + m_used) % m_capacity;
    const size_t beforeWrap = std::min(bytes.size(), m_capacity - position);
    // Not std::ranges::copy, which compiles to a loop of single bytes here and made this the hub's hot spot.
    std::memcpy(&m_storage[position], bytes.data(), beforeWrap);
    std::memcpy(&m_storage[0], bytes.data() + beforeWrap, bytes.size() - beforeWrap);
    m_used += bytes.size();
    return bytes.size();
}

uint32_t CRingCache::Peek(std::span<uint8_t> out) const {
    const std::lock_guard lock(m_mutex);
    return CopyOut(out);
}

uint32_t CRingCache::Read(std::span<uint8_t> out) {
    const std::lock_guard lock(m_mutex);
    const uint32_t count = CopyOut(out);
    m_used -= count;
    m_readPosition = m_used ? (m_readPosition + count) % m_capacity : 0;
    return count;
}

uint32_t CRingCache::GetUsagePercent() const {
    const uint32_t capacity = m_capacity;
    return capacity ? uint64_t{m_used} * 100 / capacity : 0;
}

uint32_t CRingCache::CopyOut(std::span<uint8_t> out) const {
    const size_t count = std::min<size_t>(out.size(), m_used);
    const size_t beforeWrap = std::min(count, m_capacity - m_readPosition);
    std::copy_n(m_storage.get(), count - beforeWrap,
                std::copy_n(m_storage.get() + m_readPosition, beforeWrap, out.begin()));
    return count;
}
