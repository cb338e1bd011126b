#include "middleware/control/device_list.h"

#include <utility>

#include "middleware/control/bus_call.h"
#include "platform/text/text.h"

namespace {

// A status is two nibbles, which the platform reports separately.
constexpr uint8_t STATUS_LOW = 0x0F, STATUS_HIGH = 0xF0;
constexpr uint8_t STATUS_PLAYABLE = 0x21;
constexpr uint8_t REPORT_OFFLINE = 0x02;
constexpr uint8_t REPORT_DELETED = 0x30;

constexpr uint32_t GROUP_NODE_TYPES[] = {1, 2, 5, NODE_TYPE_CAMERA};

}  // namespace

bool CAMERA_INFO::IsOnline() const {
    return ucStatus == STATUS_PLAYABLE;
}

void CDeviceList::AddDevices(std::span<DEVICE_NODE_INFO> records) {
    if (records.empty()) return;
    DEVICE_NODE_INFO& first = records.front();
    if (const auto known = m_mapDevice.find(IDText(first.szDeviceID)); known != m_mapDevice.end()) {
        SetField(first.szParentID, known->second.m_strParentID);
    }
    LOG_INFO("Device(%.20s)'s ParentID is %.20s.", first.szDeviceID, first.szParentID);
    for (const DEVICE_NODE_INFO& record : records) AddDevice(record);
}

void CDeviceList::AddDevice(const DEVICE_NODE_INFO& record) {
    const std::string id(IDText(record.szDeviceID));
    auto entry = m_mapDevice.find(id);
    if (entry == m_mapDevice.end()) {
        const std::string_view parentID = IDText(record.szParentID);
        if (parentID != ROOT_GROUP_ID) {
            const auto parent = m_mapDevice.find(parentID);
            if (parent == m_mapDevice.end()) {
                return LOG_ERROR("GetGroupVector Error On AddDevice ErrorCode is 0x%04X.", RAVO_ERROR_DEVICE_NOT_FOUND);
            }
            parent->second.m_vecChildren.push_back(id);
        }
        entry = m_mapDevice.emplace(id, CDeviceInfo{.m_strParentID = std::string(parentID)}).first;
    }

    CDeviceInfo& node = entry->second;
    node.m_ulNodeType = record.ulNodeType;
    node.m_ulDeviceType = record.ulDeviceType;
    CAMERA_INFO& camera = node.m_stCamera;
    camera.strCameraID = id;
    camera.strName = GbkPrefix(FieldText(record.szName), RAVO_NAME_LEN);
    if (!std::exchange(camera.bStatusCurrent, true)) camera.ucStatus = record.ucStatus;
}

void CDeviceList::DelDevice(std::string_view id) {
    const auto top = m_mapDevice.find(id);
    if (top == m_mapDevice.end()) return;
    if (const auto parent = m_mapDevice.find(top->second.m_strParentID); parent != m_mapDevice.end()) {
        std::erase(parent->second.m_vecChildren, id);
    }
    // No recursion: how deep the tree goes is up to the server.
    for (std::vector<std::string> doomed{std::string(id)}; !doomed.empty();) {
        const auto node = m_mapDevice.extract(doomed.back());
        doomed.pop_back();
        if (node) doomed.insert(doomed.end(), node.mapped().m_vecChildren.begin(), node.mapped().m_vecChildren.end());
    }
}

uint32_t CDeviceList::UpdateCameraStatus(std::string_view id, uint8_t status) {
    if (status == REPORT_DELETED) {
        DelDevice(id);
        return RAVO_OK;
    }
    CAMERA_INFO* camera = GetCamera(id);
    if (!camera) return RAVO_ERROR_NOT_CAMERA;
    const uint8_t reported = status > STATUS_LOW ? STATUS_HIGH : STATUS_LOW;
    camera->ucStatus = (camera->ucStatus & ~reported) | (status & reported);
    if (status == REPORT_OFFLINE) camera->fetched = {};
    return RAVO_OK;
}

void CDeviceList::BeginSession() {
    for (auto& [id, node] : m_mapDevice) {
        CAMERA_INFO& camera = node.m_stCamera;
        camera = {.strCameraID = id, .strName = camera.strName, .ucStatus = camera.ucStatus};
    }
}

CAMERA_INFO* CDeviceList::GetCamera(std::string_view id) {
    const auto entry = m_mapDevice.find(id);
    if (entry == m_mapDevice.end()) {
        LOG_INFO("Device(%s) isn't Exist On Get DeviceInfo.", std::string(id).c_str());
        return nullptr;
    }
    CDeviceInfo& node = entry->second;
    if (node.m_ulNodeType == NODE_TYPE_CAMERA && node.m_ulDeviceType == DEVICE_TYPE_CAMERA) return &node.m_stCamera;
    LOG_WARNING("ID(%.20s) isn't Camera On GetCamera.", entry->first.c_str());
    return nullptr;
}

CAMERA_INFO* CDeviceList::GetCameraByPTZID(std::string_view ptzID) {
    for (auto& [id, node] : m_mapDevice) {
        if (node.m_stCamera.fetched.bHasPTZ && node.m_stCamera.fetched.strPTZID == ptzID) return &node.m_stCamera;
    }
    return nullptr;
}

uint32_t CDeviceList::CheckDeviceGroup(std::string_view id) const {
    const auto entry = m_mapDevice.find(id);
    if (entry == m_mapDevice.end()) return RAVO_ERROR_DEVICE_NOT_FOUND;
    return std::ranges::count(GROUP_NODE_TYPES, entry->second.m_ulNodeType) ? RAVO_OK : RAVO_ERROR_NOT_GROUP;
}
