#include "controls/panes/split_wnd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <utility>

#include "controls/panes/display_text.h"

namespace {

/// The virtual-key code by which the page knows a key that `KeyMessage` reports.
std::optional<int> ReportedKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    default: break;
    }
    // These two are named by key, not by character: Shift may change between the press and the release.
    if (event.modifiers() & Qt::KeypadModifier) return {};
    if (event.key() == Qt::Key_Equal || event.key() == Qt::Key_Plus) return 0xBB;
    if (event.key() == Qt::Key_Minus || event.key() == Qt::Key_Underscore) return 0xBD;
    return {};
}

bool LeavesFullScreen(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Control || key == Qt::Key_F3 || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

}  // namespace

CSplitWnd::CSplitWnd(CControl& owner, QWidget& parent, int panes)
    : QWidget(&parent), m_owner(owner), m_panes(panes), m_cells(panes), m_windows(*this, panes) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    m_holdTimer.callOnTimeout([this] { OnHoldTimer(); });
    m_blinkTimer.setTimerType(Qt::PreciseTimer);
    m_blinkTimer.setSingleShot(true);
    m_blinkTimer.callOnTimeout([this] { Blink(); });
    const auto lockAgain = [this] {
        if (m_fullScreen) m_fullScreen->SetDesktopLock(true);
    };
    connect(&m_menu, &QMenu::aboutToHide, this, lockAgain, Qt::QueuedConnection);
    // The widgets of an embedded window get no focus events.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](const QWindow* focused) {
        if (focused != window()->windowHandle()) AbandonKeys();
    });
}

CSplitWnd::~CSplitWnd() {
    disconnect(qGuiApp, nullptr, this, nullptr);
    m_fullScreen.reset();
}

int CSplitWnd::HitTest(const QPoint& point) const {
    return rect().contains(point) ? Layout().PaneAt(ToPoint(point)) : NO_PANE;
}

void CSplitWnd::Focus() {
    setFocus();
    if (!IsFullScreen()) m_owner.TakeFocus();
}

void CSplitWnd::SetInUse(bool inUse) {
    m_bInUse = inUse;
    (IsFullScreen() ? window() : this)->setVisible(inUse);
}

void CSplitWnd::SetFullScreen() {
    m_menu.close();
    if (IsFullScreen()) {
        m_fullScreen.reset();
        Cover(parentWidget()->rect());
        setVisible(m_bInUse);
    } else {
        m_fullScreen.emplace(m_owner, *this);
    }
    if (isVisible()) Focus();
    ReportFullScreen();
}

void CSplitWnd::Cover(const QRect& area) {
    setGeometry(area);
    resizeEvent(nullptr);
}

void CSplitWnd::resizeEvent(QResizeEvent*) {
    ResizeLayout({0, 0, width(), height()});
    m_scaledBackgrounds.clear();
}

void CSplitWnd::hideEvent(QHideEvent*) {
    m_windows.HideAll();
    AbandonPress();
}

void CSplitWnd::AbandonPress() {
    // Events cannot be raised while Qt is in the middle of changing a window's state.
    if (IsPressed()) QTimer::singleShot(0, this, [this] { EndPress(); });
}

void CSplitWnd::AbandonKeys() {
    for (const int key : std::exchange(m_heldKeys, {})) {
        m_owner.Post([this, key] { m_owner.Fire("KeyMessage", false, key); });
    }
}

bool CSplitWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::EnabledChange) AbandonPress();
    // Straight to the handler: Qt would take Tab to move the focus.
    if (event->type() != QEvent::KeyPress) return QWidget::event(event);
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
}

void CSplitWnd::keyPressEvent(QKeyEvent* event) {
    const auto key = ReportedKey(*event);
    if (key) m_heldKeys.insert(*key);
    m_owner.Fire("ScreenShieldEvent");
    if (event->key() == Qt::Key_F1) m_owner.Fire("GetF1Event");
    if (IsFullScreen() && LeavesFullScreen(event->key())) SetFullScreen();
    if (IsFullScreen() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) KeyTab();
    if (key) m_owner.Fire("KeyMessage", true, *key);
}

