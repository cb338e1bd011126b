#pragma once

#include <QThreadPool>
#include <atomic>

#include "host/event_queue.h"
#include "host/input_router.h"
#include "platform/scripting/control.h"

/// One control of the page, with its frame and, if its methods block, its page thread.
class CControlSite : IControlSite {
public:
    CControlSite(int id, const CControlClass& controlClass, QWidget& host, CEventQueue& events, CInputRouter& input);
    ~CControlSite() override;

    const CControlClass& Class() const { return m_class; }
    bool HasWindow() const { return m_frame != nullptr; }

    /// Returns when the method has; while one that blocks runs, windows paint and input waits.
    QJsonValue Invoke(const CMethod& method, const QJsonArray& arguments);
    /// For a method that shows a modal box: converts the arguments, and calls the method once no script runs.
    /// Gives the promise that its result settles.
    int32_t InvokeLater(const CMethod& method, const QJsonArray& arguments);
    /// See CControlFrame::Place.
    void Place(std::optional<QRect> box, QRect clip);
    void TakeFocus() override;

    /// Hides and silences the control, which may still be on the stack.
    void Retire();

private:
    void Fire(std::string_view event, QJsonArray arguments) override;
    void Resolve(CPromise promise, QJsonValue value) override;
    void Settle(int32_t promise, QJsonObject outcome);
    QJsonValue Run(const std::function<QJsonValue()>& call);
    void Post(std::function<void()> task) override;
    QWidget* HostWindow() override { return &m_host; }
    void ApplyPlace();

    const int m_id;
    const CControlClass& m_class;
    QWidget& m_host;
    CEventQueue& m_events;
    CInputRouter& m_input;
    std::atomic<bool> m_retired = false;
    int32_t m_lastBoxPromise = 0;  ///< Counted down, for the control's own count up.
    QThreadPool m_pageThread;

    std::optional<QRect> m_wantedBox;
    std::optional<QRect> m_box;  ///< The same, unless the control has frozen its place.
    QRect m_clip;
    std::unique_ptr<CControlFrame> m_frame;
    std::unique_ptr<CControl> m_control;
};
