#include <QMouseEvent>

#include "controls/panes/divide_wnd.h"

namespace {

/// Neither Ctrl, Shift nor another button is held.
bool IsPlainRelease(const QMouseEvent& event) {
    return !(event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && event.buttons() == Qt::NoButton;
}

}  // namespace

void CDivideWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDown(*event);
    if (event->button() == Qt::RightButton) OnRButtonDown(event->pos());
}

void CDivideWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->pos(), IsPlainRelease(*event));
    if (event->button() == Qt::RightButton) OnRButtonUp(event->pos());
}

void CDivideWnd::OnLButtonDown(const QMouseEvent& event) {
    m_owner.Fire("ScreenShieldEvent");
    Focus();
    EndPress();
    const int pane = HitTest(event.pos());
    if (!m_bEnabled || pane == NO_PANE) return;

    BeginPress(pane, event.pos());
    UpdateChosenFrames();
    if (event.modifiers() & Qt::ControlModifier) {
        m_layout.ToggleChosen(pane);
    } else if (event.modifiers() & Qt::ShiftModifier) {
        m_layout.ChooseRange(pane);
    } else {
        m_layout.ChooseOnly(pane);
    }
    UpdateChosenFrames();

    if (m_layout.IsMultiChoice()) {
        m_owner.Fire("GetMultiChoiceEvent");
    } else {
        m_owner.Fire("FocusWndId", pane + 1);
        FirePane("CurWinDown", pane);
    }
}

void CDivideWnd::OnLButtonUp(const QPoint& point, bool plain) {
    const int pressed = m_pressPane;
    // Also on a disabled window: a press there is no press on a pane, so its release is a drop.
    if (std::exchange(m_bDoubleClickPending, false)) {
        EndPress();
        return;
    }
    NoteRelease();
    if (m_layout.IsInLayout(pressed) && pressed != m_layout.SelectedPane()) SetSelected(pressed);

    const int released = HitTest(point);
    const bool actions = m_bPaneActions;
    if (actions && plain && released != NO_PANE) FirePane(pressed == NO_PANE ? "DragOn" : "CurWinUp", released);
    const bool wasSteering = EndPress();
    if (!actions || pressed == NO_PANE) return;
    if (released == NO_PANE) {
        DropOutside(pressed, wasSteering);
    } else if (plain && !wasSteering && released != pressed) {
        DropOnPane(pressed, released);
    }
}

void CDivideWnd::DropOnPane(int dragged, int target) {
    const int from = m_layout.PositionOf(dragged);
    const int to = m_layout.PositionOf(target);
    SwapWin(dragged, target);
    m_owner.Fire("SwapWin", from + 1, target + 1, to + 1, dragged + 1);
}

void CDivideWnd::DropOutside(int dragged, bool wasSteering) {
    if (!wasSteering) FirePane("StopPlay", dragged);
    if (!IsFullScreen()) return;
    // Pages hear of this as full screen being left and entered again.
    SetFullScreen();
    if (!IsFullScreen()) SetFullScreen();
}

void CDivideWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || HitTest(event->pos()) == NO_PANE || m_layout.IsMultiChoice()) return;
    m_bDoubleClickUnanswered = true;
    AnswerDoubleClick();
}

void CDivideWnd::AnswerDoubleClick() {
    m_bDoubleClickPending = true;
    // A hasty double click on the menu's stop command must not go on to maximise the pane under it.
    if (m_bEnabled && m_bPaneActions && !m_stopTime) ToggleMaximised(m_layout.SelectedPane(), "DblClickEvent");
}

void CDivideWnd::NoteRelease() {
    if (m_stopTime != std::time(nullptr)) m_stopTime.reset();
}

void CDivideWnd::SingleToMulti() {
    if (std::exchange(m_bDoubleClickUnanswered, false)) {
        AnswerDoubleClick();
    } else {
        ToggleRightClickedPane();
    }
}

void CDivideWnd::ToggleRightClickedPane() {
    if (!m_layout.IsMultiChoice()) ToggleMaximised(m_rdownId, "MaxEvent");
}

void CDivideWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) EndPress();
    if (!m_bEnabled) return;
    m_owner.Fire("ScreenShieldEvent");
    m_hoverPane = HitTest(event->pos());
    if (IsPressed()) Drag(event->pos(), m_bPatrolling ? QCursor(Qt::ForbiddenCursor) : DropOutCursor());
    m_owner.Fire("MouseMove");
    TrackHotSpot(HotSpotAt(event->pos()));
}

void CDivideWnd::leaveEvent(QEvent*) {
    TrackHotSpot(NO_PANE);
}

void CDivideWnd::wheelEvent(QWheelEvent* event) {
    CSplitWnd::wheelEvent(event);
    m_owner.Fire("MouseWheel");
}

void CDivideWnd::OnRButtonDown(const QPoint& point) {
    m_owner.Fire("ScreenShieldEvent");
    if (!m_bEnabled) return;
    EndPress();
    UpdateChosenFrames();
    m_layout.ClearChosen();
    const int pane = HitTest(point);
    m_bRightPressed = pane != NO_PANE;
    m_menuKind = m_bRightPressed ? EMenu::FULL : EMenu::NONE;
    if (!m_bRightPressed) return;

    m_layout.LeaveMultiChoice();
    m_rdownId = pane;
    SetSelected(pane);
    FirePane("CurRWinDown", pane);
}

void CDivideWnd::ChooseMenu(EMenu kind) {
    m_menuKind = kind;
    if (kind != EMenu::NONE) m_bPaneActions = true;
}

void CDivideWnd::OnRButtonUp(const QPoint& point) {
    if (!m_bEnabled || !std::exchange(m_bRightPressed, false) || !m_bPaneActions) return;
    NoteRelease();
    if (const int pane = HitTest(point); pane != NO_PANE) SetSelected(pane);
    if (m_menuKind == EMenu::NONE) return;

    NewMenu();
    if (m_menuKind == EMenu::FULL) {
        FillFullMenu();
    } else {
        AddCommand(CMenuTexts().stopPlay, true, [this] { OnStopPlay(); });
    }
    ShowMenu();
}

void CDivideWnd::FillFullMenu() {
    AddCommand(m_menuTexts.stopPlay, !m_bPatrolling, [this] { OnStopPlay(); });
    if (m_bPlayerMode) return AddFullScreenCommands();

    AddMaximiseCommands(m_layout.Count() != 1, [this] { ToggleRightClickedPane(); });
    AddFullScreenCommands();
    if (!IsFullScreen()) {
        AddCommand("视频信息", true, [this] {
            const int pane = m_layout.SelectedPane();
            if (pane != NO_PANE)
                m_statisticsDlg.Open(m_owner.HostWindow(), pane, m_layout.PositionOf(pane) + 1, m_texts);
        });
    }
    const bool hidden = StripState() == EStrip::HIDDEN;
    AddCommand(m_texts[hidden ? TEXT_SHOW_STRIP : TEXT_HIDE_STRIP], StripState() != EStrip::LOCKED,
               [this, hidden] { SetStripState(hidden ? EStrip::SHOWN : EStrip::HIDDEN); });
}

void CDivideWnd::OnStopPlay() {
    m_stopTime = std::time(nullptr);
    FirePane("StopPlay", m_rdownId);
}
