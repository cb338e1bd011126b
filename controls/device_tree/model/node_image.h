#pragma once

#include "controls/device_tree/model/node_record.h"

/// The pictures of the tree. A group or unit is followed by its expanded form, a device by its offline form.
enum NodeImageIndex {
    IMAGE_NONE = -1,
    IMAGE_GROUP = 0,
    IMAGE_UNIT = 4,
    IMAGE_CAMERA = 2,
    IMAGE_FILM = 6,  // device types 2 to 11, in order
    IMAGE_DOCUMENT = 8,
    IMAGE_PLUG = 10,
    IMAGE_RINGS = 12,
    IMAGE_HOUSE = 14,
    IMAGE_ARROW_DOWN = 16,
    IMAGE_ARROW_UP = 18,
    IMAGE_MICROPHONE = 20,
    IMAGE_LOUDSPEAKER = 22,
    IMAGE_WAVES = 24,
    IMAGE_BEACON = 26,
    IMAGE_PLATFORM = 28,
    IMAGE_COUNT
};

inline int NodeImage(const TreeNodeRecord& record, bool expanded) {
    switch (record.NodeType()) {
    case NODE_TYPE_PLATFORM: return IMAGE_PLATFORM;
    case NODE_TYPE_GROUP: return IMAGE_GROUP + expanded;
    case NODE_TYPE_UNIT: return IMAGE_UNIT + expanded;
    case NODE_TYPE_CAMERA: return IMAGE_CAMERA + !record.IsOnline();
    default: return IMAGE_BEACON;
    }
}

inline int DeviceTypeImage(const TreeNodeRecord& record) {
    const int type = record.DeviceType();
    const bool offline = !record.IsOnline();
    if (type >= 2 && type <= 11) return IMAGE_FILM + 2 * (type - 2) + offline;
    switch (type) {
    case DEVICE_TYPE_VIDEO: return IMAGE_CAMERA + offline;
    case -1: return IMAGE_BEACON + offline;
    case 0: return IMAGE_NONE;
    default: return IMAGE_BEACON;
    }
}
