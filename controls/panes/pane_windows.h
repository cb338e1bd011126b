#pragma once

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <deque>

#include "platform/surface/surface.h"

/// The video rectangles of a split window, each with the surface that decoders draw on. They are no widgets: their
/// owner paints them, many in one pass, which is what keeps 36 live panes cheap.
class CPaneWindows {
public:
    /// At most 64.
    CPaneWindows(QWidget& owner, int count);

    /// -1 for an index that names no pane.
    int32_t Handle(int pane) const;
    /// NO_PANE for any other number.
    int PaneOf(int32_t handle) const;

    /// An empty rectangle hides the pane's video.
    void Place(int pane, const QRect& rect);
    void HideAll();

    /// Covers the pane's rectangle with its newest picture, or with black.
    void Paint(QPainter& painter, int pane);

private:
    /// One pane's video: where it goes and the surface that its decoder draws on.
    struct CPaneVideo {
        CSurfaceWindow surface;
        QRect rect;
        CPixelSize size;  ///< of the rectangle, in the screen's pixels

        explicit CPaneVideo(std::function<void()> changed) : surface(std::move(changed)) {}
    };

    /// Any thread.
    void MarkChanged(int pane);
    void UpdateChanged();

    QWidget& m_owner;
    QTimer m_updateTimer;
    std::chrono::steady_clock::time_point m_nextUpdate;
    std::atomic<uint64_t> m_changed = 0;  ///< a bit for each pane
    std::deque<CPaneVideo> m_panes;       ///< last, as decoders use the members above until it is gone
};
