#include "controls/panes/full_screen.h"

#include <QApplication>
#include <QScreen>
#include <utility>

CFullScreenWindow::CFullScreenWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Korvane");
    setAttribute(Qt::WA_QuitOnClose, false);
}

void CFullScreenWindow::Enter(QWidget& content) {
    m_content = &content;
    m_home = content.parentWidget();
    // Without a window manager nobody would act on the full-screen state, so the size is set too.
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    content.setParent(this);
    content.setGeometry(rect());
    content.show();
    showFullScreen();
    raise();
    activateWindow();
}

void CFullScreenWindow::Leave() {
    hide();
    std::exchange(m_content, nullptr)->setParent(m_home);
}

bool CFullScreenWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Close: event->ignore(); return true;
    case QEvent::Resize:
        if (m_content) m_content->setGeometry(rect());
        break;
    // Only a window that is on the screen can take the keyboard; a modal box in front of it needs it back.
    case QEvent::WindowActivate:
    case QEvent::WindowUnblocked: SetDesktopLock(isVisible() && !QApplication::activeModalWidget()); break;
    case QEvent::WindowBlocked:
    case QEvent::Hide: SetDesktopLock(false); break;
    default: break;
    }
    return QWidget::event(event);
}

void CFullScreenWindow::SetDesktopLock(bool locked) {
    if (!m_content) return;
    if (locked) {
        m_content->grabKeyboard();
    } else {
        m_content->releaseKeyboard();
    }
}
