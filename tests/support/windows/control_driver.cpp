/*
 * Lets a test hold one control directly by acting as its site. Calls go in through Invoke; what
 * the control raises comes back through Fire, which logs it as text and queues the handler set for
 * it, if there is one. Queued handlers run from RunHandlers once no method is in progress. Posted
 * tasks need Qt's event loop, which RunUntil turns.
 */
#include "tests/support/windows/control_driver.h"

#include <QApplication>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QWidget>

namespace {

void StartApplication() {
    if (qApp) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    // Never destroyed: Qt's own statics are gone before ours.
    new QApplication(argc, argv);
}

}  // namespace

std::string ScriptText(const QJsonValue& value) {
    if (value.isUndefined()) return "undefined";
    if (value.isString()) return value.toString().toStdString();
    // A JSON document holds an array or an object, not a bare value, so the value is wrapped and
    // the brackets cut off again: 210 becomes [210], then 210.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2).toStdString();
}

CControlDriver::CControlDriver(const CControlClass& controlClass, int width, int height) : m_class(controlClass) {
    StartApplication();
    m_tasks = std::make_unique<QObject>();
    m_control = m_class.Instantiate(*this);
    if (QWidget* window = Window()) {
        window->setGeometry(0, 0, width, height);
        window->show();
    }
}

CControlDriver::~CControlDriver() {
    // Fire drops what the control raises while it is being destroyed.
    m_closing = true;
    m_control.reset();
}

QJsonValue CControlDriver::Invoke(std::string_view method, const QJsonArray& arguments) {
    // The flag is restored before the handlers run, and also when the method throws; handlers then
    // stay queued until a later call or event.
    const QJsonValue result = [&] {
        const QScopedValueRollback inMethod(m_inMethod, true);
        return m_class.Method(method).invoke(*m_control, arguments);
    }();
    RunHandlers();
    return result;
}

void CControlDriver::On(const std::string& event, std::function<void(const QJsonArray&)> handler) {
    m_handlers[event] = std::move(handler);
}

bool CControlDriver::RunUntil(const std::function<bool()>& condition) {
    return Eventually([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

void CControlDriver::Fire(std::string_view event, QJsonArray arguments) {
    if (m_closing) return;
    std::string line = std::string(event) + "(";
    for (qsizetype i = 0; i < arguments.size(); ++i) line += (i ? "," : "") + ScriptText(arguments[i]);
    m_events.push_back(line + ")");
    if (const auto found = m_handlers.find(event); found != m_handlers.end()) {
        m_due.push_back([handler = found->second, arguments] { handler(arguments); });
    }
    RunHandlers();
}

void CControlDriver::Resolve(CPromise, QJsonValue value) {
    Fire("resolved", QJsonArray{value});
}

void CControlDriver::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(m_tasks.get(), std::move(task), Qt::QueuedConnection);
}

void CControlDriver::RunHandlers() {
    if (m_inMethod) return;
    // The queue is emptied first, so a handler may call methods or raise events without disturbing
    // this loop.
    for (const auto& handler : std::exchange(m_due, {})) handler();
}
