/*
 * Plays the person in front of the client: xdotool moves the mouse and presses keys, and
 * screenshots show what came of it. Scripts in the page supply the places of elements and the
 * conditions to wait for. SitDown comes first, as the other steps need the open page and most
 * tests a session. Place waits for an element before clicks and typing aim at it, while the places
 * of panes are worked out from the grid with the client's own layout functions. MarkIn and Moves
 * then read the simulator's marks from the pixels there.
 */
#include "tests/end_to_end/operator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <set>

#include "controls/panes/layout/pane_layout.h"
#include "platform/text/text.h"

namespace {

/// Of the selected row, in Qt's own style.
constexpr QRgb HIGHLIGHT = qRgb(48, 140, 198);

// The space at the end lets further commands follow in the same xdotool run.
std::string MoveTo(QPoint point) {
    return Format("mousemove %d %d ", point.x(), point.y());
}

// Goes row by row from the top, so the result is the leftmost match in the highest matching row.
// For the tree's highlight that is its upper left corner, which InTree builds on. The colour must
// match exactly.
std::optional<QPoint> FindColour(const QImage& screen, const QRect& area, QRgb colour) {
    for (int y = area.top(); y < area.bottom(); ++y) {
        for (int x = area.left(); x < area.right(); ++x) {
            if (screen.pixel(x, y) == colour) return QPoint(x, y);
        }
    }
    return {};
}

}  // namespace

void Operator::TearDown() {
    EXPECT_THAT(m_platform.Complaints(), testing::IsEmpty());
    EXPECT_THAT(m_host.Errors(), testing::Not(testing::HasSubstr("Uncaught")));
    // Both checks above come first, so that a failure found by them also leaves a screenshot.
    if (!HasFailure()) return;
    const std::string file = testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".png");
    m_host.Screenshot().save(file.c_str());
    ADD_FAILURE() << "The screen at the end: " << std::filesystem::absolute(file);
}

void Operator::SitDown() {
    m_host.OpenDefaultPage();
    Type("[name=ip]", sim::HOST);
    Type("[name=port]", std::to_string(m_platform.Port()));
    Type("[name=domain]", sim::DOMAIN);
    Type("[name=userName]", sim::USER);
    Type("[name=password]", sim::PASSWORD);
    m_host.Key("Return");
    AwaitStatus("Logged in");
}

void Operator::Await(const std::string& expression) {
    if (m_host.Becomes(expression)) return;
    throw std::runtime_error("never true: " + expression + "\nthe status line says: " + Text("#status-text"));
}

void Operator::AwaitStatus(const std::string& words) {
    Await("$('#status-text').textContent.includes('" + words + "')");
}

std::string Operator::Text(const std::string& selector) {
    return m_host.Eval("$('" + selector + "').textContent");
}

QRect Operator::Place(const std::string& selector) {
    // An element that is not displayed has no offsetParent. The selector stands between single
    // quotes in the script, so it must not contain any itself.
    Await("$('" + selector + ":not(:disabled)')?.offsetParent");
    // After two frames the page is painted, and the controls have followed it.
    const std::string box =
        m_host.Eval("new Promise(requestAnimationFrame).then(() => new Promise(requestAnimationFrame)).then(() => $('" +
                    selector + "').getBoundingClientRect()).then(box => [box.left, box.top, box.right, box.bottom])");
    // The box counts from the page's corner and is used on the screen unchanged, so the page has
    // to begin at the screen's upper left corner and be shown at its natural size.
    const QJsonArray sides = QJsonDocument::fromJson(box.c_str()).array();
    const auto side = [&](int index) { return qRound(sides[index].toDouble()); };
    // The edges are rounded before the subtraction, so neighbours keep a common edge: 10.4 to 20.6
    // becomes 10 to 21, a width of 11.
    return {side(0), side(1), side(2) - side(0), side(3) - side(1)};
}

void Operator::Type(const std::string& selector, const std::string& text) {
    Click(selector);
    // Keys go to whatever has the focus, so typing waits for it. Ctrl+A then makes the text
    // replace what the field held.
    Await("document.activeElement == $('" + selector + "')");
    m_host.Xdotool("key ctrl+a type '" + text + "'");
    Await("$('" + selector + "').value == '" + text + "'");
}

void Operator::HoldUntil(QPoint point, const std::function<bool()>& condition) {
    m_host.Xdotool(MoveTo(point) + "mousedown 1");
    if (!Eventually(condition)) throw std::runtime_error("holding the button had no effect");
    m_host.Xdotool("mouseup 1");
}

