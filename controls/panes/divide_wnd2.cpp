/*
 * Shows a square grid whose cells can be merged into larger panes. Several calls name cells, and
 * PaneOfCell turns them into the panes that hold texts and pictures, while alarms stay with the
 * cells. Two modes share the mouse: while editing, a left drag marks a merge, and a right click on
 * it offers the command that combines the cells and reports them to the page; otherwise a right
 * click offers playback commands. Releases depend on what the press before them stored, so both
 * have to pass through here in order.
 */
#include "controls/panes/divide_wnd2.h"

#include <QMouseEvent>
#include <QPainter>
#include <ranges>

namespace {

// SetWndCaption subtracts FIRST_LAMP from types 2, 3 and 4 to reach pictures 0, 1 and 2, so these
// three must stay consecutive.
enum ECaptionType { FIRST_TEXT = 0, SECOND_TEXT = 1, FIRST_LAMP = 2, SECOND_LAMP = 3, SCREEN = 4 };

/// The type of `StartStopPreview` for the stop command.
constexpr int STOP_PLAY_TYPE = 0;

// Just the first character counts, so "12" is read as "1". For lamps 1 is red and 2 is green, the
// reverse of ButtonPicture in divide_wnd.cpp.
std::optional<EStripPicture> StatePicture(int type, const QString& text) {
    const bool screen = type == SCREEN;
    switch (text.isEmpty() ? u'\0' : text.front().unicode()) {
    case u'0': return screen ? std::optional(EStripPicture::GREY_SCREEN) : std::nullopt;
    case u'1': return screen ? EStripPicture::BLUE_SCREEN : EStripPicture::RED_LAMP;
    case u'2': return screen ? EStripPicture::RED_SCREEN : EStripPicture::GREEN_LAMP;
    case u'3': return screen ? std::nullopt : std::optional(EStripPicture::AMBER_LAMP);
    default: return {};
    }
}

}  // namespace

bool DivideWnd2::SetScreenNum(int count) {
    const auto side = CGridLayout::SideOf(count);
    return side && SetLayout(*side, PlainCellMap(), false);
}

bool DivideWnd2::InitLayOut(int base, std::string_view text) {
    // The grid has base x base cells, whatever the sign.
    const auto side = static_cast<int>(std::min<int64_t>(std::abs(int64_t{base}), MAX_GRID_SIDE + 1));
    // The widening to 64 bits lets even the lowest int be negated, and the cap keeps side * side
    // from overflowing: a base of -3 gives 3 x 3 cells. A refused side clears the ordinals and
    // sets no new grid.
    if (!CGridLayout::SideOf(side * side)) {
        m_layout.ClearOrdinals();
        update();
        return false;
    }
    const auto map = ParseLayoutText(side, text);
    if (!map || !SetLayout(side, *map, !text.empty())) return false;
    if (text.empty()) m_layout.MarkOnly(0);
    return true;
}

// Texts are cleared before the layout is asked, so they go even when it refuses. Lamps, screens
// and alarms are not reset here.
bool DivideWnd2::SetLayout(int side, const CCellMap& map, bool numbered) {
    for (CPaneState& pane : m_panes) {
        pane.texts = {};
        pane.midString.clear();
    }
    update();
    return m_layout.SetLayout(side, map, numbered);
}

void DivideWnd2::SetVideoOrPreVideo(bool editing) {
    m_bEditing = editing;
    update();
}

bool DivideWnd2::SetSelected(int cell) {
    UpdateFrame(m_layout.SelectedPane());
    const bool selected = m_layout.SelectScreen(cell);
    // Asked for anew, since the selected pane can have another number than the cell that was
    // passed.
    UpdateFrame(m_layout.SelectedPane());
    return selected;
}

bool DivideWnd2::SelectScreen(int cell) {
    if (!m_bEnabled || !SetSelected(cell)) return false;
    if (!m_bEditing) return true;
    // A merge marked before would otherwise go to the pane where its drag began, in the square of this cell.
    m_layout.MarkCell(cell);
    update();
    return true;
}

void DivideWnd2::ResetMerge() {
    update(BorderRegion(m_layout.MergeRect()));
    m_layout.MarkOnly(m_layout.SelectedPane());
    update(BorderRegion(m_layout.MergeRect()));
}

void DivideWnd2::KeyTab() {
    if (!m_bEnabled) return;
    LeavePtzMode();
    const int next = m_layout.NextCell();
    if (next != NO_PANE && SelectScreen(next)) m_owner.Fire("TabEvent", m_layout.SelectedPane() + 1);
}

bool DivideWnd2::SetMidString(int pane, const QString& text) {
    m_panes[pane].bMidStringWaits = m_layout.IsMaximised() && pane != m_layout.SelectedPane() && !text.isEmpty();
    return CSplitWnd::SetMidString(pane, text);
}

