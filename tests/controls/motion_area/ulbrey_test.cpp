/*
 * Drives a control in which a 44 by 36 grid of cells over a picture is marked with the mouse, and
 * checks its answers, its events and its painted pixels. Call invokes a method by name and gets
 * text back, Drag and Send deliver mouse events, and GetArea, TakeEvents and Pixel show what came
 * of them. The chosen tool, the area and the picture live in the control, so the steps of a test
 * build on one another and cannot be reordered. The last test loads the control in a page instead
 * and works it with real pointer input.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "tests/support/windows/control_driver.h"
#include "tests/support/windows/host_session.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr QPoint ERASER(427, 157), RECTANGLE(471, 157), FILL(383, 193), CLEAR(427, 193), INVERT(471, 193);

// Builds the area text that the control reads and writes: 44 * 36 = 1584 digits at the even
// positions with a separator between them, so 2 * 1584 - 1 = 3167 characters. The arguments are
// text positions, not cell numbers; an odd one would overwrite a separator.
std::string AreaText(std::initializer_list<size_t> positions, char separator = ',') {
    std::string text(3167, separator);
    for (size_t i = 0; i < text.size(); i += 2) text[i] = '0';
    for (const size_t position : positions) text[position] = '1';
    return text;
}

/// The text position of a cell.
size_t At(int column, int row) {
    // Cells are 8 pixels wide and high and are counted row by row: a click at (100, 50) hits
    // column 12, row 6, which gives 2 * (6 * 44 + 12) = 552.
    return 2 * (row * 44 + column);
}

class Ulbrey : public testing::Test, public CControlDriver {
protected:
    Ulbrey() : CControlDriver(WendrelControlClass(), 534, 356) {}

    // The file is named after its colour alone, so a second bitmap of the same colour in one test
    // overwrites the first.
    std::string Bitmap(QSize size, QRgb colour) {
        const std::string path = folder / (std::to_string(colour) + ".bmp");
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(colour));
        EXPECT_TRUE(picture.save(path.c_str()));
        return path;
    }

    /// Presses at the first point, moves through the others and releases at the last.
    void Drag(const std::vector<QPoint>& points) {
        // The widget under the first point gets the whole gesture, even where later points lie
        // outside it, as with a real mouse grab.
        QWidget* child = Window()->childAt(points.front());
        QWidget* target = child ? child : Window();
        Send(target, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        for (size_t i = 1; i < points.size(); ++i) {
            Send(target, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
        }
        Send(target, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
    }

    void Send(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, target->mapFrom(Window(), point), Window()->mapToGlobal(point), button, held, {});
        QCoreApplication::sendEvent(target, &event);
    }

    QRgb Pixel(int x, int y) { return Window()->grab().toImage().pixel(x, y) & 0xFFFFFF; }

    CTempDir folder;
};

TEST_F(Ulbrey, TintsTheCellsThatAreClicked) {
    ASSERT_EQ(Call("SetPic", Bitmap({704, 576}, 0x646464), AreaText({}, ';')), "0");
    Drag({{100, 50}});
    EXPECT_THAT(TakeEvents(), ElementsAre("ScreenShieldEvent()", "Click()", "Click()"));
    // (351, 287) is the last pixel of the picture and so the last cell, position 3166; (352, 10)
    // lies just beside the picture and must mark nothing.
    Drag({{351, 287}});
    Drag({{352, 10}});
    EXPECT_EQ(Call("GetArea"), AreaText({552, 3166}));

    EXPECT_EQ(Pixel(100, 50), qRgb(100, 175, 100) & 0xFFFFFF);
    // The outline of this cell runs from x = 96 to x = 104, the first column of its neighbour, so
    // 104 is tinted and 105 is not.
    EXPECT_EQ(Pixel(96, 50), qRgb(100, 130, 100) & 0xFFFFFF);
    EXPECT_EQ(Pixel(104, 56), qRgb(100, 130, 100) & 0xFFFFFF);
    EXPECT_EQ(Pixel(105, 50), 0x646464);
    EXPECT_EQ(Pixel(352, 287), 0xE6EEF9);
}

TEST_F(Ulbrey, EveryPaintDrawsTheCellsOfTheArea) {
    const QRgb plain = 0x102030, inside = 0x108C30, edge = 0x104B30;
    ASSERT_EQ(Call("SetPic", Bitmap({352, 288}, plain), AreaText({At(0, 0), At(5, 4), At(6, 4)})), "0");
    Drag({ERASER});
    Drag({{44, 36}});
    EXPECT_EQ(Pixel(44, 36), plain);
    EXPECT_EQ(Pixel(48, 36), edge) << "the cell beside it keeps its line";

    // Position 10 holds the sixth cell. The five before it are taken over, so cell 0 goes out and
    // cell 1 lights up, while cell (6, 4) keeps its old mark.
    EXPECT_EQ(Call("SetPic", Bitmap({352, 288}, 0xFFFFFF), AreaText({At(1, 0)}).replace(10, 1, "x")), "403");
    EXPECT_EQ(Pixel(4, 4), plain);
    EXPECT_EQ(Pixel(12, 4), inside) << "the cells that were read show on the picture that stays";
    EXPECT_EQ(Pixel(52, 36), inside);
}

TEST_F(Ulbrey, ABadCellStopsTheReadingAndARefusedPictureOrShortAreaChangesNothing) {
    ASSERT_EQ(Call("SetPic", Bitmap({44, 36}, 0x102030), AreaText({3166})), "0");
    const std::string other = Bitmap({352, 288}, 0xFFFFFF);
    // The first five cells are read before the bad sixth; the picture stays the one shown.
    EXPECT_EQ(Call("SetPic", other, AreaText({0, 2}).replace(10, 1, "x")), "403");
    EXPECT_EQ(Call("GetArea"), AreaText({0, 2, 3166}));
    EXPECT_EQ(Pixel(100, 100), 0x102030);

    EXPECT_EQ(Call("SetPic", other, AreaText({4}).substr(0, 3166)), "402");
    EXPECT_EQ(Call("SetPic", Bitmap({40, 36}, 0), AreaText({4})), "408");
    EXPECT_EQ(Call("GetArea"), AreaText({0, 2, 3166}));
    EXPECT_EQ(Pixel(100, 100), 0x102030);

    // Characters after the 3167th do no harm, and a file that cannot be loaded still answers 0 but
    // takes the old picture away.
    EXPECT_EQ(Call("SetPic", "/no/such.bmp", AreaText({}) + "and more"), "0");
    EXPECT_NE(Pixel(4, 4), 0x102030);

    // Counted in characters, whatever their size in bytes.
    std::string wide = AreaText({0}), shortWide = AreaText({}).substr(0, 3166);
    for (std::string* text : {&wide, &shortWide}) {
        for (size_t at = text->find(','); at != text->npos; at = text->find(',', at)) text->replace(at, 1, "，");
    }
    EXPECT_EQ(Call("SetPic", "", shortWide), "402");
    EXPECT_EQ(Call("SetPic", "", wide), "0");
    EXPECT_EQ(Call("GetArea"), AreaText({0}));
}

TEST_F(Ulbrey, ToolsEditTheArea) {
    Drag({{4, 4}});
    Drag({FILL});
    EXPECT_EQ(Call("GetNumOfOne"), "1584");
    EXPECT_EQ(Pixel(4, 4), 0xE6EEF9);
    EXPECT_THAT(TakeEvents(), IsEmpty()) << "there is no picture yet";

    // From the first picture asked for on, whether it could be shown or not.
    EXPECT_EQ(Call("SetPic", "", AreaText({}).substr(0, 3166)), "402");
    Drag({{4, 4}});
    EXPECT_THAT(TakeEvents(), ElementsAre("ScreenShieldEvent()", "Click()", "Click()"));

    ASSERT_EQ(Call("SetPic", "", AreaText({At(5, 4)})), "0");
    Drag({RECTANGLE});
    EXPECT_THAT(TakeEvents(), ElementsAre("Click()", "ScreenShieldEvent()"));
    // The rectangle is anchored in cell (3, 3) and last follows the pointer to (2, 2); the two
    // points outside the picture do not move it. Cell (5, 4) was set before and must survive,
    // while the other cells of the larger rectangle on the way must end up clear.
    Drag({{28, 28}, {44, 36}, {20, 20}, {-3, -3}, {500, 20}});
    EXPECT_EQ(Call("GetArea"), AreaText({At(2, 2), At(3, 2), At(2, 3), At(3, 3), At(5, 4)}));
    EXPECT_EQ(TakeEvents().back(), "Click()") << "released outside the picture";
    Send(Window(), QEvent::MouseButtonPress, {400, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(Window(), QEvent::MouseButtonRelease, {4, 4}, Qt::LeftButton, Qt::NoButton);
    EXPECT_THAT(TakeEvents(), ElementsAre("ScreenShieldEvent()", "Click()")) << "pressed beside, released over it";

    Drag({ERASER});
    Drag({{20, 20}, {28, 20}});
    TakeEvents();
    // A box that a handler opened may take the release: the stroke ends at the next move.
    Send(Window(), QEvent::MouseButtonPress, {36, 36}, Qt::LeftButton, Qt::LeftButton);
    Send(Window(), QEvent::MouseMove, {44, 36}, Qt::NoButton, Qt::NoButton);
    Send(Window(), QEvent::MouseMove, {52, 36}, Qt::NoButton, Qt::LeftButton);
    EXPECT_THAT(TakeEvents(),
                ElementsAre("ScreenShieldEvent()", "Click()", "ScreenShieldEvent()", "Click()", "ScreenShieldEvent()"));
    EXPECT_EQ(Call("GetArea"), AreaText({At(2, 3), At(3, 3), At(5, 4)}));
    Drag({INVERT});
    EXPECT_EQ(Call("GetNumOfOne"), "1581");
    Drag({CLEAR});
    EXPECT_EQ(Call("GetNumOfOne"), "0");
}

TEST_F(Ulbrey, ToolNamesAreTakenAllOrNone) {
    EXPECT_EQ(Call("InternationToolName", "a", "<b>", "c", "d", "e", "f"), "true");
    EXPECT_EQ(Window()->childAt(ERASER)->toolTip().toStdString(), "<qt>&lt;b&gt;</qt>");
    // A null refuses the whole set and also drops the name given before: the tip shows its Chinese
    // text again.
    EXPECT_EQ(Call("InternationToolName", "a", "b", "c", "d", "e", nullptr), "false");
    EXPECT_EQ(Window()->childAt(ERASER)->toolTip().toStdString(), "<qt>橡皮</qt>");
}

TEST(UlbreyInHost, TakesRealInput) {
    CHostSession host;
    host.Open("<object id=editor classid='progid:ULBREY.UlbreyCtrl.1' width=534 height=356></object>");
    EXPECT_EQ(host.Eval("editor.GetOcxDirectoryPath()"), host.Root() / "controls/");
    // Events are raised only after SetPic has been called, even with an empty path, so it has to
    // come first.
    host.Eval("editor.SetPic('', editor.GetArea()); editor.attachEvent('Click', () => count = editor.GetNumOfOne())");
    host.Click(RECTANGLE.x(), RECTANGLE.y());
    // From cell (2, 2) to cell (12, 7): 11 columns by 6 rows.
    host.Xdotool("mousemove 20 20 mousedown 1 mousemove 99 59");
    ASSERT_TRUE(host.Becomes("editor.GetNumOfOne() == 11 * 6"));  // Else the next move could be merged with this one.
    host.Xdotool("mousemove 700 500 mouseup 1 mousemove 300 200");
    EXPECT_TRUE(host.Becomes("window.count == 11 * 6"));
}

}  // namespace
