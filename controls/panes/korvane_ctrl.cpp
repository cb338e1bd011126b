#include "controls/panes/korvane_ctrl.h"

#include "controls/panes/file_dialogs.h"
#include "platform/files/files.h"

namespace {

/// The answer in place of a handle or result that there is none of.
constexpr int32_t NOT_AVAILABLE = 210;

bool HasPane(const CSplitWnd& window, int32_t wid) {
    return wid >= 1 && wid <= window.MaxPanes();
}

/// -1 stays -1.
int32_t ToWid(int pane) {
    return pane == NO_PANE ? -1 : pane + 1;
}

/// Each number followed by `terminator`.
QString ListText(const std::vector<int32_t>& numbers, char terminator) {
    QString text;
    for (const int32_t number : numbers) text += QString::number(number) + terminator;
    return text;
}

/// A list of several ends in two blanks.
QString BlankListText(const std::vector<int32_t>& numbers) {
    return ListText(numbers, ' ') + (numbers.size() > 1 ? " " : "");
}

}  // namespace

void CKorvaneCtrl::CFrameWidget::resizeEvent(QResizeEvent*) {
    for (QObject* child : children()) {
        if (auto* window = dynamic_cast<CSplitWnd*>(child)) window->Cover(rect());
    }
}

CKorvaneCtrl::CKorvaneCtrl() {
    // Until SetDialog, the grid is the window that shows although calls reach the classic one.
    m_grid.SetInUse(true);
    m_classic.SetInUse(false);
}

bool CKorvaneCtrl::SetDialog(bool grid) {
    m_current = grid ? static_cast<CSplitWnd*>(&m_grid) : &m_classic;
    m_grid.SetInUse(grid);
    m_classic.SetInUse(!grid);
    return true;
}

int32_t CKorvaneCtrl::GetSelectedWndId() const {
    return ToWid(m_current->Layout().SelectedPane());
}

int32_t CKorvaneCtrl::GetSelectedHwnd() const {
    const int pane = m_current->Layout().SelectedPane();
    return pane == NO_PANE ? 0 : m_current->Windows().Handle(pane);
}

int32_t CKorvaneCtrl::GetWndHwnd(int32_t wid) const {
    return HasPane(*m_current, wid) ? m_current->Windows().Handle(m_current->PaneOfIndex(wid - 1)) : NOT_AVAILABLE;
}

int32_t CKorvaneCtrl::GetWndId(int32_t hwnd) const {
    return ToWid(m_current->Windows().PaneOf(hwnd));
}

int32_t CKorvaneCtrl::GetWinByPt(int32_t x, int32_t y) const {
    return ToWid(m_current->HitTest({x, y}));
}

bool CKorvaneCtrl::SelectWnd(int32_t wid, bool report) {
    m_current->Focus();
    if (!HasPane(*m_current, wid)) return false;
    const bool selected = m_current->SelectScreen(wid - 1);
    if (report) Fire(IsGridInUse() ? "LeftDownTwo" : "CurWinDown", GetSelectedWndId(), GetSelectedHwnd());
    return selected;
}

bool CKorvaneCtrl::SetWinMax() {
    m_current->SetFullScreen();
    return true;
}

void CKorvaneCtrl::InvalidateScreen(int32_t wid) {
    if (HasPane(*m_current, wid)) m_current->UpdatePane(m_current->PaneOfIndex(wid - 1));
}

void CKorvaneCtrl::Alarm(int32_t wid, int32_t value) {
    if (HasPane(*m_current, wid)) m_current->Alarm(wid - 1, value);
}

bool CKorvaneCtrl::SetWndMidStr(int32_t wid, const QString& text) {
    return HasPane(*m_current, wid) && m_current->SetMidString(m_current->PaneOfIndex(wid - 1), text);
}

int32_t CKorvaneCtrl::SetVideoScale(int32_t scale) {
    const auto mode = static_cast<EVideoScale>(scale);
    if (mode < EVideoScale::RATIO_4_3 || mode > EVideoScale::FILL) return -1;
    m_current->SetVideoScale(mode);
    return 0;
}

void CKorvaneCtrl::StartVideoReal(int32_t wid, bool allowed) {
    if (HasPane(*m_current, wid)) m_current->StartVideoReal(wid - 1, allowed);
}

bool CKorvaneCtrl::SetBackGroundImage(const QString& path) {
    const QImage image = LoadPicture(path);
    m_grid.SetBackGroundImage(image);
    m_classic.SetBackGroundImage(image);
    return false;  // Whatever happened: pages do not expect anything else.
}

bool CKorvaneCtrl::ShowBackGroundImg(bool shown, int32_t wid) {
    if (!HasPane(*m_current, wid)) return false;
    m_current->ShowBackGroundImg(wid - 1, shown);
    return true;
}

