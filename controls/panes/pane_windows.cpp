#include "controls/panes/pane_windows.h"

#include <QPainter>

#include "controls/panes/layout/geometry.h"

using namespace std::chrono;

namespace {

/// Pictures that arrive within this time share one trip to the display server. It is well below the 30 ms that lie
/// between the pictures of one stream, so none is lost by waiting.
constexpr milliseconds UPDATE_INTERVAL{12};

}  // namespace

CPaneWindows::CPaneWindows(QWidget& owner, int count) : m_owner(owner) {
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setTimerType(Qt::PreciseTimer);
    m_updateTimer.callOnTimeout([this] { UpdateChanged(); });
    for (int pane = 0; pane < count; ++pane) m_panes.emplace_back([this, pane] { MarkChanged(pane); });
}

int32_t CPaneWindows::Handle(int pane) const {
    return pane >= 0 && pane < std::ssize(m_panes) ? m_panes[pane].surface.Handle() : -1;
}

int CPaneWindows::PaneOf(int32_t handle) const {
    for (int pane = 0; pane < std::ssize(m_panes); ++pane) {
        if (Handle(pane) == handle) return pane;
    }
    return NO_PANE;
}

void CPaneWindows::Place(int pane, const QRect& rect) {
    if (std::exchange(m_panes[pane].rect, rect) == rect) return;
    const QSize pixels = rect.size() * m_owner.devicePixelRatio();
    m_panes[pane].surface.Resize({pixels.width(), pixels.height()});
}

void CPaneWindows::HideAll() {
    for (int pane = 0; pane < std::ssize(m_panes); ++pane) Place(pane, {});
}

void CPaneWindows::Paint(QPainter& painter, int pane) {
    const QRect& rect = m_panes[pane].rect;
    // Under a clip that is one rectangle, drawing is a plain copy of rows.
    painter.setClipRect(rect);
    if (const CFrame* frame = m_panes[pane].surface.Frame()) {
        const auto* pixels = reinterpret_cast<const uchar*>(frame->pixels.data());
        painter.drawImage(rect, QImage(pixels, frame->size.width, frame->size.height, QImage::Format_RGB32));
    } else {
        painter.fillRect(rect, Qt::black);
    }
    painter.setClipping(false);
}

void CPaneWindows::MarkChanged(int pane) {
    if (m_changed.fetch_or(uint64_t{1} << pane) != 0) return;
    const auto schedule = [this] {
        m_updateTimer.start(std::max(0ms, ceil<milliseconds>(m_nextUpdate - steady_clock::now())));
    };
    QMetaObject::invokeMethod(&m_updateTimer, schedule, Qt::QueuedConnection);
}

void CPaneWindows::UpdateChanged() {
    m_nextUpdate = steady_clock::now() + UPDATE_INTERVAL;
    const uint64_t changed = m_changed.exchange(0);
    for (int pane = 0; pane < std::ssize(m_panes); ++pane) {
        if (changed >> pane & 1) m_owner.update(m_panes[pane].rect);
    }
}