void DivideWnd2::SingleToMulti() {
    if (!m_layout.ToggleMaximised()) return;
    // While a pane fills the window the other panes' texts wait; when the grid comes back they all show.
    for (int pane = 0; pane < MaxPanes(); ++pane) {
        m_panes[pane].bMidStringWaits =
            m_layout.IsMaximised() && pane != m_layout.MaximisedPane() && !m_panes[pane].midString.isEmpty();
    }
    update();
    m_owner.Fire("SingleToMultiEvent");
}

void DivideWnd2::ReportFullScreen() {
    if (!IsFullScreen()) m_owner.Fire("ExitFullScreenTwo");
}

bool DivideWnd2::SetWndFunc(int function) {
    if (function < NO_FUNCTION || function > STOP_PLAY) return false;
    m_function = static_cast<EFunction>(function);
    return true;
}

void DivideWnd2::SetWndCaption(int cell, int type, const QString& text) {
    const int pane = m_layout.PaneOfCell(cell);
    if (type == FIRST_TEXT || type == SECOND_TEXT) SetText(pane, type, text);
    if (type >= FIRST_LAMP && type <= SCREEN) m_panes[pane].pictures[type - FIRST_LAMP] = StatePicture(type, text);
    UpdateStrip(pane);
}

void DivideWnd2::ClsAllPic() {
    // An empty text gives no picture, so this clears the screens and leaves lamps and texts alone.
    // A merged pane is simply cleared once for each of its cells.
    for (int cell = 0; cell < m_layout.Count(); ++cell) SetWndCaption(cell, SCREEN, {});
}

void DivideWnd2::SetOnWallColour(int cell, const QColor& colour) {
    const int pane = m_layout.PaneOfCell(cell);
    m_panes[pane].midColour = colour;
    UpdatePane(pane);
}

// A pane is alarmed if one of its cells is: with cells 0 and 1 merged, an alarm on 1 marks their
// pane. While maximised the selected cell alone decides, so the same alarm does not show with cell
// 0 selected.
bool DivideWnd2::IsAlarmed(int pane) const {
    if (m_layout.IsMaximised()) return pane == m_layout.SelectedPane() && m_cells[m_layout.SelectedCell()].bAlarm;
    for (int cell = 0; cell < m_layout.Count(); ++cell) {
        if (m_cells[cell].bAlarm && m_layout.PaneOfCell(cell) == pane) return true;
    }
    return false;
}

void DivideWnd2::PaintFrames(QPainter& painter) {
    const int selected = m_layout.SelectedPane();
    // The pane on top is painted last.
    for (const int pane : std::views::reverse(m_layout.ShownPanes())) {
        // A pane left filling the window while another is selected keeps its picture; the frame and the strip
        // belong to the selected pane, which lies beneath it at its own place.
        const bool beneath = m_layout.IsMaximised() && pane != m_layout.MaximisedPane();
        if (!m_layout.IsMaximised() || pane == selected) PaintFrame(painter, pane);
        if (!ShowsMidString(pane) && ShowsBackground(pane)) PaintBackground(painter, pane);
        PaintMidString(painter, pane);
        if (beneath) PaintBorder(painter, m_layout.PaneRect(pane), SELECTED_LINE_COLOUR);
    }
    // Painted after the loop so that no neighbour's border covers it. If the selected pane lies
    // beneath the maximised one, the loop has already painted its frame.
    if (!m_layout.IsMaximised() || selected == m_layout.MaximisedPane()) {
        const bool marking = m_bEditing && !m_layout.IsMaximised();
        PaintBorder(painter, marking ? m_layout.MergeRect() : m_layout.PaneRect(selected), SELECTED_LINE_COLOUR);
    }
}

void DivideWnd2::PaintFrame(QPainter& painter, int pane) {
    PaintBorder(painter, m_layout.PaneRect(pane), LINE_COLOUR);
    if (m_bEditing) {
        PaintAlarm(painter, pane);
    } else {
        PaintStrip(painter, pane);
        const int ordinal = m_layout.Ordinal(pane);
        if (ordinal != 0) PaintStripText(painter, pane, Strip(pane).label, QString::number(ordinal));
    }
}

void DivideWnd2::mousePressEvent(QMouseEvent* event) {
    if (!m_bEnabled) return;
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->pos());
    if (event->button() == Qt::RightButton) OnRButtonDown(event->pos());
}

void DivideWnd2::mouseReleaseEvent(QMouseEvent* event) {
    // Left releases go through even when the window is disabled, as OnLButtonUp must end the press
    // before it checks m_bEnabled.
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->pos());
    if (event->button() != Qt::RightButton || !m_bEnabled || !m_bMenuEnabled || !m_bRightPressed) return;
    if (m_bEditing) {
        OfferMerge(event->pos());
    } else {
        OfferCommands();
    }
}

