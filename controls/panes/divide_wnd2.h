#pragma once

#include "controls/panes/layout/grid_layout.h"
#include "controls/panes/split_wnd.h"

/// The grid split window: up to 6 x 6 cells, which the page or the operator may merge into larger panes. Its name
/// is the one that the interface gives, without the C of its neighbours.
class DivideWnd2 final : public CSplitWnd {
public:
    /// The texts that only the grid's menus have.
    struct CGridMenuTexts {
        QString startPreview = "启动本地预览";
        QString stopPreview = "停止本地预览";
        QString merge = "合并";
    };

    DivideWnd2(CControl& owner, QWidget& parent) : CSplitWnd(owner, parent, GRID_CELLS) {}

    const CGridLayout& Layout() const override { return m_layout; }
    int PaneOfIndex(int cell) const override { return m_layout.PaneOfCell(cell); }
    int HitTest(const QPoint& point) const override { return m_bEnabled ? CSplitWnd::HitTest(point) : NO_PANE; }

    /// Both discard merges, captions and mid strings.
    bool SetScreenNum(int count) override;
    /// A side that gives no grid also takes away the ordinals.
    bool InitLayOut(int base, std::string_view text);
    /// While editing, a drag marks cells for merging and no strips are drawn.
    void SetVideoOrPreVideo(bool editing);

    bool SelectScreen(int cell) override;
    void KeyTab() override;
    void SingleToMulti() override;
    /// While a pane fills the window, a text for a pane that is not selected waits for the grid to come back.
    bool SetMidString(int pane, const QString& text) override;

    void EnableRMenu(bool enabled) override { m_bMenuEnabled = enabled; }
    void SetGridMenuTexts(const CGridMenuTexts& texts) { m_gridMenuTexts = texts; }
    /// False unless it is one of EFunction.
    bool SetWndFunc(int function);

    /// Types 0 and 1 are the captions; 2 to 4 choose a picture, from the right, by the digit that begins `text`.
    void SetWndCaption(int cell, int type, const QString& text);
    void ClsAllPic();
    void SetOnWallColour(int cell, const QColor& colour);

private:
    /// What the menu offers beyond the screen states. The previews' numbers are also those of their event.
    enum EFunction { NO_FUNCTION = 0, START_PREVIEW = 1, STOP_PREVIEW = 2, STOP_PLAY = 3 };

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    void OnLButtonDown(const QPoint& point);
    void OnLButtonUp(const QPoint& point);
    void OnRButtonDown(const QPoint& point);
    void OfferMerge(const QPoint& point);
    void OfferCommands();
    /// Fills the pane menu, each command enabled as the grid's state and function mode allow.
    void SetRMenu(QMenu& menu);
    void OnCombin();
    void FirePreview(int type);

    bool SetLayout(int side, const CCellMap& map, bool numbered);
    bool SetSelected(int cell);
    void ResetMerge();
    void ResizeLayout(const CRect& client) override { m_layout.Resize(client); }
    void ReportFullScreen() override;
    void PaintFrames(QPainter& painter) override;
    /// The border and the strip.
    void PaintFrame(QPainter& painter, int pane);
    Qt::Alignment WideTextAlignment() const override { return Qt::AlignHCenter; }
    CStripGeometry Strip(int pane) const override { return GridStrip(m_layout.PaneRect(pane), FieldWidth(pane)); }
    /// An alarm belongs to a cell, and shows on whichever pane covers it; while a pane fills the window, only the
    /// selected cell's shows.
    bool IsAlarmed(int pane) const override;

    CGridLayout m_layout;
    CGridMenuTexts m_gridMenuTexts;
    EFunction m_function = NO_FUNCTION;
    bool m_bEditing = false;
    bool m_bMenuEnabled = false;
    bool m_bRightPressed = false;
    bool m_bDraggedAway = false;  ///< the last left press did not end on its own pane
};
