#pragma once

#include <QTimer>
#include <QTranslator>
#include <filesystem>
#include <map>

#include "host/control_site.h"

class QWebEngineView;

/// Ends the program with this status as soon as the stack has unwound; a `complaint` goes to standard error.
void Quit(int status, const QString& complaint = {});

/// The host's half of the script contract: it answers the requests of bridge.js, and owns the page's controls.
class CScriptBridge {
public:
    /// `view` is the host's window.
    CScriptBridge(QWebEngineView& view, std::filesystem::path controlFolder);
    ~CScriptBridge();

    /// What must run in the main frame before the page's scripts. It holds the secret that marks its requests,
    /// so that no other frame can make any.
    QString PageScript() const;

    /// The answer to a prompt of the page's script, or nothing if the prompt is not one of ours.
    std::optional<QString> Answer(const QString& prompt);

    /// For the page's own alert, confirm and prompt boxes.
    void WhileScriptWaits(const std::function<void()>& work) { m_events.WhileScriptWaits(work); }

private:
    QJsonObject Handle(const QJsonObject& request);
    QJsonObject Create(const QString& progId);
    QJsonObject Call(CControlSite& site, const QString& name, const QJsonArray& arguments);
    void Place(CControlSite& site, const QJsonObject& request) const;
    QRect ToWindow(const QJsonValue& edges) const;
    void Remove(int id);
    void DestroyRemoved();
    void UseLanguage(const QString& language);

    QWebEngineView& m_view;
    const std::filesystem::path m_controlFolder;
    const QString m_secret;
    QString m_pieces;
    QString m_documentId;
    CEventQueue m_events;
    CInputRouter m_input;
    int m_lastId = 0;
    std::map<int, std::unique_ptr<CControlSite>> m_sites;
    std::vector<std::unique_ptr<CControlSite>> m_removed;
    QTimer m_sweep;
    std::unique_ptr<QTranslator> m_translator;  ///< Qt's own words, as in its file dialogs
};
