#pragma once

// What a control library is written against. A whole library:
//
//   class CLampCtrl : public CControl {
//   public:
//       QWidget* Window() override { return &m_lamp; }      // leave out for a control with nothing to show
//       bool Switch(int32_t level, const QString& label) {
//           Fire("Switched", level, label);
//           return true;
//       }
//       std::optional<QString> GetLabel() const;            // a text or null
//       std::pair<int32_t, int32_t> GetRange() const;       // out-arguments: [low, high]
//   private:
//       QLabel m_lamp;
//   };
//
//   const CControlClass& WendrelControlClass() {
//       static const CControlClass table{
//           .name = "Lamp",
//           .progId = "LAMP.LampCtrl.1",
//           .create = CreateControl<CLampCtrl>,
//           .methods = {{1, "Switch", &CLampCtrl::Switch},
//                       {2, "GetLabel", &CLampCtrl::GetLabel},
//                       {3, "GetRange", &CLampCtrl::GetRange},
//                       {DISPID_ABOUTBOX, "AboutBox", &CLampCtrl::AboutBox}},
//           .events = {{1, "Switched"}}};
//       return table;
//   }
//
// The host finds it as controls/liblamp.so, after the first word of the ProgID. values.h lists the types that
// methods and events may use.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/scripting/values.h"

class QWidget;
struct CControlClass;

inline constexpr int32_t DISPID_ABOUTBOX = -552;

/// The result of a method whose answer comes later: the script gets a promise. See CControl::NewPromise.
struct CPromise {
    int32_t id = 0;
};

/// Marks a row of the method table whose method may show a modal box: see CMethod::showsModalBox.
inline constexpr struct CModalBox {
} MODAL_BOX;

/// A control's link to whatever holds it. Outlives the control; CControl states the contracts.
class IControlSite {
public:
    virtual ~IControlSite() = default;
    virtual void Fire(std::string_view event, QJsonArray arguments) = 0;
    virtual void Resolve(CPromise promise, QJsonValue value) = 0;
    virtual void Post(std::function<void()> task) = 0;
    virtual void TakeFocus() = 0;
    virtual QWidget* HostWindow() = 0;
};

/// The base of every control. It is made, used and destroyed on the window's thread (but see
/// CControlClass::methodsBlock), and has its site from the end of its constructor on.
///
/// A control whose element is removed falls silent and is hidden at once, but is destroyed only when none of its
/// code is left on the stack: nothing needs checking after Fire, QMenu::exec or QDialog::exec.
class CControl {
public:
    CControl() = default;
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;
    virtual ~CControl() = default;

    /// The widget that covers the element, or null. The control owns it and makes it without a parent; the host
    /// adopts, sizes and shows it before the first call. It takes the keyboard when it is clicked.
    virtual QWidget* Window() { return nullptr; }

    /// While true, the window stays where it is although the element moves or changes size.
    virtual bool IsPlacementFrozen() const { return false; }

    /// Raises an event of the table; not from a foreign thread (see Post).
    ///  - From input, a timer or a posted task it returns after the page's handlers have run. They may call any
    ///    method of this control meanwhile; windows paint and timers tick, but input waits.
    ///  - While the script waits in a method call it returns at once, and the handlers run when the method has
    ///    returned, before the script goes on. A method marked MODAL_BOX runs while no script waits, so there it
    ///    is the first case.
    template <class... Arguments>
    void Fire(std::string_view event, const Arguments&... arguments) {
        FireEvent(event, QJsonArray{ToScript(arguments)...});
    }
    /// The same, with the arguments already converted.
    void FireEvent(std::string_view event, QJsonArray arguments);

    /// Any thread may call this, also while the destructor runs; it never waits. Tasks run on the window's thread,
    /// in order, one at a time, and do not start during a method call or an event, but they do while a method
    /// waits in its modal box, as timers do. Those left when the control goes are destroyed without running.
    void Post(std::function<void()> task);

    /// A method returns the promise; Resolve settles it, during that method or later.
    CPromise NewPromise() { return {++m_lastPromise}; }
    template <class Value>
    void Resolve(CPromise promise, const Value& value) {
        if (m_site) m_site->Resolve(promise, ToScript(value));
    }

    /// Sends the keyboard to the focus widget inside Window(), unless another program has it.
    void TakeFocus();

    /// The parent for dialogs; null without a host. A method that runs one with exec() is marked MODAL_BOX.
    QWidget* HostWindow() const;

    /// A modal box with the control's name and "Version 1.0".
    void AboutBox();

private:
    friend struct CControlClass;

