#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

/// Platform indexes: a platform page has 0 to MAX_PLAT_ID, the extra pages have fixed ones.
inline constexpr int MAX_PLAT_ID = 24;
inline constexpr int PLAT_ID_MY_GROUP = 100;
inline constexpr int PLAT_ID_SEARCH = 101;
inline constexpr int PLAT_ID_ANALOG = 102;

constexpr bool IsPlatformIndex(int platID) {
    return platID >= 0 && platID <= MAX_PLAT_ID;
}

inline constexpr int NODE_TYPE_PLATFORM = 1;
inline constexpr int NODE_TYPE_GROUP = 2;
inline constexpr int NODE_TYPE_UNIT = 5;
inline constexpr int NODE_TYPE_CAMERA = 8;

/// The device type of a node that yields video. Sensors, microphones and the like are camera nodes too.
inline constexpr int DEVICE_TYPE_VIDEO = 1;

inline constexpr uint32_t NODE_STATUS_ONLINE = 0x21;
inline constexpr uint32_t NODE_STATUS_OFFLINE = 0x22;
inline constexpr uint32_t NODE_STATUS_REMOVED = 0x30;

inline constexpr char MARK_UNDELIVERED = '0';
inline constexpr char MARK_DELIVERED = '1';
inline constexpr char MARK_REMOVED = '3';

/// The ID of the root that the my-group and analog-camera pages make themselves. Saved groups name it as parent.
inline constexpr std::string_view SYNTHETIC_ROOT_ID = "19841026688533621300";

/// One node of a device tree, as it lies in the shared node store. Texts are GBK and zero-terminated.
struct TreeNodeRecord {
    char id[21]{};
    char parentid[21]{};  ///< empty for a top-level node
    char nodetype[3]{};
    char devicetype[3]{};
    char name[136]{};
    uint32_t status = 0;
    int32_t page = 0;  ///< the platform index of the page that read it
    char childrenMark = MARK_UNDELIVERED;
    char secondMark = MARK_UNDELIVERED;  ///< delivered: nothing below is unknown, so the node may be checked
    char reserved[2]{};
    uint32_t self = 0;  ///< the stored copy's offset in its area

    std::string_view Id() const { return id; }
    std::string_view ParentId() const { return parentid; }
    std::string_view Name() const { return name; }
    int NodeType() const { return std::atoi(nodetype); }
    int DeviceType() const { return std::atoi(devicetype); }
    bool IsCamera() const { return NodeType() == NODE_TYPE_CAMERA; }
    bool IsOnline() const { return status == NODE_STATUS_ONLINE; }
    bool IsRemoved() const { return childrenMark == MARK_REMOVED; }

    /// A reported state replaces one half of the status byte: the low one if it is below 16, else the high one.
    /// A removed node stays as it is.
    void ApplyState(uint32_t state) {
        if (IsRemoved()) return;
        if (state == NODE_STATUS_REMOVED) {
            status = NODE_STATUS_REMOVED;
            childrenMark = MARK_REMOVED;
        } else {
            status = state < 0x10 ? (status & 0xF0) | state : (status & 0x0F) | (state & 0xF0);
        }
    }
};

static_assert(sizeof(TreeNodeRecord) == 200 && offsetof(TreeNodeRecord, status) == 184 &&
              offsetof(TreeNodeRecord, self) == 196);
