#include "host/script_bridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QUuid>
#include <QWebEngineView>

#include "host/control_library.h"
#include "platform/sound/sound.h"

namespace {

constexpr int HOST_SOURCE = 0;  // No control has this number.
constexpr std::chrono::milliseconds SWEEP_INTERVAL(20);
constexpr double MAX_COORDINATE = 16000;  // X coordinates have 16 bits.

bool g_quitting = false;

template <class Rows>
QJsonArray Names(const Rows& rows) {
    QJsonArray names;
    for (const auto& row : rows) names.append(ToScript(row.name));
    return names;
}

}  // namespace

void Quit(int status, const QString& complaint) {
    if (std::exchange(g_quitting, true)) return;
    if (!complaint.isEmpty()) std::fprintf(stderr, "wendrel: %s\n", qUtf8Printable(complaint));
    QCoreApplication::exit(status);
}

CScriptBridge::CScriptBridge(QWebEngineView& view, std::filesystem::path controlFolder)
    : m_view(view),
      m_controlFolder(std::move(controlFolder)),
      m_secret(QUuid::createUuid().toString(QUuid::Id128)),
      m_events([this] { m_view.page()->runJavaScript("window.wendrelPump?.()"); }),
      m_input(view, [this](std::function<void()> task) { m_events.Post(HOST_SOURCE, std::move(task)); }) {
    m_sweep.setInterval(SWEEP_INTERVAL);
    m_sweep.callOnTimeout([this] { DestroyRemoved(); });
}

CScriptBridge::~CScriptBridge() {
    while (!m_sites.empty()) Remove(m_sites.begin()->first);
}

QString CScriptBridge::PageScript() const {
    QFile source(":/host/bridge.js");
    source.open(QIODevice::ReadOnly);
    return QString::fromUtf8(source.readAll()) + "('" + m_secret + "');";
}

// A prompt is the secret, '+' (more follows) or '=', a piece of the request, and '.' to shield its trailing blanks.
std::optional<QString> CScriptBridge::Answer(const QString& prompt) {
    if (!prompt.startsWith(m_secret) || prompt.size() < m_secret.size() + 2) return {};
    m_pieces += QStringView(prompt).sliced(m_secret.size() + 1).chopped(1);
    if (prompt[m_secret.size()] == '+') return QString();

    const QJsonObject request = QJsonDocument::fromJson(std::exchange(m_pieces, {}).toUtf8()).object();
    QJsonObject reply;
    try {
        m_events.WhileScriptWaits([&] { reply = Handle(request); });
    } catch (const CLibraryError& error) {
        Quit(EXIT_FAILURE, error.what());
        reply = {{"error", error.what()}};
    } catch (const std::exception& error) {
        reply = {{"error", error.what()}};
    }
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QJsonObject CScriptBridge::Handle(const QJsonObject& request) {
    if (request.isEmpty()) throw std::invalid_argument("the request cannot be read");
    if (const QString documentId = request["documentId"].toString(); documentId != m_documentId) {
        m_documentId = documentId;
        while (!m_sites.empty()) Remove(m_sites.begin()->first);
        m_events.Abandon();
    }
    DestroyRemoved();  // A successor may need the ports and files that they hold.

    const QString verb = request["verb"].toString();
    const auto found = m_sites.find(request["id"].toInt());
    CControlSite* site = found == m_sites.end() ? nullptr : found->second.get();
    if (verb == "next") return {{"event", m_events.Next()}};
    if (verb == "create") return Create(request["progId"].toString());
    if (verb == "call" && site) return Call(*site, request["method"].toString(), request["values"].toArray());
    if (verb == "origin") {
        const QPointF inPage(request["x"].toDouble(), request["y"].toDouble());
        const QPoint origin = m_view.mapToGlobal((inPage * m_view.zoomFactor()).toPoint());
        return {{"x", origin.x()}, {"y", origin.y()}};
    }
    if (verb == "sound") return {{"output", CSoundOutput::HasDevice()}};
    if (verb == "language") UseLanguage(request["language"].toString());
    if (verb == "place" && site) Place(*site, request);
    if (verb == "destroy" && site) Remove(found->first);
    if (verb == "focus") site ? site->TakeFocus() : m_input.Focus(nullptr);
    if (verb == "exit") Quit(request["status"].toInt());
    return {};
}

QJsonObject CScriptBridge::Create(const QString& progId) {
    const CControlClass& controlClass = LoadControlClass(m_controlFolder, progId);
    const int id = ++m_lastId;
    auto site = std::make_unique<CControlSite>(id, controlClass, m_view, m_events, m_input);
    const bool hasWindow = site->HasWindow();
    m_sites.emplace(id, std::move(site));
    return {{"id", id},
            {"hasWindow", hasWindow},
            {"methods", Names(controlClass.methods)},
            {"events", Names(controlClass.events)}};
}

QJsonObject CScriptBridge::Call(CControlSite& site, const QString& name, const QJsonArray& arguments) {
    QJsonObject reply;
    const QJsonArray events = m_events.DuringCall([&] {
        try {
            const CMethod& method = site.Class().Method(name.toStdString());
            if (method.showsModalBox) {
                reply.insert("promise", site.InvokeLater(method, arguments));
            } else {
                reply.insert(method.returnsPromise ? "promise" : "result", site.Invoke(method, arguments));
            }
        } catch (const std::exception& error) {
            reply.insert("failure", name + ": " + error.what());
        }
    });
    reply.insert("events", events);
    return reply;
}

void CScriptBridge::Place(CControlSite& site, const QJsonObject& request) const {
    const QJsonArray clips = request["clips"].toArray();
    QRect clip = clips.isEmpty() ? QRect() : m_view.rect();
    for (const auto each : clips) clip &= ToWindow(each);
    site.Place(request.contains("box") ? std::optional(ToWindow(request["box"])) : std::nullopt, clip);
}

QRect CScriptBridge::ToWindow(const QJsonValue& edges) const {
    const auto edge = [&](int index) {
        return qRound(std::clamp(edges[index].toDouble() * m_view.zoomFactor(), -MAX_COORDINATE, MAX_COORDINATE));
    };
    return {edge(0), edge(1), std::max(0, edge(2) - edge(0)), std::max(0, edge(3) - edge(1))};
}

void CScriptBridge::Remove(int id) {
    m_removed.push_back(std::move(m_sites.extract(id).mapped()));
    m_removed.back()->Retire();
    m_sweep.start();
    DestroyRemoved();
}

void CScriptBridge::UseLanguage(const QString& language) {
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    m_translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // English is Qt's own, and a language that it lacks stays English.
    if (!language.isEmpty() && m_translator->load(QLocale(language), "qtbase", "_", folder)) {
        QCoreApplication::installTranslator(m_translator.get());
    }
}

// Code of a control can be further down the stack only if it has opened an inner event loop.
void CScriptBridge::DestroyRemoved() {
    if (QThread::currentThread()->loopLevel() > 1) return;
    m_sweep.stop();
    m_removed.clear();
}