    const CControlClass* m_class = nullptr;
    IControlSite* m_site = nullptr;
    int32_t m_lastPromise = 0;
};

/// One row of the method table. Conversions follow from the member function's signature.
struct CMethod {
    template <class Result, class Control, class... Arguments>
    CMethod(int32_t id, std::string_view methodName, Result (Control::*member)(Arguments...))
        : CMethod(id, methodName, member, Signature<Result, Control, Arguments...>(), id == DISPID_ABOUTBOX) {}
    template <class Result, class Control, class... Arguments>
    CMethod(int32_t id, std::string_view methodName, Result (Control::*member)(Arguments...) const)
        : CMethod(id, methodName, member, Signature<Result, Control, Arguments...>(), id == DISPID_ABOUTBOX) {}
    template <class Result, class Control, class... Arguments>
    CMethod(int32_t id, std::string_view methodName, Result (Control::*member)(Arguments...), CModalBox)
        : CMethod(id, methodName, member, Signature<Result, Control, Arguments...>(), true) {}
    template <class Result, class Control, class... Arguments>
    CMethod(int32_t id, std::string_view methodName, Result (Control::*member)(Arguments...) const, CModalBox)
        : CMethod(id, methodName, member, Signature<Result, Control, Arguments...>(), true) {}

    int32_t dispid;
    std::string_view name;
    bool returnsPromise;  ///< `invoke` then gives the promise's number.
    /// The method may wait in a modal box (AboutBox always does). So that the page goes on handling events
    /// meanwhile, the host converts the arguments at once and gives the script a promise, and calls the method on
    /// the window's thread when the script has ended; the promise is settled by its result.
    bool showsModalBox;
    /// Throws for a wrong argument count or type, before anything is called. Any std::exception of the call itself
    /// becomes an exception in the script.
    std::function<std::function<QJsonValue()>(CControl&, const QJsonArray&)> prepare;
    /// Both at once.
    std::function<QJsonValue(CControl&, const QJsonArray&)> invoke;

private:
    template <class...>
    struct Signature {};

    template <class Member, class Result, class Control, class... Arguments>
    CMethod(int32_t id, std::string_view methodName, Member member, Signature<Result, Control, Arguments...>,
            bool modal)
        : dispid(id), name(methodName), returnsPromise(std::same_as<Result, CPromise>), showsModalBox(modal) {
        prepare = [member](CControl& control, const QJsonArray& given) -> std::function<QJsonValue()> {
            CheckCount(given, sizeof...(Arguments));
            auto values = std::make_shared<std::tuple<std::remove_cvref_t<Arguments>...>>();
            std::apply(
                [&](auto&... each) {
                    [[maybe_unused]] qsizetype index = 0;
                    (FromScript(given[index++], each), ...);
                },
                *values);
            return [&control, member, values]() -> QJsonValue {
                const auto call = [&](auto&... each) {
                    return (static_cast<Control&>(control).*member)(std::move(each)...);
                };
                if constexpr (std::is_void_v<Result>) {
                    std::apply(call, *values);
                    return QJsonValue::Undefined;
                } else if constexpr (std::same_as<Result, CPromise>) {
                    return std::apply(call, *values).id;
                } else {
                    return ToScript(std::apply(call, *values));
                }
            };
        };
        invoke = [prepare = prepare](CControl& control, const QJsonArray& given) { return prepare(control, given)(); };
    }

    static void CheckCount(const QJsonArray& given, qsizetype expected);
};

/// One row of the event table.
struct CEvent {
    int32_t dispid;
    std::string_view name;
};

/// Everything that a library tells the host.
struct CControlClass {
    std::string_view name;
    std::string_view progId;
    std::unique_ptr<CControl> (*create)();
    /// For methods that wait on the network: they run on a thread of their own, the "page thread", while the
    /// window's thread paints. They must touch no widget. They still never overlap each other or a posted task
    /// (except one that is waiting in Fire), so the control needs no lock for that.
    bool methodsBlock = false;
    std::vector<CMethod> methods;
    std::vector<CEvent> events;

    /// A new control, tied to `site`.
    std::unique_ptr<CControl> Instantiate(IControlSite& site) const;
    /// Throws std::invalid_argument if there is none.
    const CMethod& Method(std::string_view methodName) const;
};

template <class Control>
std::unique_ptr<CControl> CreateControl() {
    return std::make_unique<Control>();
}

/// The one export of a control library, which defines it.
extern "C" [[gnu::visibility("default")]] const CControlClass& WendrelControlClass();
