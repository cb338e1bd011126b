#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/scripting/control.h"
#include "tests/support/wait.h"

namespace {

/// Behaves like the web client control: its methods wait, and another thread posts its events.
class CWaiterCtrl : public CControl {
public:
    ~CWaiterCtrl() override { std::puts("waiter destroyed"); }

    bool WaitForFile(const std::string& path) const {
        return Eventually([&] { return std::filesystem::exists(path); });
    }
    void Count(int32_t last) {
        m_thread = std::jthread([this, last] {
            for (int32_t number = 1; number <= last; ++number) Post([this, number] { Fire("Counted", number); });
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
                                                 {3, "Fail", &CWaiterCtrl::Fail}},
                                     .events = {{1, "Counted"}}};
    return table;
}
