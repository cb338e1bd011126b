#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "host/control_frame.h"

class QMouseEvent;

/// Makes the host's window and the frames in it act as one window: the keyboard follows clicks and comes back to
/// where it was, disabling the host disables the frames, and a drag may end in another frame. Where there is no
/// window manager, it also gives the keyboard to windows that open.
class CInputRouter : public QObject {
public:
    /// `post` runs a task after the events that the present input raises.
    CInputRouter(QWidget& host, std::function<void(std::function<void()>)> post);

    /// The frame is forgotten when it is destroyed.
    void Add(CControlFrame& frame);

    /// Gives the keyboard to a frame or, with null, to the page; while it is elsewhere, once it comes back.
    void Focus(CControlFrame* frame);

private:
    bool eventFilter(QObject* target, QEvent* event) override;
    void OnWindowEvent(QWindow& window, const QEvent& event);
    void OnTopLevelShownOrHidden(QWindow& window, bool shown);
    void ForwardDrop(const CControlFrame& source, const QMouseEvent& release);
    void ApplyFocus();
    CControlFrame* FrameOf(const QWindow* window) const;

    QWidget& m_host;
    const std::function<void(std::function<void()>)> m_post;
    std::vector<QPointer<CControlFrame>> m_frames;
    QPointer<CControlFrame> m_focused;
    std::vector<QPointer<QWindow>> m_topLevels;  ///< In the order they were shown.
};
