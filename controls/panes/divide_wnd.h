#pragma once

#include <bitset>
#include <ctime>

#include "controls/panes/layout/classic_layout.h"
#include "controls/panes/split_wnd.h"
#include "controls/panes/video_info.h"

/// The classic split window: up to 16 panes that are swapped by dragging and chosen several at a time.
class CDivideWnd final : public CSplitWnd {
public:
    CDivideWnd(CControl& owner, QWidget& parent);

    const CClassicLayout& Layout() const override { return m_layout; }
    bool SetScreenNum(int count) override;
    bool SetLineWidth(int width);
    void SwapWin(int first, int second);
    /// Also drops a selection that the swap takes out of the layout.
    void SwapWinForScreen(int first, int second);
    /// Moves the selection to a pane of the layout, if it is not on one.
    void SwapShow();
    void SingleToMulti() override;

    bool SelectScreen(int pane) override;
    void KeyTab() override;
    void UnchoseWin();
    void CancelMultiChoice();
    int HoverPane() const { return m_hoverPane; }

    /// The full menu; EnableRMenu gives the short one. Either lasts until the next right press.
    void EnableRightMenu(bool enabled) { ChooseMenu(enabled ? EMenu::FULL : EMenu::NONE); }
    void EnableRMenu(bool enabled) override { ChooseMenu(enabled ? EMenu::SHORT : EMenu::NONE); }
    bool IsEnableRightMenu() const { return m_menuKind != EMenu::NONE; }
    void SetPatrolling(bool patrolling) { m_bPatrolling = patrolling; }
    void SetPlayerMode();

    void SetLineColours(COLORREF normal, COLORREF selected);
    std::pair<COLORREF, COLORREF> LineColours() const { return {m_lineColour, m_selectedLineColour}; }
    /// Lasts until the border is next painted.
    void DrawLine(int pane, COLORREF colour);

    void ShowInfoArea(bool unlocked) { SetStripState(unlocked ? EStrip::SHOWN : EStrip::LOCKED); }
    using CSplitWnd::SetText;
    using CSplitWnd::UpdateStrip;
    /// States 1 to 3 have pictures. While a pane is maximised they are also what comes back with the layout.
    void SetButtons(int pane, int left, int right);
    void Alarm(int pane, int value) override;
    void SetPlaying(int pane, bool playing);

    void SetVideoInfo(int pane, const CVideoInfo& info);
    void SetInternationalText(int id, const QString& text);
    int32_t Transparence() const { return m_transparence; }
    void SetTransparence(int32_t value) { m_transparence = value; }

private:
    enum class EStrip { HIDDEN, LOCKED, SHOWN };
    enum class EMenu { NONE, FULL, SHORT };

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

    void OnLButtonDown(const QMouseEvent& event);
    void OnLButtonUp(const QPoint& point, bool plain);
    void OnRButtonDown(const QPoint& point);
    void OnRButtonUp(const QPoint& point);
    void DropOnPane(int dragged, int target);
    void DropOutside(int dragged, bool wasSteering);
    void NoteRelease();
    void SetSelected(int pane);
    void UpdateChosenFrames();
    void AnswerDoubleClick();
    /// Maximising puts the alarms and lamps of the other panes aside, and every pane's come back with the layout.
    void ToggleMaximised(int pane, std::string_view maximisedEvent);
    void ToggleRightClickedPane();
    void ChooseMenu(EMenu kind);
    void FillFullMenu();
    void OnStopPlay();

    void ResizeLayout(const CRect& client) override { m_layout.Resize(client); }
    void ReportFullScreen() override;
    void PaintFrames(QPainter& painter) override;
    bool ShowsBackground(int pane) const override { return !m_layout.IsMaximised() && m_panes[pane].bBackground; }
    bool HasStrips() const override { return !m_bPlayerMode && StripState() != EStrip::HIDDEN; }
    CRect VideoRect(int pane) const override;
    CStripGeometry Strip(int pane) const override;
    /// An alarm locks the strips, also one on a pane that cannot be seen.
    EStrip StripState() const;
    void SetStripState(EStrip state);
    int HotSpotAt(const QPoint& point) const;
    void TrackHotSpot(int pane);
    void OnHoverTimer();

    /// What a pane shows in its strip besides its texts, as it was when a pane was last maximised.
    struct CSavedStrip {
        bool bAlarm = false;
        std::array<std::optional<EStripPicture>, 3> pictures;
    };

    CClassicLayout m_layout;
    std::array<CSavedStrip, CClassicLayout::PANES> m_savedStrips;
    COLORREF m_lineColour = LINE_COLOUR;
    COLORREF m_selectedLineColour = SELECTED_LINE_COLOUR;
    std::map<int, COLORREF> m_onceLines;  ///< by pane
    EStrip m_strip = EStrip::SHOWN;
    std::bitset<CClassicLayout::PANES> m_playing;
    bool m_bPlayerMode = false;
    bool m_bPatrolling = false;

    EMenu m_menuKind = EMenu::FULL;
    int m_rdownId = NO_PANE;
    bool m_bRightPressed = false;
    bool m_bDoubleClickPending = false;  ///< the next left release belongs to it
    bool m_bDoubleClickUnanswered = false;
    std::optional<std::time_t> m_stopTime;  ///< of a stop command, until a button is released in a later second

    CTexts m_texts;
    int32_t m_transparence = 255;
    QTimer m_hoverTimer;
    int m_hotSpotPane = NO_PANE;
    CVideoInfoDlg m_videoInfoDlg;
    CTransparenceDlg m_statisticsDlg;
};
