/*
 * Stands between one control and the page: method calls go in through Invoke or InvokeLater, while
 * events, promise results and posted tasks come back through the event queue under the control's
 * id. Invoke runs blocking methods on a page thread while the window's thread turns an event loop.
 * A new place is first recorded as wanted, then applied as far as the control's freeze allows.
 * Once Retire has run, events, results and tasks are dropped.
 */
#include "host/control_site.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <future>

CControlSite::CControlSite(int id, const CControlClass& controlClass, QWidget& host, CEventQueue& events,
                           CInputRouter& input)
    : m_id(id), m_class(controlClass), m_host(host), m_events(events), m_input(input) {
    // One thread that never expires, so that blocking calls run one after another on the same
    // thread.
    m_pageThread.setMaxThreadCount(1);
    m_pageThread.setExpiryTimeout(-1);
    m_control = m_class.Instantiate(*this);
    if (QWidget* content = m_control->Window()) {
        m_frame = std::make_unique<CControlFrame>(*host.windowHandle(), *content);
        m_input.Add(*m_frame);
    }
}

CControlSite::~CControlSite() {
    Retire();
    m_events.Forget(m_id);
    m_control.reset();
    // Its threads, ended by now, may have slipped in a last task.
    m_events.Forget(m_id);
}

void CControlSite::Retire() {
    m_retired = true;
    if (!m_frame) return;
    m_frame->Place({}, {});
    // Dialogs under the frame are windows of their own, which Qt does not hide along with their
    // parent.
    for (QWidget* child : m_frame->findChildren<QWidget*>()) {
        if (child->isWindow()) child->hide();
    }
}

QJsonValue CControlSite::Invoke(const CMethod& method, const QJsonArray& arguments) {
    const std::function<QJsonValue()> call = method.prepare(*m_control, arguments);
    if (!m_class.methodsBlock) return Run(call);

    QEventLoop loop;
    const auto task = std::make_shared<std::packaged_task<QJsonValue()>>([&] {
        // Queued, because a method may end before the loop starts, and a direct quit would then be
        // lost.
        const auto wake =
            qScopeGuard([&] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        return call();
    });
    auto result = task->get_future();
    m_pageThread.start([task] { (*task)(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Rethrows what the method threw on the page thread.
    return result.get();
}

// A box needs the window's thread, whether or not the control's other methods block.
int32_t CControlSite::InvokeLater(const CMethod& method, const QJsonArray& arguments) {
    const int32_t promise = --m_lastBoxPromise;
    m_events.PostModal(m_id, [this, promise, name = method.name, call = method.prepare(*m_control, arguments)] {
        if (m_retired) return;
        try {
            const QJsonValue result = Run(call);
            Settle(promise, result.isUndefined() ? QJsonObject() : QJsonObject{{"values", QJsonArray{result}}});
        } catch (const std::exception& error) {
            Settle(promise, {{"failure", ToScript(name).toString() + ": " + error.what()}});
        }
    });
    return promise;
}

QJsonValue CControlSite::Run(const std::function<QJsonValue()>& call) {
    // The method may have ended a freeze.
    const auto catchUp = qScopeGuard([this] {
        if (m_frame && m_box != m_wantedBox && !m_control->IsPlacementFrozen()) ApplyPlace();
    });
    return call();
}

void CControlSite::Place(std::optional<QRect> box, QRect clip) {
    m_wantedBox = box;
    m_clip = clip;
    if (m_frame) ApplyPlace();
}

void CControlSite::ApplyPlace() {
    // Frozen at box A, a wanted box B leaves m_box at A and only the clip changes; Run moves on to
    // B once a method has ended the freeze. The first box is taken even when frozen, so m_box has
    // a value whenever m_wantedBox has one.
    if (!m_box || (m_wantedBox && !m_control->IsPlacementFrozen())) m_box = m_wantedBox;
    if (m_wantedBox) {
        m_frame->Place(m_box, *m_box & m_clip);
    } else {
        m_frame->Place({}, {});
    }
}

void CControlSite::TakeFocus() {
    if (m_frame && !m_retired) m_input.Focus(m_frame.get());
}

void CControlSite::Fire(std::string_view event, QJsonArray arguments) {
    if (m_retired) return;
    QJsonObject message{{"id", m_id}, {"event", ToScript(event)}, {"values", arguments}};
    // From the page thread the event is queued ahead of the method's end, and so belongs to the call.
    QMetaObject::invokeMethod(&m_events, [&events = m_events, id = m_id, message] { events.Raise(id, message); });
}

void CControlSite::Resolve(CPromise promise, QJsonValue value) {
    Settle(promise.id, {{"values", QJsonArray{value}}});
}

// Raise is for the window's thread and, unlike Fire, this does not switch to it, so callers must
// already be there.
void CControlSite::Settle(int32_t promise, QJsonObject outcome) {
    if (m_retired) return;
    outcome.insert("id", m_id);
    outcome.insert("promise", promise);
    m_events.Raise(m_id, std::move(outcome));
}

void CControlSite::Post(std::function<void()> task) {
    // Retirement is tested when the task runs, for it may come after the posting.
    m_events.Post(m_id, [this, task = std::move(task)] {
        if (!m_retired) task();
    });
}
