#pragma once

#include <QObject>
#include <map>
#include <string>
#include <vector>

#include "platform/scripting/control.h"
#include "tests/support/wait.h"

/// How tests see a script's value: a text bare, anything else as JSON ("true", "210", "null", "[1,2]"),
/// no value as "undefined".
std::string ScriptText(const QJsonValue& value);

/// Holds one control in the test's own process, with neither web engine nor display (Qt's offscreen platform).
/// Link the control's <name>_objects and window_support:
///
///   CControlDriver panes(WendrelControlClass());
///   EXPECT_EQ(panes.Call("SelectWnd", 2, true), "true");
///   EXPECT_THAT(panes.TakeEvents(), ElementsAre("CurWinDown(2,65537)"));
class CControlDriver : IControlSite {
public:
    /// Makes the QApplication if there is none, and shows the control's window at this size.
    explicit CControlDriver(const CControlClass& controlClass, int width = 800, int height = 600);
    ~CControlDriver() override;

    /// The result as ScriptText. Pass nullptr for null. Throws what a script would catch.
    template <class... Arguments>
    std::string Call(std::string_view method, const Arguments&... arguments) {
        return ScriptText(Invoke(method, QJsonArray{ToScript(arguments)...}));
    }
    QJsonValue Invoke(std::string_view method, const QJsonArray& arguments);

    /// Sets the event's handler. As in the host, one raised inside a method runs when the method has returned.
    void On(const std::string& event, std::function<void(const QJsonArray&)> handler);

    /// The events since the last call, each as "Name(first,second)"; a settled promise is "resolved(value)".
    std::vector<std::string> TakeEvents() { return std::exchange(m_events, {}); }
    const std::vector<std::string>& Events() const { return m_events; }

    /// Runs timers, painting and posted tasks until `condition` holds.
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition);

    CControl& Control() { return *m_control; }
    /// For QCoreApplication::sendEvent and QWidget::grab.
    QWidget* Window() { return m_control->Window(); }

private:
    void Fire(std::string_view event, QJsonArray arguments) override;
    void Resolve(CPromise promise, QJsonValue value) override;
    void Post(std::function<void()> task) override;
    void TakeFocus() override {}
    QWidget* HostWindow() override { return nullptr; }
    void RunHandlers();

    const CControlClass& m_class;
    std::unique_ptr<QObject> m_tasks;
    std::map<std::string, std::function<void(const QJsonArray&)>, std::less<>> m_handlers;
    std::vector<std::function<void()>> m_due;
    std::vector<std::string> m_events;
    bool m_inMethod = false;
    bool m_closing = false;
    std::unique_ptr<CControl> m_control;
};
