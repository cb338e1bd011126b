#pragma once

#include <QWebEngineView>

#include "host/script_bridge.h"

/// The program's one window: a page, and the controls that lie over it. Whatever ends the page ends the program.
class CHostWindow : public QWebEngineView {
public:
    /// Only documents of `page`'s origin are ever shown; for a file that means its folder and those below.
    CHostWindow(const QUrl& page, const std::filesystem::path& controlFolder);

private:
    void closeEvent(QCloseEvent* event) override;

    CScriptBridge m_bridge;
    std::unique_ptr<QWebEnginePage> m_page;
};
