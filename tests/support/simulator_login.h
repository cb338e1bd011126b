#pragma once

// Logging the whole middleware in to the simulator's demo account, as an operator's client does first: the benchmarks
// and the soak share it.

#include <vector>

#include "middleware/control/icontrol_bus.h"
#include "platform/text/text.h"
#include "simulator/state.h"

/// Logs in on `port` and fetches the whole tree, synchronously. The first result that is not 0, or 0.
inline uint32_t LogInWithTree(IControlBus& bus, uint16_t port, size_t maxDevices) {
    constexpr int32_t WHOLE_TREE = 3;
    IPI_LOGIN login{.usServerPort = port};
    SetField(login.szServerIP, sim::HOST);
    SetField(login.szDomain, sim::DOMAIN);
    SetField(login.szUserName, sim::USER);
    SetField(login.szPassword, sim::PASSWORD);
    if (const uint32_t result = bus.Login(&login)) return result;

    std::vector<DEVICE_NODE_INFO> devices(maxDevices);
    IPI_GETDEVICELIST list{.lQueryType = WHOLE_TREE,
                           .lSync = 1,
                           .pDevListInfoBuf = devices.data(),
                           .ulDevListInfoBufLen = static_cast<uint32_t>(maxDevices * sizeof(DEVICE_NODE_INFO))};
    FillField(list.szGroupID, sim::ROOT_ID);
    return bus.GetDeviceList(&list);
}
