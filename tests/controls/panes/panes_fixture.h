#pragma once

#include <gmock/gmock.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include "platform/surface/surface.h"
#include "tests/support/windows/control_driver.h"

using Texts = std::vector<std::string>;

/// The control at 800 x 600 in the test's own process, with input sent straight to the window last pressed on.
struct CPanesTest : testing::Test {
    /// The centres of the panes of a 2 x 2 layout, a point on its border and one outside.
    static constexpr QPoint PANE1{201, 151}, PANE2{599, 151}, PANE3{201, 449}, PANE4{599, 449};
    static constexpr QPoint BORDER{400, 100}, OUTSIDE{900, 100};
    static constexpr uint32_t VIDEO = 0xFFFFFF;

    template <class... Arguments>
    std::string Call(std::string_view method, const Arguments&... arguments) {
        return panes.Call(method, arguments...);
    }
    std::string Handle(int wid) { return Call("GetWndHwnd", wid); }
    /// An event about a pane.
    std::string Event(const std::string& name, int wid) {
        return name + '(' + std::to_string(wid) + ',' + Handle(wid) + ')';
    }
    /// Takes the events, but for those that only report activity.
    Texts Events() {
        Texts events = panes.TakeEvents();
        std::erase_if(events, [](auto& e) { return e.starts_with("ScreenShield") || e.starts_with("MouseMove"); });
        return events;
    }
    [[nodiscard]] bool Raises(const std::string& event) {
        const bool raised = panes.RunUntil([&] { return std::ranges::count(panes.Events(), event) > 0; });
        panes.TakeEvents();
        return raised;
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, at, button, held, modifiers);
        if (type == QEvent::MouseButtonPress) pressed = panes.Window()->childAt(0, 0);
        QApplication::sendEvent(pressed, &event);
    }
    void Press(QPoint at, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, at, b, b); }
    void Release(QPoint at, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonRelease, at, b, {}); }
    void Move(QPoint to, Qt::MouseButtons held = Qt::LeftButton) { Mouse(QEvent::MouseMove, to, Qt::NoButton, held); }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Press(at, button);
        Release(at, button);
    }
    void DoubleClick(QPoint at) {
        Click(at);
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Release(at);
    }
    void Drag(QPoint from, QPoint to) {
        Press(from);
        Move(to);
        Release(to);
    }

    /// The menu that a right click opens, as "item (greyed item) | item"; empty if none does.
    std::string MenuAt(QPoint at) {
        if (QWidget* open = QApplication::activePopupWidget()) open->close();
        Click(at, Qt::RightButton);
        QStringList items;
        for (const QAction* item : MenuItems()) {
            items += item->isSeparator() ? "|" : item->isEnabled() ? item->text() : '(' + item->text() + ')';
        }
        return items.join(' ').toStdString();
    }
    void Choose(QPoint at, const QString& text) {
        MenuAt(at);
        panes.TakeEvents();
        const auto items = MenuItems();
        const auto item = std::ranges::find(items, text, &QAction::text);
        ASSERT_NE(item, items.end());
        QApplication::activePopupWidget()->close();
        (*item)->trigger();
        QApplication::processEvents();
    }
    static QList<QAction*> MenuItems() {
        const QWidget* menu = QApplication::activePopupWidget();
        return menu ? menu->actions() : QList<QAction*>();
    }

    /// Publishes a white picture, as a decoder would.
    void Play(int wid) {
        static constexpr uint8_t LUMA[] = {255, 255, 255, 255}, CHROMA[] = {128};
        Call("ShowBackGroundImg", false, wid);
        CSurface::Find(std::stoi(Handle(wid)))->Publish({{2, 2, {LUMA, CHROMA, CHROMA}, {2, 1, 1}}}, this);
    }
    /// The bounding box of the pixels of this colour in `area`.
    QRect Extent(uint32_t rgb, const QRect& area = {0, 0, 800, 600}) {
        const QImage image = panes.Window()->grab().toImage();
        QRect extent;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == rgb) extent |= QRect(x, y, 1, 1);
            }
        }
        return extent;
    }

    CControlDriver panes{WendrelControlClass()};
    Qt::KeyboardModifiers modifiers;
    QWidget* pressed = nullptr;
};
