#include "platform/scripting/control.h"
#include "platform/surface/surface.h"

namespace {

class CMeterCtrl : public CControl {
public:
    /// The pictures that this pane has painted so far.
    int32_t Shown(int32_t window) const {
        const auto surface = CSurface::Find(window);
        return surface ? static_cast<int32_t>(surface->Counts().shown) : 0;
    }
    /// The same for all panes together.
    int32_t AllShown() const { return static_cast<int32_t>(CSurface::TotalCounts().shown); }
};

}  // namespace

const CControlClass& WendrelControlClass() {
    static const CControlClass table{
        .name = "Meter",
        .progId = "Meter.MeterCtrl",
        .create = CreateControl<CMeterCtrl>,
        .methods = {{1, "Shown", &CMeterCtrl::Shown}, {2, "AllShown", &CMeterCtrl::AllShown}}};
    return table;
}
