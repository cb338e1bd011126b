/*
 * Wraps a Qt widget as a scriptable control, so that a host can check how calls, values, focus and
 * events travel between a script and a window. Calls come in through the numbered methods of the
 * table at the end; mouse, keyboard and Raise go back out through Fire under the event names
 * listed there. Colour, note and the frozen flag live in the widget, while the count of living
 * controls is shared by all instances.
 */
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "platform/scripting/control.h"

namespace {

// Lets a script that asks one control through Alive learn whether another has been destroyed.
int g_alive = 0;

/// A coloured window that reports its input.
class CProbeCtrl : public CControl, QWidget {
public:
    CProbeCtrl() {
        ++g_alive;
        setFocusPolicy(Qt::ClickFocus);
    }
    ~CProbeCtrl() override { --g_alive; }
    QWidget* Window() override { return this; }
    bool IsPlacementFrozen() const override { return m_frozen; }

    std::optional<QString> Echo(std::optional<QString> text) const { return text; }
    // Takes one argument of each type and gives all five back, so a caller sees what each became
    // on the way in and out.
    auto Convert(int32_t a, int16_t b, bool c, float d, const std::string& e) const {
        return std::tuple(a, b, c, d, e);
    }
    auto Size() const { return std::pair(width(), height()); }
    int32_t Alive() const { return g_alive; }
    void Freeze(bool frozen) { m_frozen = frozen; }
    void Focus() { TakeFocus(); }
    void SetNote(const QString& note) { m_note = note; }
    void Raise(int32_t number) { Fire("Raised", number); }
    void ColourLater(uint32_t colour, int32_t milliseconds) {
        // The widget is the timer's context object, so Qt drops the callback if the control is
        // destroyed before the time is up.
        QTimer::singleShot(milliseconds, this, [this, colour] {
            m_colour = colour;
            update();
        });
    }
    CPromise Later(int32_t value) {
        const CPromise promise = NewPromise();
        // The promise is captured by copy, since the posted work may run after this method has
        // returned.
        Post([this, promise, value] { Resolve(promise, value); });
        return promise;
    }

private:
    // QColor ignores the alpha of a QRgb, so the initial 0xFF0000 paints opaque red although its
    // alpha byte is zero.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(m_colour)); }
    void mousePressEvent(QMouseEvent* event) override {
        // A press gives two events in this order: the position, then the note last stored, which
        // is empty before the first SetNote.
        Fire("Pressed", event->pos().x(), event->pos().y());
        Fire("Noted", m_note);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { Fire("Released", event->pos().x(), event->pos().y()); }
    void keyPressEvent(QKeyEvent* event) override { Fire("Key", event->text()); }

    QRgb m_colour = 0xFF0000;
    QString m_note;
    bool m_frozen = false;
};

}  // namespace

const CControlClass& WendrelControlClass() {
    // Methods and events are numbered apart, so 1 is both Echo and Raised. An event name here must
    // match the string given to Fire.
    static const CControlClass table{
        .name = "Probe",
        .progId = "PROBE.ProbeCtrl.1",
        .create = CreateControl<CProbeCtrl>,
        .methods = {{1, "Echo", &CProbeCtrl::Echo},
                    {2, "Convert", &CProbeCtrl::Convert},
                    {3, "Size", &CProbeCtrl::Size},
                    {4, "Alive", &CProbeCtrl::Alive},
                    {5, "Freeze", &CProbeCtrl::Freeze},
                    {6, "Focus", &CProbeCtrl::Focus},
                    {7, "SetNote", &CProbeCtrl::SetNote},
                    {8, "Raise", &CProbeCtrl::Raise},
                    {9, "ColourLater", &CProbeCtrl::ColourLater},
                    {10, "Later", &CProbeCtrl::Later},
                    {DISPID_ABOUTBOX, "AboutBox", &CProbeCtrl::AboutBox}},
        .events = {{1, "Raised"}, {2, "Pressed"}, {3, "Noted"}, {4, "Released"}, {5, "Key"}}};
    return table;
}
