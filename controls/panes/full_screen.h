#pragma once

#include <QWidget>

/// A window that fills the screen with one widget and, while it shows, locks the desktop: it holds the keyboard,
/// so that the task-switching keys reach the widget instead of the window manager. Nothing outlives the process.
class CFullScreenWindow : public QWidget {
public:
    CFullScreenWindow();

    /// Takes `content` from its parent until Leave.
    void Enter(QWidget& content);
    /// Gives it back, hidden.
    void Leave();
    bool IsEntered() const { return m_content != nullptr; }

private:
    bool event(QEvent* event) override;
    void SetDesktopLock(bool locked);

    QWidget* m_content = nullptr;
    QWidget* m_home = nullptr;
};
