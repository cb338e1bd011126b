#pragma once

#include <memory>

class CControl;
class QWidget;

/// While it exists, one widget fills the screen and the desktop is locked: the widget holds the keyboard, so that
/// the task-switching keys reach it instead of the window manager. No lock can outlive the process.
class CFullScreen {
public:
    /// Takes `content` from its parent, and gives it back hidden.
    CFullScreen(CControl& control, QWidget& content);
    ~CFullScreen();
    CFullScreen(const CFullScreen&) = delete;
    CFullScreen& operator=(const CFullScreen&) = delete;

    /// For lending the keyboard to a menu. The lock holds only while the window shows and nothing is in front of it.
    void SetDesktopLock(bool locked);

private:
    class CWindow;

    CControl& m_control;
    QWidget& m_content;
    QWidget* const m_home;
    /// New each time, since window managers lose a window that is hidden and at once shown again.
    std::shared_ptr<CWindow> m_window;
};
