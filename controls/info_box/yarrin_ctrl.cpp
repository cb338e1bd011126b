/*
 * Opens, tracks and closes the boxes that a page asks for. Message boxes can be open side by side
 * in m_boxes and leave it through OnBoxEnded, however they end. The modal and the modeless loading
 * window share one slot, so a second request is refused while either shows. Windows that must
 * block the host without being modal do it with a CWindowLock.
 */
#include "controls/info_box/yarrin_ctrl.h"

#include <QApplication>

namespace {

/// Among this program's windows only, and never a box that happens to bear the title.
QWidget* FindHostWindow(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!title.isEmpty() && window->windowTitle() == title && !qobject_cast<QDialog*>(window)) return window;
    }
    return nullptr;
}

}  // namespace

void CWindowLock::Count(int change) {
    if (!m_window) return;
    // The count is kept on the window itself, so locks held by different controls add up. With two
    // locks, the end of one leaves 1 and the window stays disabled; the second brings 0 and
    // enables it. A property not yet set reads as 0.
    const int locks = m_window->property("yarrinLocks").toInt() + change;
    m_window->setProperty("yarrinLocks", locks);
    m_window->setEnabled(locks == 0);
}

CYarrinCtrl::CYarrinCtrl(const QString& hostTitle) : m_host(FindHostWindow(hostTitle)) {}

bool CYarrinCtrl::InternationButtonName(const QString& okName, const QString& cancelName, const QString& AppName) {
    m_okName = okName;
    m_cancelName = cancelName;
    // If no window bears the new title, the control has no host from here on, even if it had one
    // before.
    m_host = FindHostWindow(AppName);
    return true;
}

bool CYarrinCtrl::Yarrin(const QString& text, const QString& caption, int16_t type, bool modal, int16_t buttons,
                         const QString& funName) {
    // This local pointer keeps the box alive until exec() has returned, although OnBoxEnded
    // removes the list's entry before that.
    const auto box = std::make_shared<CInfoBoxDlg>(
        *this, CInfoBoxDlg::CContent{text, caption, type, modal, buttons, funName, m_okName, m_cancelName});
    // Only a modeless box without buttons locks the host; for the others the lock holds null and
    // does nothing.
    m_boxes.push_back({box, std::make_unique<CWindowLock>(!modal && buttons == 0 ? m_host.data() : nullptr)});
    QObject::connect(box.get(), &QDialog::finished, [this, ended = box.get()] { OnBoxEnded(ended); });
    if (!modal) {
        box->show();
        return true;
    }
    if (m_host) m_host->setWindowState(m_host->windowState() & ~Qt::WindowMinimized);
    FocusHost();
    return box->exec() == QDialog::Accepted;
}

void CYarrinCtrl::DestroyModeDlg() {
    // Calling done() directly goes round Answer, so the page gets neither OnOK nor OnCancle, but
    // finished() still brings the box to OnBoxEnded.
    if (!m_boxes.empty()) m_boxes.back().box->done(QDialog::Rejected);
}

CPromise CYarrinCtrl::ShowLoadingDlg(const QString& text, bool /*dynamic*/) {
    const CPromise closed = NewPromise();
    if (ShowLoading(text, Qt::ApplicationModal)) {
        // Kept until UnLoadingDlg resolves it; a refused request is resolved with false at once.
        m_loadingClosed = closed;
    } else {
        Resolve(closed, false);
    }
    return closed;
}

bool CYarrinCtrl::UnLoadingDlg() {
    // Modality tells the two kinds of loading window apart, so neither closing method can close
    // the other's.
    if (!m_loading || !m_loading->isModal()) return false;
    CloseLoading();
    Resolve(m_loadingClosed, true);
    return true;
}

bool CYarrinCtrl::ShowUnModalLoading(const QString& text, bool /*dynamic*/) {
    if (!ShowLoading(text, Qt::NonModal)) return false;
    m_loadingLock.emplace(m_host);
    return true;
}

bool CYarrinCtrl::CloseUnModalLoading() {
    if (!m_loading || m_loading->isModal()) return false;
    CloseLoading();
    return true;
}

bool CYarrinCtrl::ShowAboutDlg(const QString& caption, const QString& version, const QString& date,
                               const QString& button) {
    CAboutInfoDlg(HostWindow(), caption, version, date, button).exec();
    return true;
}

void CYarrinCtrl::OnBoxEnded(const CInfoBoxDlg* ended) {
    const auto open = std::ranges::find(m_boxes, ended, [](const COpenBox& each) { return each.box.get(); });
    if (open == m_boxes.end()) return;
    // The box is still on the stack, perhaps below a handler; a posted task outlives both.
    Post([box = open->box] {});
    // Erasing also releases the host lock. It comes before the event because a handler may open or
    // end boxes, which would invalidate the iterator.
    m_boxes.erase(open);
    Fire("FireScreenShieldEvent");
}

void CYarrinCtrl::FocusHost() {
    if (m_host) m_host->activateWindow();
}

bool CYarrinCtrl::ShowLoading(const QString& text, Qt::WindowModality modality) {
    FocusHost();
    if (m_loading) return false;
    m_loading.emplace(HostWindow(), text);
    m_loading->setWindowModality(modality);
    m_loading->show();
    return true;
}

void CYarrinCtrl::CloseLoading() {
    m_loadingLock.reset();
    m_loading.reset();
}
