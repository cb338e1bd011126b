/*
 * Hands decoded pictures from publishing threads to the painting thread, through a process-wide
 * table that maps handles to surfaces. A publisher renders outside the lock, stores the result
 * beside the source picture and notifies the window. The window then swaps the rendered buffer in,
 * or renders again if its size no longer fits. Code that needs both mutexes of a surface takes
 * m_borrowMutex first.
 */
#include "platform/surface/surface.h"

#include <atomic>
#include <unordered_map>
#include <utility>

namespace {

struct CSurfaceTable {
    std::mutex mutex;
    std::unordered_map<int32_t, std::shared_ptr<CSurface>> surfaces;
    int32_t nextHandle = FIRST_SURFACE_HANDLE;
    std::atomic<uint64_t> published = 0;
    std::atomic<uint64_t> shown = 0;
};

/// Never destroyed, since a decoder may still run while the process exits.
CSurfaceTable& Table() {
    static auto* const table = new CSurfaceTable;
    return *table;
}

int32_t Register(std::shared_ptr<CSurface> surface) {
    CSurfaceTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    table.surfaces.emplace(table.nextHandle, std::move(surface));
    return table.nextHandle++;
}

}  // namespace

std::shared_ptr<CSurface> CSurface::Find(int32_t handle) {
    CSurfaceTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    const auto found = table.surfaces.find(handle);
    return found == table.surfaces.end() ? nullptr : found->second;
}

CSurfaceCounts CSurface::TotalCounts() {
    return {Table().published, Table().shown};
}

void CSurface::Publish(const CPicture& picture, const void* source) {
    if (picture.view.width <= 0 || picture.view.height <= 0) return;

    std::unique_lock lock(m_mutex);
    const CPixelSize size = m_size;
    // Taking the spare under the lock gives concurrent publishers separate buffers; the second
    // starts with an empty one.
    CScreenPicture frame = std::exchange(m_spare, {});
    if (!size.IsEmpty()) {
        lock.unlock();
        frame.Render(picture, size);
        lock.lock();
    }
    // The window may have gone while the lock was released for rendering, so this test comes after
    // it.
    if (!m_changed) return;

    m_picture = picture;
    m_source = source;
    m_bReady = !size.IsEmpty();
    // Buffers rotate: the former ready picture becomes the spare, so its pixel memory can be
    // reused.
    if (m_bReady) m_spare = std::exchange(m_ready, std::move(frame));
    ++m_counts.published;
    ++Table().published;
    Notify();
}

void CSurface::Clear(const void* source) {
    // Waits for a Picture() call that is still rendering from its own copy of the picture.
    const std::lock_guard borrowLock(m_borrowMutex);
    const std::lock_guard lock(m_mutex);
    if (source != m_source) return;
    m_picture.reset();
    m_bReady = false;
    m_ready = {};
    m_spare = {};
    Notify();
}

void CSurface::Repaint() {
    const std::scoped_lock lock(m_mutex);
    Notify();
}

CSurfaceCounts CSurface::Counts() const {
    const std::scoped_lock lock(m_mutex);
    return m_counts;
}

void CSurface::Notify() {
    // The exchange stands last so that the flag is set only when m_changed really runs.
    if (m_changed && !m_size.IsEmpty() && !std::exchange(m_bNotified, true)) m_changed();
}

CSurfaceWindow::CSurfaceWindow(std::function<void()> changed)
    : m_surface(std::make_shared<CSurface>()), m_handle(Register(m_surface)) {
    const std::scoped_lock lock(m_surface->m_mutex);
    m_surface->m_changed = std::move(changed);
}

CSurfaceWindow::~CSurfaceWindow() {
    {
        const std::scoped_lock lock(Table().mutex);
        Table().surfaces.erase(m_handle);
    }
    const std::scoped_lock lock(m_surface->m_mutex);
    m_surface->m_changed = nullptr;
    m_surface->m_size = {};
    m_surface->m_picture.reset();
    m_surface->m_ready = {};
}

void CSurfaceWindow::Resize(CPixelSize size) {
    const std::scoped_lock lock(m_surface->m_mutex);
    m_surface->m_size = size;
    m_surface->m_bNotified = false;
    if (!size.IsEmpty()) return;
    m_surface->m_bReady = false;
    m_surface->m_ready = {};
    m_front = {};
}

const CScreenPicture* CSurfaceWindow::Picture() {
    CSurface& surface = *m_surface;
    const std::lock_guard borrowLock(surface.m_borrowMutex);
    std::unique_lock lock(surface.m_mutex);
    surface.m_bNotified = false;
    const CPixelSize size = surface.m_size;
    if (!surface.m_picture || size.IsEmpty()) {
        m_front = {};
        return nullptr;
    }

    // If three pictures arrive between two paints, published grows by 3 but shown by 1.
    const bool isNew = std::exchange(m_frontNumber, surface.m_counts.published) != surface.m_counts.published;
    if (isNew) {
        ++surface.m_counts.shown;
        ++Table().shown;
    }
    const bool wasReady = std::exchange(surface.m_bReady, false);
    if (wasReady) std::swap(m_front, surface.m_ready);
    const CPicture& newest = *surface.m_picture;
    // True for a picture published while the pane was hidden, or after a resize that changes the
    // rendered size.
    if ((isNew && !wasReady) || m_front.size != CScreenPicture::SizeFor(newest.view, size)) {
        // The copy stays valid while unlocked, when a publisher may replace m_picture.
        const CPicture picture = newest;
        lock.unlock();
        m_front.Render(picture, size);
    }
    return &m_front;
}
