#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

/// Objects known by numbers 1, 2, 3..., which are never reused: a stale handle finds nothing. For any thread.
/// An object that is removed lives on until the calls that had found it have ended.
template <class T>
class CHandleTable {
public:
    /// The number of a new object, or -1 when memory runs out. Its constructor is given that number.
    int32_t Add() noexcept try {
        const std::lock_guard lock(m_mutex);
        ++m_lastHandle;
        m_objects.emplace(m_lastHandle, std::make_shared<T>(m_lastHandle));
        return m_lastHandle;
    } catch (const std::bad_alloc&) {
        return -1;
    }

    std::shared_ptr<T> Remove(int32_t handle) {
        const std::lock_guard lock(m_mutex);
        auto entry = m_objects.extract(handle);
        return entry ? std::move(entry.mapped()) : nullptr;
    }

    /// What `call(object)` answers, without the table's lock; -1 for an unknown handle or when it throws.
    int32_t With(int32_t handle, auto call) const noexcept try {
        const auto object = Find(handle);
        return object ? call(*object) : -1;
    } catch (const std::exception&) {
        return -1;
    }

    bool IsEmpty() const {
        const std::lock_guard lock(m_mutex);
        return m_objects.empty();
    }

private:
    std::shared_ptr<T> Find(int32_t handle) const {
        const std::lock_guard lock(m_mutex);
        const auto entry = m_objects.find(handle);
        return entry == m_objects.end() ? nullptr : entry->second;
    }

    mutable std::mutex m_mutex;
    std::map<int32_t, std::shared_ptr<T>> m_objects;
    int32_t m_lastHandle = 0;
};
