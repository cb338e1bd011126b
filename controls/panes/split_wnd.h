#pragma once

#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <map>
#include <set>

#include "controls/panes/artwork.h"
#include "controls/panes/full_screen.h"
#include "controls/panes/layout/pane_layout.h"
#include "controls/panes/pane_windows.h"
#include "platform/scripting/control.h"

/// 0xBBGGRR
using COLORREF = int32_t;

inline QRect ToQRect(const CRect& rect) {
    return rect.IsEmpty() ? QRect() : QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

inline CPoint ToPoint(const QPoint& point) {
    return {point.x(), point.y()};
}

/// The texts that both right-click menus have.
struct CMenuTexts {
    QString stopPlay = "停止播放";
    QString single = "单画面";
    QString multiple = "多画面";
    QString fullScreen = "全屏";
    QString leaveFullScreen = "取消全屏";
};

/// What the classic and the grid split window have in common: the panes and their painting, alarms, the left press
/// with PTZ steering, keys and full screen. Panes are named by index, which callers check against MaxPanes.
///
/// What is seen of a pane follows from the layout and the pane's own state at each paint. Any event may call back
/// into any method.
class CSplitWnd : public QWidget {
public:
    /// How long the button is held on a pane before the mouse steers its camera. Tests shorten it.
    static inline std::chrono::milliseconds s_ptzHoldTime{2000};

    ~CSplitWnd() override;

    int MaxPanes() const { return static_cast<int>(m_panes.size()); }
    virtual const CPaneLayout& Layout() const = 0;
    virtual bool SetScreenNum(int count) = 0;
    /// The pane that the page means by an index: in the grid, that of the cell.
    virtual int PaneOfIndex(int index) const { return index; }
    const CPaneWindows& Windows() const { return m_windows; }
    /// NO_PANE on a border and outside the window.
    virtual int HitTest(const QPoint& point) const;

    virtual bool SelectScreen(int index) = 0;
    void Focus();
    virtual void KeyTab() = 0;
    virtual void SingleToMulti() = 0;

    void EnableWin(bool enabled) { m_bEnabled = enabled; }
    void EnableChoseWin(bool enabled) { m_bPaneActions = enabled; }
    virtual void EnableRMenu(bool enabled) = 0;
    void SetMenuTexts(const CMenuTexts& texts) { m_menuTexts = texts; }
    void StartVideoReal(int pane, bool allowed);

    /// Moves the window and lays it out, also while it is hidden and Qt would put that off.
    void Cover(const QRect& area);
    /// Whether this is the window that the control shows.
    void SetInUse(bool inUse);
    bool IsFullScreen() const { return m_fullScreen.has_value(); }
    void SetFullScreen();

    void SetVideoScale(EVideoScale scale);
    void SetBackGroundImage(const QImage& image);
    void ShowBackGroundImg(int pane, bool shown);
    /// False for an empty text, which brings the video back.
    virtual bool SetMidString(int pane, const QString& text);
    void UpdatePane(int pane);

    /// The first call also starts the blinking. The index is the page's: in the grid, that of a cell.
    virtual void Alarm(int index, int value);
    void SetBlinking(bool blinking);

protected:
    /// What the page has set of a pane besides its video: captions, pictures, mid string and permissions.
    struct CPaneState {
        std::array<QString, 2> texts;
        std::array<std::optional<EStripPicture>, 3> pictures;  ///< from the right
        QString midString;
        bool bMidStringWaits = false;  ///< until the grid shows all its panes again
        QColor midColour = Qt::black;
        bool bBackground = true;
        bool bPtzAllowed = false;
    };
    /// What the page sets by an index that in the grid names a cell, whichever pane covers it.
    struct CCell {
        bool bAlarm = false;
    };

    CSplitWnd(CControl& owner, QWidget& parent, int panes);

    /// An event whose arguments are a pane's number and handle.
    void FirePane(std::string_view event, int pane) { m_owner.Fire(event, pane + 1, m_windows.Handle(pane)); }
    virtual void ReportFullScreen() = 0;

    // The left press, from a button going down on a pane until it is found up again.
    bool IsPressed() const { return m_pressPane != NO_PANE; }
    /// The last one must have been ended.
    void BeginPress(int pane, const QPoint& point);
    /// Steers the camera, or shows what dropping the pane would do: `outside` is the cursor beyond the window.
    void Drag(const QPoint& point, const QCursor& outside);
    /// Stops the camera if the press was steering it, and then answers true.
    bool EndPress();
    bool LeavePtzMode();

    /// The menu is empty and ready to fill; ShowMenu opens it at the cursor and does not wait for the choice.
    QMenu& NewMenu();
    void AddCommand(const QString& text, bool enabled, std::function<void()> command);
    void AddMaximiseCommands(bool canMaximise, const std::function<void()>& toggle);
    void AddFullScreenCommands();
    void ShowMenu();

    /// Paints all but the video, which goes on top.
    virtual void PaintFrames(QPainter& painter) = 0;
    virtual bool ShowsBackground(int pane) const { return m_panes[pane].bBackground; }
    /// Whether the pane shows the alarm word, given the alarm flags that Alarm stored by index.
    virtual bool IsAlarmed(int pane) const { return m_cells[pane].bAlarm; }
    virtual bool HasStrips() const { return true; }
    virtual CRect VideoRect(int pane) const;
    virtual CStripGeometry Strip(int pane) const = 0;
    CRect AboveStrip(int pane) const;
    int FieldWidth(int pane) const;
    void PaintBackground(QPainter& painter, int pane);
    void PaintMidString(QPainter& painter, int pane) const;
    void PaintStrip(QPainter& painter, int pane) const;
    /// On one line, centred if it fits and cut at the field's edges.
    void PaintStripText(QPainter& painter, int pane, const CRect& field, const QString& text) const;
    /// Where a text goes that is too wide for its field.
    virtual Qt::Alignment WideTextAlignment() const { return Qt::AlignLeft; }
    void PaintAlarm(QPainter& painter, int pane) const;
    void PaintBorder(QPainter& painter, const CRect& rect, COLORREF colour) const;
    QRegion BorderRegion(const CRect& rect) const;
    bool ShowsMidString(int pane) const { return !m_panes[pane].midString.isEmpty() && !m_panes[pane].bMidStringWaits; }
    bool ShowsVideo(int pane) const { return !ShowsMidString(pane) && !ShowsBackground(pane); }

    void SetText(int pane, int field, const QString& text);
    void UpdateStrip(int pane);
    /// The border and the strip, as after a change of selection; takes NO_PANE too.
    void UpdateFrame(int pane);

    void wheelEvent(QWheelEvent* event) override;

    static constexpr COLORREF LINE_COLOUR = 0xFFFFFF;
    static constexpr COLORREF SELECTED_LINE_COLOUR = 0xEF592E;

    CControl& m_owner;
    std::vector<CPaneState> m_panes;  ///< by pane
    std::vector<CCell> m_cells;       ///< by the page's index
    CMenuTexts m_menuTexts;
    bool m_bEnabled = true;
    bool m_bPaneActions = false;
    int m_pressPane = NO_PANE;
    QPoint m_pressPoint;
    int m_hoverPane = NO_PANE;

private:
    struct CStripFont {
        QFont font;
        int fieldWidth;
    };

    virtual void ResizeLayout(const CRect& client) = 0;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    /// Ends a press whose release will not arrive: the window is hidden, disabled or behind a modal box.
    void AbandonPress();
    /// Reports the held keys as released, since another window will get that and the camera would keep turning.
    void AbandonKeys();
    void OnHoldTimer();
    void Steer(const QPoint& point);
    void Blink();
    const CStripFont& StripFont(int pane) const;

    CPaneWindows m_windows;
    std::optional<CFullScreen> m_fullScreen;
    QMenu m_menu;  ///< parentless, as all our pop-ups: an embedded window cannot own one
    bool m_bInUse = false;
    EVideoScale m_videoScale = EVideoScale::RATIO_4_3;
    QImage m_background;
    std::map<std::pair<int, int>, QPixmap> m_scaledBackgrounds;  ///< by width and height
    mutable std::map<int, CStripFont> m_stripFonts;              ///< by StripFontWidth

    QTimer m_blinkTimer;
    bool m_bBlinking = false;
    bool m_bAlarmSeen = false;

    QTimer m_holdTimer;
    bool m_bPtzMode = false;
    bool m_bPtzArmed = true;  ///< false once the cursor has left the pane and the camera was stopped for that
    std::optional<int> m_ptzDirection;
    std::set<int> m_heldKeys;  ///< of those that `KeyMessage` reports
};