void CSplitWnd::keyReleaseEvent(QKeyEvent* event) {
    // X11 repeats a held key as releases and presses; the page would stop and restart the camera each time.
    const auto key = ReportedKey(*event);
    if (!key || event->isAutoRepeat()) return;
    m_heldKeys.erase(*key);
    m_owner.Fire("KeyMessage", false, *key);
}

void CSplitWnd::wheelEvent(QWheelEvent*) {
    m_owner.Fire("ScreenShieldEvent");
}

void CSplitWnd::StartVideoReal(int pane, bool allowed) {
    // By number, as for the statistics spot: a pane that a swap brought into the layout is not steered.
    if (pane >= Layout().Count()) return;
    m_panes[pane].bPtzAllowed = allowed;
    if (!allowed) LeavePtzMode();
}

void CSplitWnd::BeginPress(int pane, const QPoint& point) {
    m_pressPane = m_hoverPane = pane;
    m_pressPoint = point;
    m_holdTimer.start(s_ptzHoldTime);
}

void CSplitWnd::OnHoldTimer() {
    if (m_hoverPane != m_pressPane || !m_panes[m_pressPane].bPtzAllowed) return;
    m_holdTimer.stop();
    m_bPtzMode = true;
    Steer(m_pressPoint);
}

void CSplitWnd::Steer(const QPoint& point) {
    const auto direction = PtzDirection(Layout().PaneRect(m_pressPane).Centre(), ToPoint(point));
    if (!direction || std::exchange(m_ptzDirection, direction) == direction) return;
    setCursor(DirectionCursor(*direction));
    m_owner.Fire("CloudData", true, *direction);
}

void CSplitWnd::Drag(const QPoint& point, const QCursor& outside) {
    if (!m_bPtzMode) {
        const bool inside = rect().contains(point);
        if (!inside) m_holdTimer.stop();
        setCursor(inside ? DragCursor() : outside);
    } else if (m_bPtzArmed && HitTest(point) == m_pressPane) {
        Steer(point);
    } else {
        setCursor(Qt::ForbiddenCursor);
        if (std::exchange(m_bPtzArmed, false)) m_owner.Fire("CloudData", false, 0);
    }
}

bool CSplitWnd::EndPress() {
    if (!IsPressed()) return false;
    m_pressPane = NO_PANE;
    m_holdTimer.stop();
    unsetCursor();
    return LeavePtzMode();
}

bool CSplitWnd::LeavePtzMode() {
    if (!std::exchange(m_bPtzMode, false)) return false;
    m_ptzDirection.reset();
    unsetCursor();
    if (std::exchange(m_bPtzArmed, true)) m_owner.Fire("CloudData", false, 0);
    return true;
}

QMenu& CSplitWnd::NewMenu() {
    // The menu will take the release of a left button or a key that is still down.
    EndPress();
    AbandonKeys();
    m_menu.clear();
    return m_menu;
}

void CSplitWnd::AddCommand(const QString& text, bool enabled, std::function<void()> command) {
    // The command is posted, so that it runs when the menu has closed and given up the keyboard.
    QAction* action =
        m_menu.addAction(DisplayText(text), [this, command = std::move(command)] { m_owner.Post(command); });
    action->setEnabled(enabled);
}

void CSplitWnd::AddMaximiseCommands(bool canMaximise, const std::function<void()>& toggle) {
    m_menu.addSeparator();
    AddCommand(m_menuTexts.single, canMaximise && !Layout().IsMaximised(), toggle);
    AddCommand(m_menuTexts.multiple, Layout().IsMaximised(), toggle);
}

void CSplitWnd::AddFullScreenCommands() {
    m_menu.addSeparator();
    AddCommand(m_menuTexts.fullScreen, !IsFullScreen(), [this] { SetFullScreen(); });
    AddCommand(m_menuTexts.leaveFullScreen, IsFullScreen(), [this] { SetFullScreen(); });
}

void CSplitWnd::ShowMenu() {
    if (!isVisible()) return;
    if (m_fullScreen) m_fullScreen->SetDesktopLock(false);
    m_menu.popup(QCursor::pos());
}