void DivideWnd2::OnLButtonDown(const QPoint& point) {
    Focus();
    // Closes a press whose release never arrived before a new one begins.
    EndPress();
    const int pane = HitTest(point);
    if (pane == NO_PANE) return;
    BeginPress(pane, point);
    SelectScreen(pane);
    m_owner.Fire("ScreenShieldEvent");
    FirePane("LeftDownTwo", pane);
}

void DivideWnd2::mouseMoveEvent(QMouseEvent* event) {
    m_owner.Fire("ScreenShieldEvent");
    if (!(event->buttons() & Qt::LeftButton)) EndPress();
    if (!m_bEnabled || !IsPressed()) return;

    m_hoverPane = HitTest(event->pos());
    if (rect().contains(event->pos())) m_owner.Fire("MouseMoveTwo");
    // Asked again because the page's handler of the event just fired can end the press.
    if (!IsPressed()) return;
    if (!m_bEditing) {
        Drag(event->pos(), DropOutCursor());
    } else if (m_hoverPane != NO_PANE && m_pressPane < m_layout.Count()) {
        // The old border is queued before the mark moves and the new one after, since either can
        // lie outside the other.
        update(BorderRegion(m_layout.MergeRect()));
        m_layout.MarkMerge(m_pressPane, m_hoverPane);
        update(BorderRegion(m_layout.MergeRect()));
    }
}

void DivideWnd2::OnLButtonUp(const QPoint& point) {
    // Read before EndPress, which closes the press it belongs to.
    const int pressed = m_pressPane;
    const bool wasSteering = EndPress();
    if (!m_bEnabled || pressed == NO_PANE) return;
    // Remembered for the right click that follows: OfferMerge offers nothing after a drag that
    // ended in the pane where it began.
    m_bDraggedAway = HitTest(point) != pressed;
    // Steering may run past the window's edge without stopping the video; a plain drag out asks
    // for the stop.
    if (!wasSteering && !rect().contains(point)) FirePane("StopPlay", pressed);
}

void DivideWnd2::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_bEditing || !m_bPaneActions || HitTest(event->pos()) == NO_PANE) return;
    SingleToMulti();
    m_owner.Fire("DblClickEventTwo");
}

void DivideWnd2::OnRButtonDown(const QPoint& point) {
    m_owner.Fire("ScreenShieldEvent");
    const int pane = HitTest(point);
    // While editing, a line between marked cells is as good a place to click as the cells.
    m_bRightPressed = pane != NO_PANE || (m_bEditing && m_bRightPressed);
    if (pane == NO_PANE) return;
    // SetSelected and not SelectScreen, which while editing would mark this one cell and drop the
    // merge that the click may be about to confirm.
    SetSelected(pane);
    FirePane("RightDownTwo", pane);
}

void DivideWnd2::OfferMerge(const QPoint& point) {
    if (!m_layout.IsMergePending() || !m_bDraggedAway || !m_layout.MergeRect().Contains(ToPoint(point))) {
        return ResetMerge();
    }
    NewMenu();
    AddCommand(m_gridMenuTexts.merge, true, [this] { OnCombin(); });
    ShowMenu();
}

void DivideWnd2::OnCombin() {
    const auto merge = m_layout.Combine();
    if (!merge) return;
    update();
    QStringList cells;
    // Cells go out counted from 1: owner 0 with cells 0 and 1 fires 1 and "1|2".
    for (const int cell : merge->cells) cells += QString::number(cell + 1);
    m_owner.Fire("GetCombineDataEvent", merge->owner + 1, cells.join('|'));
}

void DivideWnd2::OfferCommands() {
    SetRMenu(NewMenu());
    ShowMenu();
}

void DivideWnd2::SetRMenu(QMenu& menu) {
    AddCommand(m_menuTexts.stopPlay, m_function == STOP_PLAY, [this] { FirePreview(STOP_PLAY_TYPE); });
    AddMaximiseCommands(!m_layout.IsOnePane(), [this] { SingleToMulti(); });
    AddFullScreenCommands();
    if (m_function == START_PREVIEW || m_function == STOP_PREVIEW) {
        menu.addSeparator();
        // The function is copied when the menu is built, so the command fires what its label says
        // even if SetWndFunc is called while the menu is open.
        AddCommand(m_function == START_PREVIEW ? m_gridMenuTexts.startPreview : m_gridMenuTexts.stopPreview, true,
                   [this, type = m_function] { FirePreview(type); });
    }
}

// The stop command passes 0, the preview commands their own EFunction number. The pane is the one
// selected when the command runs, and it goes out counted from 1 with its window handle.
void DivideWnd2::FirePreview(int type) {
    const int pane = m_layout.SelectedPane();
    m_owner.Fire("StartStopPreview", type, pane + 1, Windows().Handle(pane));
}
