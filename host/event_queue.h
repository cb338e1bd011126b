#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QEventLoop;

/// Decides when events reach the page and when posted tasks run. The page's script lives in another process and
/// cannot be entered while it waits for the host, so events wait here until the page fetches them.
/// All but Post is for the window's thread.
class CEventQueue : public QObject {
public:
    /// `wake` makes the page call Next until that gives nothing, as soon as no other script is running.
    explicit CEventQueue(std::function<void()> wake) : m_wake(std::move(wake)) {}

    /// Queues an event of control `source`. Unless the script is blocked, waits until the page has handled it.
    /// The event is stamped with the time at which it was raised; one that a task raises, with the time at which
    /// the task was posted, which is when its cause came.
    void Raise(int source, QJsonObject event);

    /// The oldest event; none means that the page has handled them all.
    QJsonValue Next();

    /// Runs `work` on behalf of a script that waits for it.
    void WhileScriptWaits(const std::function<void()>& work);
    /// The same for a method call. Gives the events that the script must handle before it goes on.
    QJsonArray DuringCall(const std::function<void()>& call);

    /// For any thread. The task runs when neither a call nor an event is under way.
    void Post(int source, std::function<void()> task);
    /// The same for a method that shows a modal box. While it waits in the box, other tasks run and events reach
    /// the page, as they would if it were not there.
    void PostModal(int source, std::function<void()> call);

    /// Drops what a control has queued.
    void Forget(int source);
    /// The page is gone: nobody waits for it any longer.
    void Abandon();

private:
    struct CQueuedEvent {
        int source;
        QJsonObject event;
    };
    struct CTask {
        int source;
        std::function<void()> run;
        bool isModal = false;
        qint64 postedAt = 0;  ///< milliseconds since 1970
    };

    void ScheduleTask();
    void RunTask();

    const std::function<void()> m_wake;
    std::deque<CQueuedEvent> m_events;
    std::vector<QEventLoop*> m_waiting;
    bool m_scriptWaits = false;
    std::set<int>* m_raisedInCall = nullptr;
    bool m_inTask = false;
    std::optional<qint64> m_taskPostedAt;

    std::mutex m_tasksLock;
    std::deque<CTask> m_tasks;
    bool m_taskScheduled = false;
};
