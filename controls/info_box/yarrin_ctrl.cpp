// The pop-up boxes as the page sees them (docs/scripting/yarrin.md).

#include <QApplication>
#include <QPointer>

#include "controls/info_box/boxes.h"
#include "platform/scripting/control.h"

namespace {

constexpr const char* DEFAULT_HOST_TITLE = "Wendrel";

/// Among this program's windows only, and never a box that happens to bear the title.
QWidget* FindHostWindow(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!title.isEmpty() && window->windowTitle() == title && !qobject_cast<QDialog*>(window)) return window;
    }
    return nullptr;
}

/// Keeps a window, which may be null, disabled for as long as any such lock on it lives.
class CWindowLock {
public:
    explicit CWindowLock(QWidget* window) : m_window(window) { Count(+1); }
    CWindowLock(const CWindowLock&) = delete;
    CWindowLock& operator=(const CWindowLock&) = delete;
    ~CWindowLock() { Count(-1); }

private:
    void Count(int change) {
        if (!m_window) return;
        const int locks = m_window->property("yarrinLocks").toInt() + change;
        m_window->setProperty("yarrinLocks", locks);
        m_window->setEnabled(locks == 0);
    }

    const QPointer<QWidget> m_window;
};

class CYarrinCtrl : public CControl {
public:
    explicit CYarrinCtrl(const QString& hostTitle = DEFAULT_HOST_TITLE) : m_host(FindHostWindow(hostTitle)) {}

    /// Pages call it; nothing depends on it.
    void IsSetLock(bool) {}

    bool InternationButtonName(const QString& okName, const QString& cancelName, const QString& AppName) {
        m_okName = okName;
        m_cancelName = cancelName;
        m_host = FindHostWindow(AppName);
        return true;
    }

    bool Yarrin(const QString& text, const QString& caption, int16_t type, bool modal, int16_t buttons,
                const QString& funName) {
        const auto box = std::make_shared<CInfoBoxDlg>(
            *this, CInfoBoxDlg::CContent{text, caption, type, modal, buttons, funName, m_okName, m_cancelName});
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

    void DestroyModeDlg() {
        if (!m_boxes.empty()) m_boxes.back().box->done(QDialog::Rejected);
    }

    CPromise ShowLoadingDlg(const QString& text, bool /*dynamic*/) {
        const CPromise closed = NewPromise();
        if (ShowLoading(text, Qt::ApplicationModal)) {
            m_loadingClosed = closed;
        } else {
            Resolve(closed, false);
        }
        return closed;
    }

    bool UnLoadingDlg() {
        if (!m_loading || !m_loading->isModal()) return false;
        CloseLoading();
        Resolve(m_loadingClosed, true);
        return true;
    }

    bool ShowUnModalLoading(const QString& text, bool /*dynamic*/) {
        if (!ShowLoading(text, Qt::NonModal)) return false;
        m_loadingLock.emplace(m_host);
        return true;
    }

    bool CloseUnModalLoading() {
        if (!m_loading || m_loading->isModal()) return false;
        CloseLoading();
        return true;
    }

    bool ShowAboutDlg(const QString& caption, const QString& version, const QString& date, const QString& button) {
        CAboutInfoDlg(HostWindow(), caption, version, date, button).exec();
        return true;
    }

private:
    struct COpenBox {
        std::shared_ptr<CInfoBoxDlg> box;
        std::unique_ptr<CWindowLock> hostLock;
    };

    void OnBoxEnded(const CInfoBoxDlg* ended) {
        const auto open = std::ranges::find(m_boxes, ended, [](const COpenBox& each) { return each.box.get(); });
        if (open == m_boxes.end()) return;
        // The box is still on the stack, perhaps below a handler; a posted task outlives both.
        Post([box = open->box] {});
        m_boxes.erase(open);
        Fire("FireScreenShieldEvent");
    }

    void FocusHost() {
        if (m_host) m_host->activateWindow();
    }

    bool ShowLoading(const QString& text, Qt::WindowModality modality) {
        if (m_loading) return false;
        FocusHost();
        m_loading.emplace(HostWindow(), text);
        m_loading->setWindowModality(modality);
        m_loading->show();
        return true;
    }

    void CloseLoading() {
        m_loadingLock.reset();
        m_loading.reset();
    }

    QPointer<QWidget> m_host;
    QString m_okName = "确定";
    QString m_cancelName = "取消";
    std::vector<COpenBox> m_boxes;  ///< The newest last.
    std::optional<CLoadingDlg> m_loading;
    std::optional<CWindowLock> m_loadingLock;
    CPromise m_loadingClosed;
};

}  // namespace

const CControlClass& WendrelControlClass() {
    static const CControlClass table{.name = "Yarrin",
                                     .progId = "YARRIN.YarrinCtrl.1",
                                     .create = CreateControl<CYarrinCtrl>,
                                     .methods = {{1, "IsSetLock", &CYarrinCtrl::IsSetLock},
                                                 {2, "DestroyModeDlg", &CYarrinCtrl::DestroyModeDlg},
                                                 {3, "Yarrin", &CYarrinCtrl::Yarrin},
                                                 {4, "ShowLoadingDlg", &CYarrinCtrl::ShowLoadingDlg},
                                                 {5, "UnLoadingDlg", &CYarrinCtrl::UnLoadingDlg},
                                                 {6, "InternationButtonName", &CYarrinCtrl::InternationButtonName},
                                                 {7, "ShowUnModalLoading", &CYarrinCtrl::ShowUnModalLoading},
                                                 {8, "CloseUnModalLoading", &CYarrinCtrl::CloseUnModalLoading},
                                                 {9, "ShowAboutDlg", &CYarrinCtrl::ShowAboutDlg},
                                                 {DISPID_ABOUTBOX, "AboutBox", &CYarrinCtrl::AboutBox}},
                                     .events = {{1, "FireScreenShieldEvent"}, {2, "OnOK"}, {3, "OnCancle"}}};
    return table;
}
