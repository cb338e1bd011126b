#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

/// Coded frames on their way to one decoding thread. It is closed at first, and closing ends the thread's waits.
template <class Frame>
class CFrameQueue {
public:
    /// Eight seconds of video. Beyond it frames are refused rather than stored.
    static constexpr size_t CAPACITY = 200;

    void Open() {
        const std::lock_guard lock(m_mutex);
        m_isOpen = true;
    }

    void Close() {
        const std::lock_guard lock(m_mutex);
        m_isOpen = false;
        m_frames.clear();
        m_changed.notify_all();
    }

    /// False when full or closed.
    bool Push(Frame frame) {
        const std::lock_guard lock(m_mutex);
        if (!m_isOpen || m_frames.size() >= CAPACITY) return false;
        m_frames.push_back(std::move(frame));
        if (m_frames.size() >= m_awaitedSize) m_changed.notify_one();
        return true;
    }

    /// Waits for the oldest frame; nothing once closed.
    std::optional<Frame> Pop() {
        std::unique_lock lock(m_mutex);
        m_awaitedSize = 1;
        m_changed.wait(lock, [&] { return IsWaitOver(); });
        if (!m_isOpen) return {};
        std::optional frame(std::move(m_frames.front()));
        m_frames.pop_front();
        return frame;
    }

    /// Waits until `deadline`, or until `size` frames are queued. False once closed.
    bool Pause(std::chrono::steady_clock::time_point deadline, size_t size) {
        std::unique_lock lock(m_mutex);
        m_awaitedSize = size;
        m_changed.wait_until(lock, deadline, [&] { return IsWaitOver(); });
        return m_isOpen;
    }

    size_t Size() const {
        const std::lock_guard lock(m_mutex);
        return m_frames.size();
    }

private:
    bool IsWaitOver() const { return !m_isOpen || m_frames.size() >= m_awaitedSize; }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Frame> m_frames;
    size_t m_awaitedSize = 1;
    bool m_isOpen = false;
};
