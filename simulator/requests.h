#pragma once

// What the access server does for each request. All of it runs with the core's mutex held.

#include "simulator/core.h"

namespace sim {

/// Returns the answer; no bytes if the request has none.
Bytes CarryOut(Core& core, const std::shared_ptr<Link>& link, const Message& message);

/// Thrown by a handler to answer with a standard response.
struct Refused {
    uint32_t code;
};

struct Request {
    Bytes Answer(ByteView body) const { return MakeAnswer(message, body); }
    Bytes Done() const { return StandardResponse(message, 0); }
    /// Reads an ID of that type and gives the number of its camera; refuses any other.
    int ReadCamera(DeviceType type = DeviceType::Camera);

    Core& core;
    State& state;
    const std::shared_ptr<Link>& link;
    const Message& message;
    /// Begins behind the header and the session ID.
    CReader fields;
};

// device_requests.cpp
Bytes GetDeviceList(Request& request);
Bytes GetParameters(Request& request);
Bytes SetParameters(Request& request);
Bytes GetMotion(Request& request);
Bytes SetMotion(Request& request);
Bytes RestartDevice(Request& request);
Bytes ControlDevice(Request& request);
Bytes LockPtz(Request& request);
Bytes UnlockPtz(Request& request);

// record_requests.cpp
Bytes QueryRecords(Request& request);
Bytes QueryEvents(Request& request);
Bytes QueryManualRecords(Request& request);
Bytes StartManualRecord(Request& request);
Bytes StopManualRecord(Request& request);
Bytes SetBookmark(Request& request);

}  // namespace sim
