#include "host/event_queue.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QEventLoop>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

constexpr std::chrono::seconds REMINDER_INTERVAL(1);

void CEventQueue::Raise(int source, QJsonObject event) {
    event.insert("time", static_cast<double>(m_taskPostedAt.value_or(QDateTime::currentMSecsSinceEpoch())));
    m_events.push_back({source, std::move(event)});
    if (m_raisedInCall) {
        m_raisedInCall->insert(source);
        return;
    }
    m_wake();
    if (m_scriptWaits) return;

    QEventLoop loop;
    QTimer reminder;  // A page that began to leave, and then stayed, may have been unable to answer.
    reminder.callOnTimeout(&reminder, [this] {
        if (!m_scriptWaits) m_wake();
    });
    reminder.start(REMINDER_INTERVAL);
    // GLib's dispatcher would sleep on the events that were posted together with the one we are in.
    QAbstractEventDispatcher::instance()->wakeUp();
    m_waiting.push_back(&loop);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_waiting.pop_back();
    ScheduleTask();
}

QJsonValue CEventQueue::Next() {
    if (m_events.empty()) {
        for (QEventLoop* loop : m_waiting) loop->quit();
        return {};
    }
    const QJsonObject event = std::move(m_events.front().event);
    m_events.pop_front();
    return event;
}

void CEventQueue::WhileScriptWaits(const std::function<void()>& work) {
    const auto resume = qScopeGuard([this] { ScheduleTask(); });
    const QScopedValueRollback waits(m_scriptWaits, true);
    work();
}

QJsonArray CEventQueue::DuringCall(const std::function<void()>& call) {
    std::set<int> sources;
    {
        const QScopedValueRollback raised(m_raisedInCall, &sources);
        WhileScriptWaits(call);
    }
    // Older events of the same controls come along, to keep their order. Those of others wait for the script's end.
    QJsonArray due;
    const auto isDue = [&](const CQueuedEvent& queued) { return sources.contains(queued.source); };
    for (const auto& queued : m_events) {
        if (isDue(queued)) due.append(queued.event);
    }
    std::erase_if(m_events, isDue);
    return due;
}

void CEventQueue::Post(int source, std::function<void()> task) {
    {
        const std::lock_guard lock(m_tasksLock);
        m_tasks.push_back({source, std::move(task), false, QDateTime::currentMSecsSinceEpoch()});
    }
    ScheduleTask();
}

void CEventQueue::PostModal(int source, std::function<void()> call) {
    {
        const std::lock_guard lock(m_tasksLock);
        m_tasks.push_back({source, std::move(call), true, QDateTime::currentMSecsSinceEpoch()});
    }
    ScheduleTask();
}

// One task a turn of the event loop, so that a flood of them cannot shut out input and painting.
void CEventQueue::ScheduleTask() {
    const std::lock_guard lock(m_tasksLock);
    if (m_tasks.empty() || std::exchange(m_taskScheduled, true)) return;
    QMetaObject::invokeMethod(this, &CEventQueue::RunTask, Qt::QueuedConnection);
}

void CEventQueue::RunTask() {
    CTask task;
    {
        const std::lock_guard lock(m_tasksLock);
        m_taskScheduled = false;
        if (m_tasks.empty() || m_scriptWaits || m_inTask || !m_waiting.empty()) return;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    const QScopedValueRollback inTask(m_inTask, !task.isModal);
    // What a box's method raises comes later than the call.
    const QScopedValueRollback postedAt(m_taskPostedAt, task.isModal ? std::nullopt : std::optional(task.postedAt));
    if (task.isModal) ScheduleTask();  // The next may start while the box is open.
    task.run();
    ScheduleTask();
}

void CEventQueue::Forget(int source) {
    std::erase_if(m_events, [&](const CQueuedEvent& queued) { return queued.source == source; });
    std::deque<CTask> dropped;  // Destroyed outside the lock: they are foreign code.
    const std::lock_guard lock(m_tasksLock);
    for (auto& task : std::exchange(m_tasks, {}))
        (task.source == source ? dropped : m_tasks).push_back(std::move(task));
}

void CEventQueue::Abandon() {
    m_events.clear();
    Next();
}
