/*
 * Shows the page and guards what may be loaded in its place. The page object injects the bridge's
 * script into each new main document; that script's calls arrive as JavaScript prompts, which the
 * bridge answers. The first answered prompt sets m_hasRun, which separates starting from running:
 * before it, a refused navigation or a download ends the program, after it, a refusal is merely
 * logged. Real dialogs run while the bridge knows that the script is waiting. Console output goes
 * to stdout or stderr.
 */
#include "host/host_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

constexpr int LOAD_ABORTED = -3;   // The engine's code for a load that another has replaced.
constexpr QChar LOG_MARK(0x200B);  // With a blank, what bridge.js puts before the text of console.log.

// For a start page /srv/app/index.html, /srv/app/sub/a.html passes. /srv/application/a.html fails
// because of the slash added to the folder, and /srv/app/../a.html because the path is cleaned
// first. The root folder already ends in a slash and gets no second one.
bool SameOrigin(const QUrl& start, const QUrl& url) {
    if (start.isLocalFile()) {
        const QString folder = QDir::cleanPath(QFileInfo(start.toLocalFile()).absolutePath());
        return url.isLocalFile() &&
               QDir::cleanPath(url.toLocalFile()).startsWith(folder == "/" ? folder : folder + "/");
    }
    // Makes a URL without a port equal to one that names the scheme's default, such as 443 for
    // https.
    const int usualPort = start.scheme() == "https" ? 443 : 80;
    return url.scheme() == start.scheme() && url.host() == start.host() && url.port(usualPort) == start.port(usualPort);
}

class CHostPage : public QWebEnginePage {
public:
    CHostPage(QUrl start, CScriptBridge& bridge) : m_start(std::move(start)), m_bridge(bridge) {
        QWebEngineScript script;
        script.setName("bridge.js");
        script.setSourceCode(bridge.PageScript());
        // The script must be in place before the page's own scripts run, and in their world, or
        // they could not use what it defines.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        scripts().insert(script);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

        connect(this, &QWebEnginePage::loadingChanged, this, &CHostPage::OnLoadingChanged);
        connect(this, &QWebEnginePage::windowCloseRequested, this, [] { Quit(EXIT_SUCCESS); });
        connect(this, &QWebEnginePage::renderProcessTerminated, this,
                [] { Quit(EXIT_FAILURE, "the page's process has ended unexpectedly"); });
        // A frame can send the page to about:blank, for which nobody's leave is asked.
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            if (m_hasRun && !SameOrigin(m_start, url)) Quit(EXIT_FAILURE, "the page has left for " + url.toString());
        });
        // The engine offers as a download what it cannot show, so before the page has run this
        // means that the start address gave no page.
        connect(profile(), &QWebEngineProfile::downloadRequested, this, [this] {
            if (!m_hasRun) Quit(EXIT_FAILURE, "cannot load the page " + m_start.toDisplayString() + ": not a web page");
        });
    }

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& load) {
        // The signal also reports loads that start, succeed or are stopped.
        if (load.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
        if (load.errorCode() == LOAD_ABORTED || !SameOrigin(m_start, load.url())) return;
        // For an HTTP status the engine's text is a template for its error page.
        const bool isStatus = load.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
        const QString reason = isStatus ? "status " + QString::number(load.errorCode()) : load.errorString();
        Quit(EXIT_FAILURE, "cannot load the page " + load.url().toDisplayString() + ": " + reason);
    }

    // A web page of another origin may open in a subframe but not as the main document; a file
    // outside the start page's origin may open in neither.
    bool acceptNavigationRequest(const QUrl& target, NavigationType, bool isMainFrame) override {
        // To the engine all files are one origin: a file in a frame can reach the controls through its parent.
        if (SameOrigin(m_start, target) || (!isMainFrame && !target.isLocalFile())) return true;
        const QString complaint = "refused to go to " + target.toDisplayString();
        // A running page simply stays where it is. Before that there is nothing to stay on, so the
        // refusal ends the program.
        if (m_hasRun) {
            std::fprintf(stderr, "wendrel: %s\n", qUtf8Printable(complaint));
        } else {
            Quit(EXIT_FAILURE, "cannot load the page: " + complaint);
        }
        return false;
    }

    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& preset, QString* result) override {
        // A prompt holds the script until this function returns, which is what makes the bridge's
        // calls synchronous. Without an answer the message is not the bridge's, and the user gets
        // an ordinary prompt.
        if (const auto answer = m_bridge.Answer(message)) {
            m_hasRun = true;
            *result = *answer;
            return true;
        }
        bool accepted = false;
        // The dialog runs an event loop in which controls go on working, but the page can handle
        // no event until the dialog has closed.
        m_bridge.WhileScriptWaits(
            [&] { accepted = QWebEnginePage::javaScriptPrompt(origin, message, preset, result); });
        return accepted;
    }

    void javaScriptAlert(const QUrl& origin, const QString& message) override {
        m_bridge.WhileScriptWaits([&] { QWebEnginePage::javaScriptAlert(origin, message); });
    }

    bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
        bool accepted = false;
        m_bridge.WhileScriptWaits([&] { accepted = QWebEnginePage::javaScriptConfirm(origin, message); });
        return accepted;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        const bool isEngineAdvice = message.startsWith("[DOM] ") || message.startsWith("[Violation] ");
        // Text from console.log bears the mark in front, so a page that logs "[DOM] x" itself is
        // not mistaken for the engine.
        if (level == InfoMessageLevel && !isEngineAdvice) {
            // Skips two characters, the mark and its blank. The text is written by its length, so
            // a null character within it does not cut it short.
            const QByteArray text = message.mid(message.startsWith(LOG_MARK) ? 2 : 0).toUtf8() + '\n';
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "%s:%d: %s\n", qUtf8Printable(source), line, qUtf8Printable(message));
        }
    }

    const QUrl m_start;
    CScriptBridge& m_bridge;
    bool m_hasRun = false;
};

}  // namespace

// The page uses the bridge from its constructor on, so m_bridge must stay declared before m_page;
// it is then also destroyed after it.
CHostWindow::CHostWindow(const QUrl& page, const std::filesystem::path& controlFolder)
    : m_bridge(*this, controlFolder), m_page(std::make_unique<CHostPage>(page, m_bridge)) {
    setWindowTitle("Wendrel");
    setContextMenuPolicy(Qt::NoContextMenu);
    setPage(m_page.get());
}

void CHostWindow::closeEvent(QCloseEvent* event) {
    // Closing would take the controls' frames with it while they are still in use.
    event->ignore();
    Quit(EXIT_SUCCESS);
}
