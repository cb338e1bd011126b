/*
 * Keeps the state and does the painting of a split window whose panes can be swapped, chosen
 * together and maximised. m_layout decides where panes lie and which are selected; the methods
 * here change it, repaint the frames touched and fire events to the page. Strips follow a stored
 * state that an alarm overrides for as long as it lasts, and their lamps are set aside while one
 * pane is maximised. A playing pane can have a hot spot in its strip, and resting the mouse there
 * opens the video information through a timer.
 */
#include "controls/panes/divide_wnd.h"

#include <QPainter>

#include "controls/panes/display_text.h"
#include "controls/panes/file_dialogs.h"

using namespace std::chrono_literals;

namespace {

constexpr auto HOVER_TIME = 1000ms;
constexpr int32_t MIN_TRANSPARENCE = 20;
constexpr int32_t MAX_TRANSPARENCE = 255;

std::optional<EStripPicture> ButtonPicture(int state) {
    switch (state) {
    case 1: return EStripPicture::GREEN_LAMP;
    case 2: return EStripPicture::RED_LAMP;
    case 3: return EStripPicture::AMBER_LAMP;
    default: return {};
    }
}

}  // namespace

CDivideWnd::CDivideWnd(CControl& owner, QWidget& parent) : CSplitWnd(owner, parent, CClassicLayout::PANES) {
    m_bPaneActions = true;
    m_hoverTimer.callOnTimeout([this] { OnHoverTimer(); });
    // The value is kept as the page gave it until the dialog is accepted; then 5 becomes 20 and
    // 300 becomes 255.
    connect(&m_statisticsDlg, &QDialog::accepted,
            [this] { m_transparence = std::clamp(m_transparence, MIN_TRANSPARENCE, MAX_TRANSPARENCE); });
}

bool CDivideWnd::SetScreenNum(int count) {
    if (!m_layout.SetCount(count, IsFullScreen())) return false;
    update();
    return true;
}

bool CDivideWnd::SetLineWidth(int width) {
    if (!m_layout.SetLineWidth(width, IsFullScreen())) return false;
    update();
    return true;
}

void CDivideWnd::SwapWin(int first, int second) {
    m_layout.Swap(first, second);
    for (const int pane : {first, second}) {
        UpdatePane(pane);
        UpdateFrame(pane);
    }
}

void CDivideWnd::SwapWinForScreen(int first, int second) {
    if (first == second) return;
    SwapWin(first, second);
    if (!m_layout.IsInLayout(m_layout.SelectedPane())) SetSelected(NO_PANE);
}

void CDivideWnd::SwapShow() {
    if (!m_layout.IsInLayout(m_layout.SelectedPane())) SetSelected(m_layout.PaneAtPosition(0));
}

void CDivideWnd::SetSelected(int pane) {
    UpdateFrame(m_layout.SelectedPane());
    m_layout.SetSelected(pane);
    UpdateFrame(pane);
}

bool CDivideWnd::SelectScreen(int pane) {
    UpdateChosenFrames();
    const bool changed = m_layout.SelectScreen(pane);
    UpdateChosenFrames();
    return changed;
}

void CDivideWnd::UpdateChosenFrames() {
    UpdateFrame(m_layout.SelectedPane());
    for (const int pane : m_layout.Chosen()) UpdateFrame(pane);
}

void CDivideWnd::KeyTab() {
    LeavePtzMode();
    const int next = m_layout.NextPane();
    if (next == NO_PANE) return;
    SelectScreen(next);
    m_owner.Fire("TabEvent", next + 1);
}

void CDivideWnd::UnchoseWin() {
    if (m_layout.IsMaximised()) return;
    UpdateChosenFrames();
    m_layout.ClearChosen();
    m_layout.SetSelected(NO_PANE);
}

void CDivideWnd::CancelMultiChoice() {
    if (!m_layout.IsMultiChoice()) return;
    UpdateChosenFrames();
    m_layout.ChooseOnly(m_layout.SelectedPane());
}

// The layout has already switched when the loop runs, so IsMaximised tells the new state: true
// saves, false restores. With pane 0 maximised, a red lamp on pane 2 of the layout goes to
// m_savedStrips[2] and is cleared, then returns at the next toggle. Panes outside the layout are
// saved but not cleared.
void CDivideWnd::ToggleMaximised(int pane, std::string_view maximisedEvent) {
    if (!m_layout.ToggleMaximised(pane)) return;
    for (int other = 0; other < MaxPanes(); ++other) {
        CSavedStrip& saved = m_savedStrips[other];
        if (!m_layout.IsMaximised()) {
            m_cells[other].bAlarm = saved.bAlarm;
            m_panes[other].pictures = saved.pictures;
            continue;
        }
        saved = {m_cells[other].bAlarm, m_panes[other].pictures};
        if (other != pane && m_layout.IsInLayout(other)) {
            m_cells[other].bAlarm = false;
            m_panes[other].pictures = {};
        }
    }
    update();
    m_owner.Fire(m_layout.IsMaximised() ? maximisedEvent : "SingleToMultiEvent");
}

// Entering full screen with a pane maximised fires nothing; leaving it then fires ExitMaxWin in
// place of ExitFullEvent.
void CDivideWnd::ReportFullScreen() {
    if (!m_layout.IsMaximised()) {
        m_owner.Fire(IsFullScreen() ? "FullEvent" : "ExitFullEvent");
    } else if (!IsFullScreen()) {
        m_owner.Fire("ExitMaxWin", true);
    }
}

