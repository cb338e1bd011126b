// Sarnex's windows under input that a test times and places exactly, off screen.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include "tests/controls/device_tree/model/device_lists.h"
#include "tests/support/windows/control_driver.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class SarnexView : public testing::Test, public CControlDriver {
protected:
    SarnexView() : CControlDriver(WendrelControlClass(), 300, 400) {
        EXPECT_EQ(Call("Initialize", 1, 0, true, true, TestFlag()), "true");
        EXPECT_EQ(Call("SetTreeData", 0, List({Group("A"), Camera("g", "A", "Gate"), Camera("y", "A", "Yard")})),
                  "true");
        TakeEvents();
        EXPECT_TRUE(RunUntil([&] { return !Tree().visualRect(Tree().model()->index(0, 0)).isEmpty(); }));
    }

    QTreeView& Tree() {
        for (QTreeView* view : Window()->findChildren<QTreeView*>()) {
            if (view->isVisible()) return *view;
        }
        throw std::logic_error("no tree is shown");
    }

    /// The middle of the label of the camera in this row below A.
    QPoint Row(int row) {
        const QModelIndex group = Tree().model()->index(0, 0);
        return Tree().visualRect(Tree().model()->index(row, 0, group)).center() + QPoint(40, 0);
    }

    static void Send(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                     quint64 time = 0) {
        QMouseEvent event(type, at, target.mapToGlobal(at), button, held, {});
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&target, &event);
    }

    /// Presses on a row, moves at each of the times after the press, and lets go outside the tree.
    void Drag(int row, std::initializer_list<quint64> moves) {
        QWidget& viewport = *Tree().viewport();
        const quint64 pressed = 1000;
        Send(viewport, QEvent::MouseButtonPress, Row(row), Qt::LeftButton, Qt::LeftButton, pressed);
        for (int step = 1; const quint64 after : moves) {
            Send(viewport, QEvent::MouseMove, Row(row) + QPoint(0, 10 * step++), Qt::NoButton, Qt::LeftButton,
                 pressed + after);
        }
        Send(viewport, QEvent::MouseButtonRelease, {-60, 30}, Qt::LeftButton, Qt::NoButton, pressed + 500);
    }

    std::vector<std::string> Activity() {
        std::vector<std::string> events = TakeEvents();
        std::erase_if(events, [](const std::string& event) { return event != "ScreenSavers()"; });
        return events;
    }
};

}  // namespace

TEST_F(SarnexView, ADragOfferedTooSoonAfterThePressIsNotOfferedAgain) {
    Drag(0, {5, 30, 60});
    Drag(1, {30, 60});
    std::vector<std::string> drops = TakeEvents();
    std::erase_if(drops, [](const std::string& event) { return !event.starts_with("DragDeviceToPlay"); });
    EXPECT_THAT(drops, ElementsAre(testing::StartsWith("DragDeviceToPlay(0,1,y,")));
}

TEST_F(SarnexView, TheTabStripReportsActivityAsTheTabControlDoes) {
    QTabBar& strip = *Window()->findChild<QTabBar*>();
    const QPoint onTab = strip.tabRect(0).center();
    const struct {
        QEvent::Type type;
        Qt::MouseButton button;
        size_t reports;
    } cases[] = {
        {QEvent::MouseMove, Qt::NoButton, 1},
        {QEvent::MouseButtonPress, Qt::LeftButton, 1},
        {QEvent::MouseButtonRelease, Qt::LeftButton, 1},
        {QEvent::MouseButtonPress, Qt::RightButton, 0},
        {QEvent::MouseButtonRelease, Qt::RightButton, 1},
        {QEvent::MouseButtonPress, Qt::MiddleButton, 0},
        {QEvent::MouseButtonRelease, Qt::MiddleButton, 0},
    };
    for (const auto& [type, button, reports] : cases) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        Send(strip, type, onTab, button, held);
        EXPECT_EQ(Activity().size(), reports) << type << " " << button;
    }
}

TEST_F(SarnexView, MarkingARowTakesAwayATipThatIsShownOrDue) {
    QWidget& viewport = *Tree().viewport();
    Send(viewport, QEvent::MouseMove, Row(0), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(RunUntil([] { return QToolTip::isVisible(); }));
    Send(viewport, QEvent::MouseMove, Row(1), Qt::NoButton, Qt::NoButton);
    const QTimer& due = *Tree().findChild<QTimer*>("tip");
    ASSERT_TRUE(due.isActive());

    EXPECT_EQ(Call("SetDeviceBrightly", 0, "g", 1), "true");
    EXPECT_FALSE(due.isActive());
    EXPECT_TRUE(RunUntil([] { return !QToolTip::isVisible(); }));
}