bool CKorvaneCtrl::ModifyPopStr(const QString& stop, const QString& single, const QString& multiple,
                                const QString& full, const QString& leaveFull) {
    if (stop.isEmpty() || single.isEmpty() || multiple.isEmpty() || full.isEmpty() || leaveFull.isEmpty()) return false;
    m_classic.SetMenuTexts({stop, single, multiple, full, leaveFull});
    return true;
}

void CKorvaneCtrl::DrawLine(int32_t wid, COLORREF colour) {
    if (HasPane(m_classic, wid)) m_classic.DrawLine(wid - 1, colour);
}

bool CKorvaneCtrl::SwapWin(int32_t first, int32_t second) {
    if (!HasPane(m_classic, first) || !HasPane(m_classic, second) || first == second) return false;
    m_classic.SwapWin(first - 1, second - 1);
    return true;
}

bool CKorvaneCtrl::SwapWinForScreen(int32_t first, int32_t second, int32_t) {
    if (!HasPane(m_classic, first) || !HasPane(m_classic, second)) return false;
    m_classic.SwapWinForScreen(first - 1, second - 1);
    return true;
}

void CKorvaneCtrl::SwapShow(int32_t wid) {
    if (HasPane(m_classic, wid)) m_classic.SwapShow();
}

QString CKorvaneCtrl::GetAllWid() const {
    const CClassicLayout& layout = m_classic.Layout();
    std::vector<int32_t> wids;
    for (int position = 0; position < layout.Count(); ++position) wids.push_back(layout.PaneAtPosition(position) + 1);
    return ListText(wids, '-').chopped(1);
}

std::pair<std::vector<int32_t>, std::vector<int32_t>> CKorvaneCtrl::ChosenPanes() const {
    const std::vector<int>& chosen = m_classic.Layout().Chosen();
    if (chosen.size() <= 1) return {{GetSelectedWndId()}, {GetSelectedHwnd()}};
    std::vector<int32_t> wids;
    std::vector<int32_t> handles;
    for (const int pane : chosen) {
        wids.push_back(pane + 1);
        handles.push_back(m_classic.Windows().Handle(pane));
    }
    return {wids, handles};
}

QString CKorvaneCtrl::GetMultiWin() {
    const auto [wids, handles] = ChosenPanes();
    if (wids.size() > 1) Fire("MultiChoice", wids.size(), ListText(wids, '^'), ListText(handles, '$'));
    return ListText(wids, '^') + ListText(handles, '$');
}

QString CKorvaneCtrl::GetMultiWinWndId() const {
    return BlankListText(ChosenPanes().first);
}

QString CKorvaneCtrl::GetMultiWinHwnd() const {
    return BlankListText(ChosenPanes().second);
}

int32_t CKorvaneCtrl::GetCurScreenID() const {
    const QPoint cursor = m_classic.mapFromGlobal(QCursor::pos());
    if (!m_classic.rect().contains(cursor)) return 0;
    const CClassicLayout& layout = m_classic.Layout();
    for (int pane = 0; pane < layout.Count(); ++pane) {
        if (layout.PaneRect(pane).Contains(ToPoint(cursor))) return pane + 1;
    }
    return 0;
}

int32_t CKorvaneCtrl::GetWidForSingle() const {
    return m_classic.Layout().IsMaximised() ? m_classic.Layout().SelectedPane() + 1 : 0;
}

void CKorvaneCtrl::ChangeFrame(int32_t wid, int32_t flag) {
    if (HasPane(m_classic, wid)) m_frameFlags[wid - 1] = flag;
}

int32_t CKorvaneCtrl::FrameFlag(int32_t wid) const {
    return HasPane(m_classic, wid) ? m_frameFlags[wid - 1] : -1;
}

bool CKorvaneCtrl::SetWinInfo(int32_t wid, const CText& text, int32_t place) {
    constexpr int32_t SECOND_FIELD = 1;
    constexpr int32_t NO_REPAINT = 4;
    if (!HasPane(m_classic, wid) || !text || (place & ~(SECOND_FIELD | NO_REPAINT))) return false;
    m_classic.SetText(wid - 1, place & SECOND_FIELD, *text);
    if (!(place & NO_REPAINT)) m_classic.UpdateStrip(wid - 1);
    return true;
}

void CKorvaneCtrl::ClsDispOfWnd(int32_t wid) {
    if (IsGridInUse() || !HasPane(m_classic, wid)) return;
    for (const int field : {0, 1}) m_classic.SetText(wid - 1, field, {});
}

void CKorvaneCtrl::VideoFlag(int32_t wid, int32_t left, int32_t right) {
    if (HasPane(m_classic, wid)) m_classic.SetButtons(wid - 1, left, right);
}

