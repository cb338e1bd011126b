#include "controls/panes/full_screen.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "controls/panes/task_key_hook.h"
#include "platform/scripting/control.h"

class CFullScreen::CWindow : public QWidget {
public:
    CWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

    CFullScreen* m_owner = nullptr;

private:
    bool event(QEvent* event) override {
        if (!m_owner) return QWidget::event(event);
        switch (event->type()) {
        case QEvent::Close: event->ignore(); return true;
        case QEvent::Resize: m_owner->m_content.setGeometry(rect()); break;
        // Only a window that is on the screen can take the keyboard; a modal box in front of it needs it back.
        case QEvent::WindowActivate:
        case QEvent::WindowUnblocked: m_owner->SetDesktopLock(true); break;
        case QEvent::WindowBlocked:
        case QEvent::Hide: m_owner->SetDesktopLock(false); break;
        default: break;
        }
        return QWidget::event(event);
    }
};

CFullScreen::CFullScreen(CControl& control, QWidget& content)
    : m_control(control), m_content(content), m_home(content.parentWidget()), m_window(std::make_shared<CWindow>()) {
    m_window->m_owner = this;
    m_window->setWindowTitle("Korvane");
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    // Without a window manager nobody would act on the full-screen state, so the size is set too.
    m_window->setGeometry(QGuiApplication::primaryScreen()->geometry());
    content.setParent(m_window.get());
    SetTaskKeyHolder(&content);
    content.show();
    m_window->showFullScreen();
    m_window->raise();
    m_window->activateWindow();
}

CFullScreen::~CFullScreen() {
    m_window->hide();
    m_window->m_owner = nullptr;
    SetTaskKeyHolder(nullptr);
    m_content.setParent(m_home);
    // One of the window's own input events may be on the stack, even below a nested event loop.
    m_control.Post([window = std::move(m_window)] {});
}

void CFullScreen::SetDesktopLock(bool locked) {
    if (!locked) {
        DisableTaskKeys(0, 1);
    } else if (m_window->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
        DisableTaskKeys(1, 1);
    }
}
