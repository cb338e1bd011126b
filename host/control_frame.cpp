/*
 * Keeps a control's widget in a frame whose window lies in a clip window, itself a child of the
 * host's. Place gives the clip the visible rectangle and shifts the frame within it; Enable
 * carries the focus over a disabled spell. The window parent set in the constructor is taken away
 * again in the destructor.
 */
#include "host/control_frame.h"

CControlFrame::CControlFrame(QWindow& host, QWidget& content)
    : QWidget(nullptr, Qt::FramelessWindowHint), m_clip(&host), m_content(content) {
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_ShowWithoutActivating);
    content.setParent(this);
    content.show();
    if (!focusWidget()) content.setFocus();
    m_clip.create();
    create();
    windowHandle()->setParent(&m_clip);
}

CControlFrame::~CControlFrame() {
    // The clip would otherwise delete a window that this widget owns.
    hide();
    windowHandle()->setParent(nullptr);
}

void CControlFrame::Place(std::optional<QRect> box, QRect visible) {
    const bool shown = box && !visible.isEmpty();
    if (shown) m_clip.setGeometry(visible);
    m_clip.setVisible(shown);
    if (box) {
        const QSize size = box->size().expandedTo({1, 1});
        // A box at (10, 10) that is visible from (10, 40) on puts the frame at (0, -30), so the
        // clip cuts off its top 30 pixels.
        setGeometry({shown ? box->topLeft() - visible.topLeft() : QPoint(), size});
        m_content.setGeometry({{}, size});
        // Even inside a hidden clip: only a shown widget is told its size.
        show();
    }
    if (!shown) hide();
}

void CControlFrame::Enable(bool enabled) {
    if (isEnabled()) m_lastFocus = focusWidget();
    setEnabled(enabled);
    if (enabled && m_lastFocus) m_lastFocus->setFocus();
}

bool CControlFrame::Shows(QPoint screenPoint) const {
    return isVisible() && QRect(m_clip.mapToGlobal(QPoint()), m_clip.size()).contains(screenPoint);
}
