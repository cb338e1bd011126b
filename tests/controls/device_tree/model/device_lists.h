#pragma once

#include <unistd.h>

#include <initializer_list>
#include <string>

/// A name for the shared node store that no test running beside this one has.
inline std::string TestFlag() {
    return "test-" + std::to_string(getpid());
}

/// One element, as the web client control writes it. The name defaults to the ID.
inline std::string Device(const std::string& id, const std::string& parent, const std::string& name, int nodeType,
                          int deviceType, const std::string& status) {
    return "<device id=\"" + id + "\" parentid=\"" + parent + "\" name=\"" + (name.empty() ? id : name) +
           "\" nodetype=\"" + std::to_string(nodeType) + "\" devicetype=\"" + std::to_string(deviceType) +
           "\" status=\"" + status + "\" />";
}

inline std::string Group(const std::string& id, const std::string& parent = "", const std::string& name = "") {
    return Device(id, parent, name, 2, 0, "0x21");
}

inline std::string Camera(const std::string& id, const std::string& parent, const std::string& name = "",
                          const std::string& status = "0x21") {
    return Device(id, parent, name, 8, 1, status);
}

inline std::string List(std::initializer_list<std::string> devices) {
    std::string text = "<devicelist>";
    for (const std::string& device : devices) text += device;
    return text + "</devicelist>";
}

/// One element of the my-group text: a group if it has no parent, else a camera.
inline std::string Saved(const std::string& id, const std::string& group, const std::string& name, int status = 0,
                         int platID = 0) {
    return "<deviceid=\"" + id + "\"parentid=\"" + (group.empty() ? "19841026688533621300" : group) + "\"name=\"" +
           name + (group.empty() ? "\"nodetype=\"5\"devicetype=\"0" : "\"nodetype=\"8\"devicetype=\"1") +
           "\"status=\"" + std::to_string(status) + "\"platid=\"" + std::to_string(platID) + "\"/>";
}
