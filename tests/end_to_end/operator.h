#pragma once

#include <gmock/gmock.h>

#include "simulator/platform.h"
#include "simulator/probes.h"
#include "tests/support/windows/host_session.h"

/// Somebody at the default page, with a mouse, a keyboard and eyes. Scripts only find out where things are and what
/// they say. A step that cannot be taken throws.
class Operator : public testing::Test {
protected:
    void TearDown() override;

    /// Starts the client and logs in.
    void SitDown();
    void Await(const std::string& expression);
    void AwaitStatus(const std::string& words);
    std::string Text(const std::string& selector);

    /// Waits until the element is shown and enabled, and gives its place on the screen.
    QRect Place(const std::string& selector);
    void Click(const std::string& selector) { Click(Place(selector).center()); }
    void Click(QPoint point) { m_host.Click(point.x(), point.y()); }
    void Type(const std::string& selector, const std::string& text);
    /// Presses the button, and releases it once `condition` holds.
    void HoldUntil(QPoint point, const std::function<bool()>& condition);
    void Drag(QPoint from, QPoint to);
    void DoubleClick(QPoint point);
    /// Answers the box with this title by a key.
    void Answer(const std::string& title, const std::string& key);

    /// Where the tree shows its selected row, and where it shows the camera's, which it selects.
    std::optional<QPoint> TreeSelection();
    QPoint InTree(int camera);
    /// Where the panes are: the element, or the screen while they fill it.
    QRect Grid();
    /// The picture of a pane, counted from 1, and the strip under it.
    QRect Pane(int wid);
    QRect Strip(int wid);
    std::optional<sim::Mark> MarkIn(const QRect& picture);
    /// Waits until the pane has shown several different pictures of this camera.
    testing::AssertionResult Moves(const QRect& picture, int camera);

    /// The files with this extension that the client has saved for the user.
    std::vector<std::filesystem::path> Saved(const std::string& extension) const;

    sim::CPlatform m_platform{{.cameras = 36, .video = {.width = 176, .height = 144}}};
    CHostSession m_host;
};