// One xdotool run does it all, so the sleeps set the pace: 50 ms held still, 20 pixels aside, 100
// ms more, then the target.
void Operator::Drag(QPoint from, QPoint to) {
    // The tree takes a press that moves off within 20 ms for a click.
    m_host.Xdotool(MoveTo(from) + "mousedown 1 sleep 0.05 " + MoveTo(from + QPoint(20, 0)) + "sleep 0.1 " + MoveTo(to) +
                   "mouseup 1");
}

void Operator::DoubleClick(QPoint point) {
    m_host.Xdotool(MoveTo(point) + "click --repeat 2 --delay 1 1");
}

void Operator::Answer(const std::string& title, const std::string& key) {
    m_host.WaitForFocus(title);
    m_host.Key(key);
    // Waiting until the box has gone keeps the next key or click from landing in it.
    if (!Eventually([&] { return !m_host.HasWindow(title); })) throw std::runtime_error(title + " stays open");
}

std::optional<QPoint> Operator::TreeSelection() {
    return FindColour(m_host.Screenshot(), Place("#tree"), HIGHLIGHT);
}

QPoint Operator::InTree(int camera) {
    // The tree is not part of the document. Once it has shown the camera's row selected, that can be seen.
    const QRect tree = Place("#tree");
    const auto findSelection = [&] { return TreeSelection(); };
    std::optional<QPoint> root, row;
    // Selecting the root first makes the camera's selection visible as a change, even if its row
    // was selected before. The root counts as found when the highlight begins in the tree's top 40
    // pixels.
    m_host.Eval("tree.SelRootItem()");
    const bool isAtRoot = Eventually([&] { return (root = findSelection()) && root->y() < tree.top() + 40; });
    m_host.Eval("tree.SetItemSelected(0, '" + sim::CameraId(camera) + "')");
    if (!isAtRoot || !Eventually([&] { return (row = findSelection()) && row != root; })) {
        throw std::runtime_error(Format("camera %d is not in the tree", camera));
    }
    // Moves from the highlight's corner to a point inside the row: (30, 100) becomes (50, 106).
    return *row + QPoint(20, 6);
}

namespace {

CRect Cell(const QRect& grid, int side, int wid) {
    // The right and bottom edges lie just past the last pixel. QRect's own right() and bottom()
    // would give one less.
    const CRect area{grid.x(), grid.y(), grid.x() + grid.width(), grid.y() + grid.height()};
    return DivideRect(area, DEFAULT_LINE_WIDTH, side).value().at(wid - 1);
}

}  // namespace

QRect Operator::Grid() {
    if (m_host.Eval("panes.IsFullScreen()") == "true") return m_host.Screenshot().rect();
    return Place("#panes");
}

QRect Operator::Strip(int wid) {
    // The grid is square, so 16 panes give a side of 4.
    const CRect cell = Cell(Grid(), std::stoi(m_host.Eval("Math.sqrt(panes.GetWndNum())")), wid);
    return {cell.left, cell.bottom - STRIP_HEIGHT, cell.Width(), STRIP_HEIGHT};
}

QRect Operator::Pane(int wid) {
    CRect cell = Cell(Grid(), std::stoi(m_host.Eval("Math.sqrt(panes.GetWndNum())")), wid);
    // The strip is taken off before the 4:3 picture is fitted, since the picture is centred in
    // what is left.
    cell.bottom -= STRIP_HEIGHT;
    const CRect picture = FitVideo(cell, EVideoScale::RATIO_4_3);
    return {picture.left, picture.top, picture.Width(), picture.Height()};
}

std::optional<sim::Mark> Operator::MarkIn(const QRect& picture) {
    const QImage pixels = m_host.Screenshot().copy(picture);
    return sim::ReadMark(pixels.width(), pixels.height(), [&](int x, int y) { return qGreen(pixels.pixel(x, y)); });
}

testing::AssertionResult Operator::Moves(const QRect& picture, int camera) {
    std::set<int> pictures;
    std::optional<sim::Mark> mark;
    const bool moves = Eventually([&] {
        // The set holds each picture number once, so a frozen picture never gets past one, and
        // marks of other cameras are not counted. Three different numbers prove that the video
        // runs.
        if ((mark = MarkIn(picture)) && mark->camera == camera) pictures.insert(mark->picture);
        return pictures.size() >= 3;
    });
    if (moves) return testing::AssertionSuccess();
    return testing::AssertionFailure() << pictures.size() << " pictures of camera " << camera
                                       << "; the pane shows camera " << (mark ? mark->camera : 0);
}

std::vector<std::filesystem::path> Operator::Saved(const std::string& extension) const {
    std::vector<std::filesystem::path> files;
    // Looks through all subfolders. The extension includes its dot, as in ".tq8".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_host.Root() / "UserInfo")) {
        if (entry.path().extension() == extension) files.push_back(entry.path());
    }
    return files;
}
