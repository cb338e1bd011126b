#include "host/control_site.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <future>

CControlSite::CControlSite(int id, const CControlClass& controlClass, QWidget& host, CEventQueue& events,
                           CInputRouter& input)
    : m_id(id), m_class(controlClass), m_host(host), m_events(events), m_input(input) {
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
    for (QWidget* child : m_frame->findChildren<QWidget*>()) {
        if (child->isWindow()) child->hide();
    }
}

QJsonValue CControlSite::Invoke(const CMethod& method, const QJsonArray& arguments) {
    if (!m_class.methodsBlock) {
        // The method may have ended a freeze.
        const auto catchUp = qScopeGuard([this] {
            if (m_box != m_wantedBox && !m_control->IsPlacementFrozen()) ApplyPlace();
        });
        return method.invoke(*m_control, arguments);
    }

    QEventLoop loop;
    const auto call = std::make_shared<std::packaged_task<QJsonValue()>>([&] {
        const auto wake =
            qScopeGuard([&] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        return method.invoke(*m_control, arguments);
    });
    auto result = call->get_future();
    m_pageThread.start([call] { (*call)(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result.get();
}

void CControlSite::Place(std::optional<QRect> box, QRect clip) {
    m_wantedBox = box;
    m_clip = clip;
    if (m_frame) ApplyPlace();
}

void CControlSite::ApplyPlace() {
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
    if (!m_retired) m_events.Raise(m_id, {{"id", m_id}, {"promise", promise.id}, {"values", QJsonArray{value}}});
}

void CControlSite::Post(std::function<void()> task) {
    m_events.Post(m_id, [this, task = std::move(task)] {
        if (!m_retired) task();
    });
}
