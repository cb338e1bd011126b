#include "controls/panes/pane_windows.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>

#include "controls/panes/layout/geometry.h"

using namespace std::chrono;

namespace {

/// Pictures that arrive within this time share one trip to the display server. It is well below the 30 ms that lie
/// between the pictures of one stream, so none is lost by waiting.
constexpr milliseconds UPDATE_INTERVAL{12};

struct CWindowPixels {
    uint32_t* first = nullptr;
    qsizetype stride = 0;  ///< in pixels
};

/// Where `rect` lies in the memory of the window that `painter` paints, if the painter writes there directly, the
/// rectangle is one to one with the screen's pixels and all of it is to be painted; else none.
std::optional<CWindowPixels> WindowPixels(QPainter& painter, const QWidget& owner, const QRect& rect) {
    const QPaintEngine* engine = painter.paintEngine();
    QBackingStore* const store = owner.backingStore();
    if (!engine || !store || engine->paintDevice() != store->paintDevice()) return std::nullopt;
    if (engine->paintDevice()->devType() != QInternal::Image) return std::nullopt;
    auto& image = static_cast<QImage&>(*engine->paintDevice());
    const bool isOpaqueWords =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!isOpaqueWords || painter.deviceTransform().type() > QTransform::TxTranslate) return std::nullopt;

    const QRect target = painter.deviceTransform().mapRect(rect);
    const QRegion clip = engine->systemClip();
    if (!image.rect().contains(target) || !(clip.isEmpty() || (QRegion(target) - clip).isEmpty())) return std::nullopt;
    const qsizetype stride = image.bytesPerLine() / sizeof(uint32_t);
    return CWindowPixels{reinterpret_cast<uint32_t*>(image.bits()) + target.y() * stride + target.x(), stride};
}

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
    m_panes[pane].size = {pixels.width(), pixels.height()};
    m_panes[pane].surface.Resize(m_panes[pane].size);
}

void CPaneWindows::HideAll() {
    for (int pane = 0; pane < std::ssize(m_panes); ++pane) Place(pane, {});
}

void CPaneWindows::Paint(QPainter& painter, int pane) {
    const QRect& rect = m_panes[pane].rect;
    // Under a clip that is one rectangle, drawing is a plain copy of rows.
    painter.setClipRect(rect);
    const CScreenPicture* picture = m_panes[pane].surface.Picture();
    const CPixelSize size = m_panes[pane].size;
    if (!picture) {
        painter.fillRect(rect, Qt::black);
    } else if (picture->size == size) {
        const auto* pixels = reinterpret_cast<const uchar*>(picture->pixels.data());
        painter.drawImage(rect, QImage(pixels, size.width, size.height, QImage::Format_RGB32));
    } else if (const auto window = WindowPixels(painter, m_owner, rect)) {
        // Stretching on the way in spares the window a copy of 4 bytes for every pixel of the pane.
        picture->Stretch(window->first, window->stride, size);
    } else {
        // Rare enough (a grab, a partial repaint) to be given its memory only while it lasts.
        std::vector<uint32_t> stretched(static_cast<size_t>(size.width) * size.height);
        picture->Stretch(stretched.data(), size.width, size);
        const auto* pixels = reinterpret_cast<const uchar*>(stretched.data());
        painter.drawImage(rect, QImage(pixels, size.width, size.height, QImage::Format_RGB32));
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
