#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

/// A byte ring of fixed capacity, for any number of threads. A write is stored whole or not at all.
/// A ring whose reader keeps up only ever touches the start of its storage, so capacity costs no memory.
class CRingCache {
public:
    /// Empties the ring and answers the resulting capacity: 0 when the storage cannot be allocated.
    uint32_t Init(uint32_t capacity);
    void Clear();

    /// The size of `bytes`, or 0 when they do not fit.
    uint32_t Write(std::span<const uint8_t> bytes);
    /// Copy out as much as is stored and fits, and answer the count. Only Read consumes it.
    uint32_t Peek(std::span<uint8_t> out) const;
    uint32_t Read(std::span<uint8_t> out);

    // These take no lock, and may be a step behind another thread's change.
    uint32_t GetCacheSize() const { return m_capacity; }
    uint32_t GetDataSize() const { return m_used; }
    uint32_t GetEmptySize() const { return m_capacity - m_used; }
    uint32_t GetUsagePercent() const;

private:
    uint32_t CopyOut(std::span<uint8_t> out) const;

    mutable std::mutex m_mutex;
    std::unique_ptr<uint8_t[]> m_storage;
    std::atomic<uint32_t> m_capacity = 0;
    std::atomic<uint32_t> m_used = 0;
    size_t m_readPosition = 0;
};