bool CKorvaneCtrl::WindowPlayVideo(int32_t wid, bool playing) {
    if (!HasPane(m_classic, wid)) return false;
    m_classic.SetPlaying(wid - 1, playing);
    return true;
}

void CKorvaneCtrl::IvalidateRect(int32_t wid) {
    if (HasPane(m_classic, wid)) m_classic.UpdatePane(wid - 1);
}

void CKorvaneCtrl::InvalidateWndCap(int32_t wid) {
    if (HasPane(m_classic, wid)) m_classic.UpdateStrip(wid - 1);
}

void CKorvaneCtrl::InvalidateAll() {
    if (!IsGridInUse()) m_classic.update();
}

bool CKorvaneCtrl::SetVideoInfo(int32_t wid, int32_t protocol, uint32_t totalFrames, uint32_t receivedFrames,
                                uint32_t totalPackets, uint32_t receivedPackets, float totalData, float bitRate) {
    if (!HasPane(m_classic, wid)) return false;
    m_classic.SetVideoInfo(wid - 1,
                           {protocol, totalFrames, receivedFrames, totalPackets, receivedPackets, totalData, bitRate});
    return true;
}

bool CKorvaneCtrl::SetWindowTransparence(int32_t value) {
    m_classic.SetTransparence(value);
    return true;
}

int32_t CKorvaneCtrl::InitLayOut(int32_t side, const std::optional<std::string>& text) {
    if (!text) return 1;
    return m_grid.InitLayOut(side, *text) ? 0 : -1;
}

bool CKorvaneCtrl::LOSetVideoOrPreVideo(bool editing) {
    m_grid.SetVideoOrPreVideo(editing);
    return true;
}

QString CKorvaneCtrl::GetMultiWndOnWall() const {
    if (!IsGridInUse()) return {};
    std::vector<int32_t> wids = m_grid.Layout().MarkedPanes();
    std::ranges::transform(wids, wids.begin(), ToWid);
    return ListText(wids, '|');
}

int32_t CKorvaneCtrl::GetWidSequence(int32_t wid) const {
    return IsGridInUse() && HasPane(m_grid, wid) ? m_grid.Layout().Rank(wid - 1) : 0;
}

int32_t CKorvaneCtrl::SetWndCaption(int32_t wid, int32_t type, const QString& text) {
    if (wid < 1 || wid > m_grid.Layout().Count()) return NOT_AVAILABLE;
    m_grid.SetWndCaption(wid - 1, type, text);
    return 0;
}

int32_t CKorvaneCtrl::ClsAllPic() {
    m_grid.ClsAllPic();
    return 0;
}

void CKorvaneCtrl::SetOnWallWndColor(int32_t red, int32_t green, int32_t blue, int32_t wid) {
    if (IsGridInUse() && HasPane(m_grid, wid)) m_grid.SetOnWallColour(wid - 1, {red & 0xFF, green & 0xFF, blue & 0xFF});
}

bool CKorvaneCtrl::InternationRightMenu(const CText& stop, const CText& single, const CText& multiple,
                                        const CText& full, const CText& leaveFull, const CText& startPreview,
                                        const CText& stopPreview, const CText& merge) {
    if (!stop || !single || !multiple || !full || !leaveFull || !startPreview || !stopPreview || !merge) return false;
    m_grid.SetMenuTexts({*stop, *single, *multiple, *full, *leaveFull});
    m_grid.SetGridMenuTexts({*startPreview, *stopPreview, *merge});
    return true;
}

QWidget* CKorvaneCtrl::DialogParent() const {
    // A dialog of the host's window would lie behind the full screen.
    return m_current->IsFullScreen() ? m_current->window() : HostWindow();
}

bool CKorvaneCtrl::SaveAsFile(const CText& file, const QString& folder) {
    return file && SaveSnapshotAs(DialogParent(), *file, folder);
}

QString CKorvaneCtrl::GetPath(const QString& title) {
    return ChooseFolder(DialogParent(), title);
}

QString CKorvaneCtrl::GetLogoPath() {
    return ChooseFile(DialogParent(), "*.bmp|*.bmp|*.gif|*.gif|*.jpg|*.jpg||");
}

QString CKorvaneCtrl::GetBmp() {
    return ChooseFirstFile(DialogParent(), "bmp file(*.bmp)|*.bmp||");
}

QString CKorvaneCtrl::GetFileCom(const QString& filter) {
    return ChooseFiles(DialogParent(), filter).join('|');
}

QString CKorvaneCtrl::GetFiles() {
    const QString list = GetFileCom("tq8 file(*.tq8)|*.tq8||");
    return list.isEmpty() ? list : list + '|';
}

bool CKorvaneCtrl::DDeletefile(const QString& path) {
    return DeleteFile(path);
}

std::string CKorvaneCtrl::GetDivideWidPath() const {
    return ModuleFolder() / "libkorvane.so";
}
