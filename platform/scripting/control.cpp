/*
 * Ties a control to its class table and its site. Instantiate sets both links after construction;
 * calls that need the site do nothing until then. Events and methods are looked up by name in the
 * table.
 */
#include "platform/scripting/control.h"

#include <QMessageBox>
#include <algorithm>

void CControl::FireEvent(std::string_view event, QJsonArray arguments) {
    if (!m_site) return;
    // An event missing from the table is logged and dropped, so a misspelt name never reaches the
    // page.
    if (std::ranges::find(m_class->events, event, &CEvent::name) == m_class->events.end()) {
        qCritical("%s is missing from the event table", std::string(event).c_str());
        return;
    }
    m_site->Fire(event, std::move(arguments));
}

void CControl::Post(std::function<void()> task) {
    if (m_site) m_site->Post(std::move(task));
}

void CControl::TakeFocus() {
    if (m_site) m_site->TakeFocus();
}

QWidget* CControl::HostWindow() const {
    return m_site ? m_site->HostWindow() : nullptr;
}

void CControl::AboutBox() {
    const QString name = ToScript(m_class->name).toString();
    QMessageBox(QMessageBox::Information, "About " + name + " Control", name + " Control, Version 1.0", QMessageBox::Ok,
                HostWindow())
        .exec();
}

// Runs before any argument is converted; the exception's text tells the script both counts.
void CMethod::CheckCount(const QJsonArray& given, qsizetype expected) {
    if (given.size() == expected) return;
    throw std::invalid_argument("takes " + std::to_string(expected) + " argument(s), not " +
                                std::to_string(given.size()));
}

std::unique_ptr<CControl> CControlClass::Instantiate(IControlSite& site) const {
    // The constructor runs inside create, while m_site is still null, so whatever it fires or
    // posts is lost.
    auto control = create();
    control->m_class = this;
    control->m_site = &site;
    return control;
}

const CMethod& CControlClass::Method(std::string_view methodName) const {
    const auto method = std::ranges::find(methods, methodName, &CMethod::name);
    if (method == methods.end()) throw std::invalid_argument("no such method");
    return *method;
}