// Later borders cover earlier ones where they meet: the normal colour comes first, then the
// selection, then the lines of DrawLine.
void CDivideWnd::PaintFrames(QPainter& painter) {
    for (const int pane : m_layout.ShownPanes()) {
        PaintMidString(painter, pane);
        if (ShowsBackground(pane)) PaintBackground(painter, pane);
        if (HasStrips()) {
            PaintStrip(painter, pane);
            const QRect hotSpot = ToQRect(Strip(pane).hotSpot);
            if (!hotSpot.isEmpty()) DrawStripPicture(painter, EStripPicture::INFORMATION, hotSpot);
        }
        PaintBorder(painter, m_layout.PaneRect(pane), m_lineColour);
    }
    const bool several = m_layout.IsMultiChoice() && !m_layout.IsMaximised();
    for (const int pane : several ? m_layout.Chosen() : std::vector{m_layout.SelectedPane()}) {
        PaintBorder(painter, m_layout.PaneRect(pane), m_selectedLineColour);
    }
    // Taking the map also empties it, so the next paint is without these lines.
    for (const auto& [pane, colour] : std::exchange(m_onceLines, {})) {
        PaintBorder(painter, m_layout.PaneRect(pane), colour);
    }
}

void CDivideWnd::SetLineColours(COLORREF normal, COLORREF selected) {
    m_lineColour = normal;
    m_selectedLineColour = selected;
    update();
}

void CDivideWnd::DrawLine(int pane, COLORREF colour) {
    if (!isVisible() || m_layout.PaneRect(pane).IsEmpty()) return;
    m_onceLines[pane] = colour;
    UpdateFrame(pane);
}

void CDivideWnd::SetPlayerMode() {
    m_bPlayerMode = true;
    update();
}

CRect CDivideWnd::VideoRect(int pane) const {
    return m_bPlayerMode ? m_layout.PaneRect(pane) : CSplitWnd::VideoRect(pane);
}

// An empty hot spot stands for none, both in painting and in HotSpotAt. With a count of 4, pane 6
// swapped into the layout gets no spot, as 6 >= 4.
CStripGeometry CDivideWnd::Strip(int pane) const {
    CStripGeometry strip = ClassicStrip(m_layout.PaneRect(pane), FieldWidth(pane));
    // Only the panes numbered up to the count have the spot, also when a swap brought another into the layout. A
    // player has it too, unseen, as it has no strips to show it in.
    if (pane >= m_layout.Count() || !m_playing[pane] || StripState() == EStrip::HIDDEN || IsFullScreen()) {
        strip.hotSpot = {};
    }
    return strip;
}

CDivideWnd::EStrip CDivideWnd::StripState() const {
    return std::ranges::any_of(m_cells, &CCell::bAlarm) ? EStrip::LOCKED : m_strip;
}

void CDivideWnd::SetStripState(EStrip state) {
    if (std::exchange(m_strip, state) != state) update();
}

void CDivideWnd::SetButtons(int pane, int left, int right) {
    // The right state comes first: left 1 and right 2 give a red lamp, then a green one, and an
    // empty third place.
    m_panes[pane].pictures = {ButtonPicture(right), ButtonPicture(left)};
    // ToggleMaximised will put the saved pictures back, so without this copy the change would be
    // lost when the layout returns.
    if (m_layout.IsMaximised()) m_savedStrips[pane].pictures = m_panes[pane].pictures;
    UpdateStrip(pane);
}

void CDivideWnd::Alarm(int pane, int value) {
    CSplitWnd::Alarm(pane, value);
    // This outlasts the alarm: strips that were locked or hidden before it stay shown afterwards.
    if (value != 0) SetStripState(EStrip::SHOWN);
    // Hidden strips were showing for the sake of the alarm.
    if (m_strip == EStrip::HIDDEN) update();
}

void CDivideWnd::SetPlaying(int pane, bool playing) {
    m_playing[pane] = playing;
    UpdateStrip(pane);
}

int CDivideWnd::HotSpotAt(const QPoint& point) const {
    const int pane = HitTest(point);
    return pane != NO_PANE && Strip(pane).hotSpot.Contains(ToPoint(point)) ? pane : NO_PANE;
}

// Moving within the same spot returns early, so the one-second wait does not start again with each
// move.
void CDivideWnd::TrackHotSpot(int pane) {
    if (std::exchange(m_hotSpotPane, pane) == pane) return;
    m_videoInfoDlg.hide();
    m_hoverTimer.stop();
    if (pane != NO_PANE) m_hoverTimer.start(HOVER_TIME);
}

// QTimer repeats unless told otherwise, so after opening the dialog this goes on checking each
// second. TrackHotSpot(NO_PANE) is what hides the dialog and stops the timer.
void CDivideWnd::OnHoverTimer() {
    // The hot spot can go without a move of the mouse, as when the video stops.
    if (!isVisible() || HotSpotAt(mapFromGlobal(QCursor::pos())) != m_hotSpotPane) {
        TrackHotSpot(NO_PANE);
    } else if (!m_videoInfoDlg.isVisible()) {
        m_videoInfoDlg.Open(*this, m_texts);
    }
}

void CDivideWnd::SetVideoInfo(int pane, const CVideoInfo& info) {
    if (m_statisticsDlg.Shows(pane)) m_statisticsDlg.Fill(info);
    if (pane == m_hotSpotPane) m_videoInfoDlg.Fill(info);
}

void CDivideWnd::SetInternationalText(int id, const QString& text) {
    // For this id the text names a picture and is passed on whole; the Replace calls of the
    // dialogs get it cut to 256 characters.
    if (id == TEXT_CLOSE_BUTTON_IMAGE) m_statisticsDlg.SetCloseButtonImage(LoadPicture(text));
    m_texts.Replace(id, text);
    m_statisticsDlg.Replace(id, DisplayText(text));
    m_videoInfoDlg.Replace(id, DisplayText(text));
}
