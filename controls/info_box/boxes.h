#pragma once

#include "controls/info_box/box_layout.h"
#include "controls/info_box/look.h"

class CControl;

/// The message box. It reports to its control's page, and ends as any QDialog does: with done() and finished().
class CInfoBoxDlg : public CBox {
public:
    struct CContent {
        QString text;
        QString caption;
        int16_t type;
        bool modal;
        int16_t buttons;
        QString funName;
        QString okName;
        QString cancelName;
    };

    CInfoBoxDlg(CControl& control, const CContent& content);

    /// The OK and Cancel commands. OK answers FALSE while Cancel has the focus, as pages expect of Enter there.
    void accept() override { Answer("OnOK", m_cancel.hasFocus() ? Rejected : Accepted); }
    void reject() override { Answer("OnCancle", Rejected); }

private:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void Answer(std::string_view event, DialogCode result);

    CControl& m_control;
    const CContent m_content;
    const CBoxLayout m_layout;
    CXPButton m_ok;
    CXPButton m_cancel;
    bool m_answered = false;
};

/// Blue letters that float over the screen. Only its owner can close it.
class CLoadingDlg : public CBox {
public:
    CLoadingDlg(QWidget* owner, const QString& text);

    void reject() override {}
};

class CAboutInfoDlg : public CBox {
public:
    CAboutInfoDlg(QWidget* owner, const QString& caption, QString version, QString date, const QString& button);

private:
    void paintEvent(QPaintEvent*) override;

    const QString m_version;
    const QString m_date;
    CXPButton m_button;
};
