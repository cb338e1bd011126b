/*
 * Offers a control whose calls can block while a worker thread posts numbered events. A file
 * serves as the signal between the two sides: CountAndTell creates it after its last post, and
 * WaitForFile waits until it exists.
 */
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/scripting/control.h"
#include "tests/support/wait.h"

namespace {

/// Behaves like the web client control: its methods wait, and another thread posts its events.
class CWaiterCtrl : public CControl {
public:
    // Printed before the worker is joined, because members are destroyed after this body.
    ~CWaiterCtrl() override { std::puts("waiter destroyed"); }

    bool WaitForFile(const std::string& path) const {
        return Eventually([&] { return std::filesystem::exists(path); });
    }
    void Count(int32_t last) { CountAndTell(last, {}); }
    /// Makes the file once every event is posted.
    void CountAndTell(int32_t last, const std::string& path) {
        // Assigning to a jthread joins the one it held, so a second call returns only when the
        // earlier worker has finished. The new worker is already running by then.
        m_thread = std::jthread([this, last, path] {
            for (int32_t number = 1; number <= last; ++number) Post([this, number] { Fire("Counted", number); });
            // The file tells that the events are posted, not that they have been fired.
            if (!path.empty()) std::fclose(std::fopen(path.c_str(), "w"));
        });
    }
    void Fail() { throw std::runtime_error("out of luck"); }

private:
    std::jthread m_thread;
};

}  // namespace

const CControlClass& WendrelControlClass() {
    static const CControlClass table{.name = "Waiter",
                                     .progId = "Waiter.WaiterCtrl",
                                     .create = CreateControl<CWaiterCtrl>,
                                     .methodsBlock = true,
                                     .methods = {{1, "WaitForFile", &CWaiterCtrl::WaitForFile},
                                                 {2, "Count", &CWaiterCtrl::Count},
                                                 {3, "Fail", &CWaiterCtrl::Fail},
                                                 {4, "CountAndTell", &CWaiterCtrl::CountAndTell}},
                                     .events = {{1, "Counted"}}};
    return table;
}
