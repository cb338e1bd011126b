#pragma once

#include <array>
#include <optional>

#include "controls/panes/divide_wnd.h"
#include "controls/panes/divide_wnd2.h"
#include "platform/scripting/control.h"

/// The split-screen control: it checks the page's pane numbers (`wid`, from 1) and hands each call to the classic
/// window, the grid window or the one in use. docs/scripting/korvane.md describes the methods.
class CKorvaneCtrl : public CControl {
public:
    using CText = std::optional<QString>;

    CKorvaneCtrl();

    QWidget* Window() override { return &m_frame; }
    bool IsPlacementFrozen() const override { return m_bFrozen; }
    bool SetDialog(bool grid);
    /// Freezes the control's place and size, whatever the page's layout asks.
    void SetScrole(bool frozen) { m_bFrozen = frozen; }

    // The window in use.
    bool SetWndNum(int32_t count) { return m_current->SetScreenNum(count); }
    int32_t GetWndNum() const { return m_current->Layout().Count(); }
    int32_t GetSelectedWndId() const;
    int32_t GetSelectedHwnd() const;
    int32_t GetWndHwnd(int32_t wid) const;
    int32_t GetWndId(int32_t hwnd) const;
    int32_t GetWinByPt(int32_t x, int32_t y) const;
    bool SelectWnd(int32_t wid, bool report);
    void KeyTab() { m_current->KeyTab(); }
    void SingleToMulti() { m_current->SingleToMulti(); }
    bool IsMaxScreen() const { return m_current->Layout().IsMaximised(); }
    bool SetWinMax();
    bool IsFullScreen() const { return m_current->IsFullScreen(); }
    void EnableWin(bool enabled) { m_current->EnableWin(enabled); }
    void EnableChoseWin(bool enabled) { m_current->EnableChoseWin(enabled); }
    void EnableRMenu(bool enabled) { m_current->EnableRMenu(enabled); }
    void InvalidateScreen(int32_t wid);
    void Alarm(int32_t wid, int32_t value);
    void SetAlarmThread(bool running) { m_current->SetBlinking(running); }
    bool SetWndMidStr(int32_t wid, const QString& text);
    int32_t SetVideoScale(int32_t scale);
    void StartVideoReal(int32_t wid, bool allowed);
    bool SetBackGroundImage(const QString& path);
    bool ShowBackGroundImg(bool shown, int32_t wid);

    // The classic window.
    void EnableRightMenu(bool enabled) { m_classic.EnableRightMenu(enabled); }
    bool IsEnableRightMenu() const { return m_classic.IsEnableRightMenu(); }
    bool ModifyPopStr(const QString& stop, const QString& single, const QString& multiple, const QString& full,
                      const QString& leaveFull);
    /// Removes a menu bar, and the window never has one.
    void DDestroyMenu() {}
    bool SetLineWidth(int32_t pixels) { return m_classic.SetLineWidth(pixels); }
    int32_t GetLineWidth() const { return m_classic.Layout().LineWidth(); }
    void SetLineColor(COLORREF normal, COLORREF selected) { m_classic.SetLineColours(normal, selected); }
    std::pair<COLORREF, COLORREF> GetLineColor() const { return m_classic.LineColours(); }
    void DrawLine(int32_t wid, COLORREF colour);
    bool SwapWin(int32_t first, int32_t second);
    bool SwapWinForScreen(int32_t first, int32_t second, int32_t flag);
    void SwapShow(int32_t wid);
    QString GetAllWid() const;
    QString GetMultiWin();
    QString GetMultiWinWndId() const;
    QString GetMultiWinHwnd() const;
    void UnchoseWin() { m_classic.UnchoseWin(); }
    void CancelMultiChoice() { m_classic.CancelMultiChoice(); }
    int32_t GetMouseWinWndId() const { return m_classic.HoverPane() + 1; }
    int32_t GetMouseWinHwnd() const { return m_classic.Windows().Handle(m_classic.HoverPane()); }
    /// Finds only the panes numbered up to the count, unlike GetWinByPt.
    int32_t GetCurScreenID() const;
    int32_t GetWidForSingle() const;
    void SetFullScreen() { m_classic.SetFullScreen(); }
    void ChangeFrame(int32_t wid, int32_t flag);
    int32_t FrameFlag(int32_t wid) const;
    /// Whether a patrol through the cameras is running.
    void LunXunStatus(bool running) { m_classic.SetPatrolling(running); }
    /// Makes the classic window a player for good: no strips, a shorter menu, video that fills the pane.
    void AsBofangqi() { m_classic.SetPlayerMode(); }
    bool SetWinInfo(int32_t wid, const CText& text, int32_t place);
    void ClsDispOfWnd(int32_t wid);
    void VideoFlag(int32_t wid, int32_t left, int32_t right);
    void ShowInfoArea(bool unlocked) { m_classic.ShowInfoArea(unlocked); }
    bool WindowPlayVideo(int32_t wid, bool playing);
    /// Repaints the pane; the name is spelt as pages call it.
    void IvalidateRect(int32_t wid);
    void InvalidateWndCap(int32_t wid);
    void InvalidateAll();
    bool SetVideoInfo(int32_t wid, int32_t protocol, uint32_t totalFrames, uint32_t receivedFrames,
                      uint32_t totalPackets, uint32_t receivedPackets, float totalData, float bitRate);
    int32_t GetWindowTransparence() const { return m_classic.Transparence(); }
    bool SetWindowTransparence(int32_t value);
    void SetInternationalText(const QString& text, int32_t id) { m_classic.SetInternationalText(id, text); }

    // The grid window.
    int32_t InitLayOut(int32_t side, const std::optional<std::string>& text);
    std::string GetCombineData() const { return m_grid.Layout().Text(); }
    bool LOSetVideoOrPreVideo(bool editing);
    QString GetMultiWndOnWall() const;
    int32_t GetWidSequence(int32_t wid) const;
    int32_t SetWndCaption(int32_t wid, int32_t type, const QString& text);
    int32_t ClsAllPic();
    void SetOnWallWndColor(int32_t red, int32_t green, int32_t blue, int32_t wid);
    bool SetWndFunc(int16_t function) { return m_grid.SetWndFunc(function); }
    bool InternationRightMenu(const CText& stop, const CText& single, const CText& multiple, const CText& full,
                              const CText& leaveFull, const CText& startPreview, const CText& stopPreview,
                              const CText& merge);

    // Files.
    bool SaveAsFile(const CText& file, const QString& folder);
    QString GetPath(const QString& title);
    QString GetLogoPath();
    QString GetBmp();
    QString GetFileCom(const QString& filter);
    QString GetFiles();
    bool DDeletefile(const QString& path);
    std::string GetDivideWidPath() const;

private:
    /// Keeps the split windows at its own size.
    class CFrameWidget : public QWidget {
        void resizeEvent(QResizeEvent* event) override;
    };

    bool IsGridInUse() const { return m_current == &m_grid; }
    /// The classic window's multi-choice list as numbers and as handles, or else the selected pane alone.
    std::pair<std::vector<int32_t>, std::vector<int32_t>> ChosenPanes() const;
    QWidget* DialogParent() const;

    CFrameWidget m_frame;
    DivideWnd2 m_grid{*this, m_frame};
    CDivideWnd m_classic{*this, m_frame};
    CSplitWnd* m_current = &m_classic;
    std::array<int32_t, CClassicLayout::PANES> m_frameFlags{};
    bool m_bFrozen = false;
};
