// The device tree at a tenth of the node store's capacity and at all of it: the whole control, called as a script
// calls it, with its window laid out and painted (off screen).

#include <QApplication>
#include <QWidget>
#include <limits>

#include "bench/support/measure.h"
#include "bench/support/report.h"
#include "controls/device_tree/model/shared_store.h"
#include "platform/text/text.h"
#include "tests/controls/device_tree/model/device_lists.h"
#include "tests/support/windows/control_driver.h"

namespace {

constexpr int SMALL = 1500;
constexpr int LARGE = CSharedStore::MAX_RECORDS;
constexpr int STATUS_CHANGES = 1000;
constexpr int ROUNDS = 7;

struct Shape {
    const char* name;
    int groupSize;     ///< nodes, the group's own included
    int showMode = 1;  ///< in mode 33, a camera that goes offline loses its row
};

struct Times {
    double load = std::numeric_limits<double>::max();
    double status = std::numeric_limits<double>::max();
};

std::string Id(int node) {
    return Format("%020d", node);
}

/// A root, groups below it, and cameras in those.
std::string DeviceList(int nodes, int groupSize) {
    std::string devices = Group(Id(0), "", "平台");
    for (int node = 1; node < nodes; ++node) {
        const int group = node - (node - 1) % groupSize;
        devices += node == group ? Group(Id(node), Id(0), Format("区域 %d", node))
                                 : Camera(Id(node), Id(group), Format("摄像机 %d", node));
    }
    return List({devices});
}

/// Lowers `best` to this round's times where they are better.
void Measure(int nodes, const Shape& shape, Times& best) {
    CControlDriver tree(WendrelControlClass(), 300, 800);
    const auto expect = [](const std::string& result) {
        if (result != "true") throw std::runtime_error("the tree refused a call");
    };
    const auto paint = [] {
        QApplication::processEvents();
        QApplication::processEvents();  // a layout asks for its repaint in the next turn
    };
    expect(tree.Call("Initialize", 1, 0, true, true, TestFlag()));
    tree.Call("SetShowModeType", shape.showMode, 0);
    paint();

    const std::string list = DeviceList(nodes, shape.groupSize);
    best.load = std::min(best.load, MillisecondsOf([&] {
                             expect(tree.Call("SetTreeData", 0, list));
                             expect(tree.Call("SetItemSelected", 0, Id(2)));  // opens the first group
                             paint();
                         }));
    best.status = std::min(best.status, MillisecondsOf([&] {
                               for (int change = 0; change < STATUS_CHANGES; ++change) {
                                   expect(tree.Call("ChangeDeviceStatus", 0, Id(change * nodes / STATUS_CHANGES), 2));
                                   if (change % 100 == 99) paint();
                               }
                           }));
}

void MeasureAll(const CReport& report) {
    for (const Shape& shape :
         {Shape{"groups of 30", 30}, Shape{"online only", 30, 33}, Shape{"one open group", LARGE}}) {
        Times small, large;
        for (int round = 0; round < ROUNDS; ++round) {
            Measure(SMALL, shape, small);
            Measure(LARGE, shape, large);
        }
        const std::string name = shape.name;
        report.Compare(name + ": load 14,999 nodes / 1,500", large.load, small.load, "ms", AtMost(15));
        report.State(name + ": load 14,999 nodes", large.load, "ms", AtMost(200));
        report.Compare(name + ": 1,000 status changes, 14,999 nodes / 1,500", large.status, small.status, "ms",
                       AtMost(1.5));
    }
}

}  // namespace

int main() {
    return CReport::Run("tree", MeasureAll);
}
