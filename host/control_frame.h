#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <optional>

/// Shows a control's widget over the page, in a window of its own inside the host's. As an ordinary child it would
/// be composited with the page through GL for every video frame, at ten times the cost.
///
/// The frame lies in a plain window that clips it to the visible part of its element. That window also keeps Qt
/// from handing the frame's keyboard focus on to the host's window.
class CControlFrame : public QWidget {
public:
    /// `content` stays its owner's, who destroys it before the frame.
    CControlFrame(QWindow& host, QWidget& content);
    ~CControlFrame() override;

    /// In the host's coordinates. Without a box the size stays; with nothing visible the frame is hidden.
    void Place(std::optional<QRect> box, QRect visible);

    /// As setEnabled, but the widget that had the keyboard gets it back.
    void Enable(bool enabled);

    bool Shows(QPoint screenPoint) const;

private:
    QWindow m_clip;
    QWidget& m_content;
    QPointer<QWidget> m_lastFocus;
};
