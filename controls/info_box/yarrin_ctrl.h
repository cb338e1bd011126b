#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "controls/info_box/boxes.h"
#include "platform/scripting/control.h"

/// Keeps a window, which may be null, disabled for as long as any such lock on it lives.
class CWindowLock {
public:
    explicit CWindowLock(QWidget* window) : m_window(window) { Count(+1); }
    CWindowLock(const CWindowLock&) = delete;
    CWindowLock& operator=(const CWindowLock&) = delete;
    ~CWindowLock() { Count(-1); }

private:
    void Count(int change);

    const QPointer<QWidget> m_window;
};

/// The pop-up boxes as the page sees them (docs/scripting/yarrin.md); its methods are in yarrin_table.cpp.
class CYarrinCtrl : public CControl {
public:
    explicit CYarrinCtrl(const QString& hostTitle = "Wendrel");

    /// Pages call it; nothing depends on it.
    void IsSetLock(bool) {}
    bool InternationButtonName(const QString& okName, const QString& cancelName, const QString& AppName);
    bool Yarrin(const QString& text, const QString& caption, int16_t type, bool modal, int16_t buttons,
                const QString& funName);
    void DestroyModeDlg();
    CPromise ShowLoadingDlg(const QString& text, bool dynamic);
    bool UnLoadingDlg();
    bool ShowUnModalLoading(const QString& text, bool dynamic);
    bool CloseUnModalLoading();
    bool ShowAboutDlg(const QString& caption, const QString& version, const QString& date, const QString& button);

private:
    struct COpenBox {
        std::shared_ptr<CInfoBoxDlg> box;
        std::unique_ptr<CWindowLock> hostLock;
    };

    void OnBoxEnded(const CInfoBoxDlg* ended);
    void FocusHost();
    bool ShowLoading(const QString& text, Qt::WindowModality modality);
    void CloseLoading();

    QPointer<QWidget> m_host;
    QString m_okName = "确定";
    QString m_cancelName = "取消";
    std::vector<COpenBox> m_boxes;  ///< The newest last.
    std::optional<CLoadingDlg> m_loading;
    std::optional<CWindowLock> m_loadingLock;
    CPromise m_loadingClosed;
};
