#pragma once

// Where decoders and panes meet. A pane makes a CSurfaceWindow and the page passes its handle on; a decoder
// finds the CSurface by that handle and publishes pictures.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/surface/picture.h"
#include "platform/surface/screen_picture.h"

/// Handles count up from here and are never reused; smaller numbers have other meanings for their users.
constexpr int32_t FIRST_SURFACE_HANDLE = 0x10000;

struct CSurfaceCounts {
    uint64_t published = 0;
    uint64_t shown = 0;  ///< of those, the ones that were painted at least once
};

/// Holds the newest picture of one pane. Any thread may publish; a picture that nobody painted in time is
/// replaced, so a slow window never delays decoding. A surface may outlive its pane: it then drops what it gets.
class [[gnu::visibility("default")]] CSurface {
public:
    /// Null if `handle` names no pane, or no longer does.
    static std::shared_ptr<CSurface> Find(int32_t handle);

    /// The sum over all surfaces that this process ever had.
    static CSurfaceCounts TotalCounts();

    /// Converts the picture on the calling thread, scaled down first where it is larger than the pane, unless the
    /// pane is hidden; keeps it for repainting at another size. `source` is any address that tells this publisher from
    /// others.
    void Publish(const CPicture& picture, const void* source);

    /// Blanks the pane, unless another source has published since. On return the surface holds no picture of
    /// `source` and runs none of its converters, so the library that they came from may be unloaded.
    void Clear(const void* source);

    /// Asks the pane to paint again what it has.
    void Repaint();

    CSurfaceCounts Counts() const;

private:
    friend class CSurfaceWindow;

    /// The caller holds m_mutex.
    void Notify();

    std::mutex m_borrowMutex;         ///< held while the window renders m_picture itself; taken before m_mutex
    mutable std::mutex m_mutex;       ///< guards all below; never held while rendering or painting
    std::function<void()> m_changed;  ///< empty once the window is gone
    bool m_bNotified = false;
    CPixelSize m_size;
    std::optional<CPicture> m_picture;
    const void* m_source = nullptr;
    CScreenPicture m_ready;  ///< m_picture, rendered, if m_bReady
    bool m_bReady = false;
    CScreenPicture m_spare;  ///< memory for the next picture
    CSurfaceCounts m_counts;
};

/// A pane's end of its surface; for the painting thread only.
class [[gnu::visibility("default")]] CSurfaceWindow {
public:
    /// `changed` reports, on any thread, that there is something new to paint; it is then not called again until
    /// after the next Picture() or Resize(), and never after the destructor. It must only post a message.
    explicit CSurfaceWindow(std::function<void()> changed);
    ~CSurfaceWindow();
    CSurfaceWindow(const CSurfaceWindow&) = delete;
    CSurfaceWindow& operator=(const CSurfaceWindow&) = delete;

    int32_t Handle() const {
        return m_handle;
    }

    /// The size to render at. Empty, as at first, while the pane is hidden: pictures then cost nothing.
    void Resize(CPixelSize size);

    /// The newest picture, at CScreenPicture::SizeFor() the pane's size, valid until the next call on this object; null
    /// if there is none.
    const CScreenPicture* Picture();

private:
    const std::shared_ptr<CSurface> m_surface;
    const int32_t m_handle;
    CScreenPicture m_front;
    uint64_t m_frontNumber = 0;  ///< which of the published pictures m_front shows
};
