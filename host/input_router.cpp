/*
 * Decides which window gets the keyboard and passes on mouse releases that end over another
 * control. An event filter on the application watches all windows: a press or Focus chooses a
 * frame, or the host when there is none, and ApplyFocus hands it the X input focus. The frames are
 * not child widgets of the host, so its enabled state is copied to them here. Dialogs are tied to
 * the host and, without a window manager, given the keyboard.
 */
#include "host/input_router.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "host/x11.h"

namespace {

// The property is how Qt passes a widget's WA_ShowWithoutActivating on to its window.
bool WantsKeyboard(const QWindow& window) {
    const Qt::WindowType type = window.type();
    return window.isTopLevel() && window.handle() && type != Qt::Popup && type != Qt::ToolTip &&
           !window.flags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
           !window.property("_q_showWithoutActivating").toBool();
}

}  // namespace

CInputRouter::CInputRouter(QWidget& host, std::function<void(std::function<void()>)> post)
    : m_host(host), m_post(std::move(post)) {
    qApp->installEventFilter(this);
}

void CInputRouter::Add(CControlFrame& frame) {
    // Frames that have been destroyed leave null entries, which the other loops skip.
    std::erase(m_frames, nullptr);
    m_frames.emplace_back(&frame);
    frame.Enable(m_host.isEnabled());
}

void CInputRouter::Focus(CControlFrame* frame) {
    // The choice is kept even while a dialog or another program has the keyboard, which is not
    // taken from them. It takes effect when the host's window next gets the focus.
    m_focused = frame;
    const auto hasKeyboard = [](const QWidget* each) { return each && HasInputFocus(*each->windowHandle()); };
    if (hasKeyboard(&m_host) || std::ranges::any_of(m_frames, hasKeyboard)) ApplyFocus();
}

void CInputRouter::ApplyFocus() {
    // A hidden frame stays chosen, but the host gets the keyboard in its stead.
    SetInputFocus(*(m_focused && m_focused->isVisible() ? m_focused.data() : &m_host)->windowHandle());
}

CControlFrame* CInputRouter::FrameOf(const QWindow* window) const {
    for (CControlFrame* frame : m_frames) {
        if (frame && frame->windowHandle() == window) return frame;
    }
    return nullptr;
}

bool CInputRouter::eventFilter(QObject* target, QEvent* event) {
    if (target->isWindowType()) {
        OnWindowEvent(*static_cast<QWindow*>(target), *event);
    } else if (target == &m_host && event->type() == QEvent::EnabledChange) {
        for (CControlFrame* frame : m_frames) {
            if (frame) frame->Enable(m_host.isEnabled());
        }
    }
    // The filter only observes; the event goes on to its target.
    return false;
}

void CInputRouter::OnWindowEvent(QWindow& window, const QEvent& event) {
    const bool isHost = &window == m_host.windowHandle();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if ((isHost || FrameOf(&window)) && m_host.isEnabled()) {
            // Null for a press on the page itself, which gives the keyboard back to the host.
            m_focused = FrameOf(&window);
            ApplyFocus();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (const CControlFrame* source = FrameOf(&window))
            ForwardDrop(*source, static_cast<const QMouseEvent&>(event));
        break;
    case QEvent::FocusIn:
        // The host's window also hears of focus that has only passed through it.
        if (isHost && m_focused && HasInputFocus(window)) ApplyFocus();
        break;
    case QEvent::Show:
    case QEvent::Hide: OnTopLevelShownOrHidden(window, event.type() == QEvent::Show); break;
    default: break;
    }
}

void CInputRouter::OnTopLevelShownOrHidden(QWindow& window, bool shown) {
    // Qt cannot tie a dialog or menu to a frame, and a window manager would then let it sink behind the host.
    const bool isOwned = window.isTopLevel() && window.type() != Qt::Window;
    if (shown && isOwned && !window.transientParent()) window.setTransientParent(m_host.windowHandle());

    if (!WantsKeyboard(window)) return;
    // A window shown again moves to the end, so that the last entry is the one shown most
    // recently.
    std::erase(m_topLevels, &window);
    if (shown) m_topLevels.emplace_back(&window);
    // Waits for the next turn of the event loop, when the showing or hiding is complete. With a
    // window manager the focus is left to it.
    QTimer::singleShot(0, this, [this] {
        std::erase_if(m_topLevels, [](const QWindow* each) { return !each || !each->isVisible(); });
        if (m_topLevels.empty() || !LacksWindowManager()) return;
        QWindow* modal = QGuiApplication::modalWindow();
        SetInputFocus(modal ? *modal : *m_topLevels.back());
    });
}

// X sends a release to the window that had the press; the window under the pointer needs it too.
void CInputRouter::ForwardDrop(const CControlFrame& source, const QMouseEvent& release) {
    const QPoint point = release.globalPosition().toPoint();
    // A release over the source's own visible part has already arrived where it belongs, and an
    // open popup has the mouse to itself.
    if (release.button() != Qt::LeftButton || source.Shows(point) || QApplication::activePopupWidget()) return;
    m_post([this, point, modifiers = release.modifiers()] {
        // Searched from the back, so that of overlapping frames the one added last gets the
        // release.
        const auto frame = std::find_if(m_frames.rbegin(), m_frames.rend(),
                                        [&](const CControlFrame* each) { return each && each->Shows(point); });
        QWidget* target = frame == m_frames.rend() ? nullptr : (*frame)->childAt((*frame)->mapFromGlobal(point));
        if (!target) return;
        QMouseEvent drop(QEvent::MouseButtonRelease, target->mapFromGlobal(point), point, Qt::LeftButton, Qt::NoButton,
                         modifiers);
        // Sent to a widget and not to a window, so eventFilter does not forward it a second time.
        QCoreApplication::sendEvent(target, &drop);
    });
}
