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

uint32_t CDeviceList::Init() {
    m_vecChildren.clear();
    m_mapDevice.clear();
    return RAVO_OK;
}

uint32_t CDeviceList::Release() {
    return DelDeviceList(m_vecChildren);
}

void CDeviceList::AddDevices(std::span<DEVICE_NODE_INFO> records) {
    if (records.empty()) return;
    DEVICE_NODE_INFO& first = records.front();
    if (std::string parentID; GetParentID(IDText(first.szDeviceID), parentID) == RAVO_OK) {
        SetField(first.szParentID, parentID);
    }
    LOG_INFO("Device(%.20s)'s ParentID is %.20s.", first.szDeviceID, first.szParentID);
    for (const DEVICE_NODE_INFO& record : records) AddDevice(record);
}

uint32_t CDeviceList::AddDevice(const DEVICE_NODE_INFO& record) {
    const std::string id(IDText(record.szDeviceID));
    CDeviceInfo* found = nullptr;
    const bool known = GetObjDeviceInfo(id, found) == RAVO_OK;
    if (known) {
        LOG_INFO("The Device(%.20s) Exist On AddDevice", id.c_str());
    } else {
        const std::string_view parentID = IDText(record.szParentID);
        std::vector<std::string>* siblings = nullptr;
        if (const uint32_t result = GetGroupVector(parentID, siblings)) {
            LOG_ERROR("GetGroupVector Error On AddDevice ErrorCode is 0x%04X.", result);
            return result;
        }
        siblings->push_back(id);
        found = &m_mapDevice.emplace(id, CDeviceInfo{.m_strListedUnder = std::string(parentID)}).first->second;
    }

    CDeviceInfo& node = *found;
    node.m_strParentID = IDText(record.szParentID);
    node.m_ulNodeType = record.ulNodeType;
    node.m_ulDeviceType = record.ulDeviceType;
    CAMERA_INFO& camera = node.m_stCamera;
    camera.strCameraID = id;
    camera.strName = GbkPrefix(FieldText(record.szName), RAVO_NAME_LEN);
    if (!std::exchange(camera.bStatusCurrent, true)) camera.ucStatus = record.ucStatus;
    return known ? RAVO_ERROR_DEVICE_EXIST : RAVO_OK;
}

uint32_t CDeviceList::DelDevice(std::string_view id) {
    CDeviceInfo* node = nullptr;
    if (const uint32_t result = GetObjDeviceInfo(id, node)) return result;
    DelDeviceList(node->m_vecChildren);
    // A later record may name another parent: the node is taken from the list that holds it.
    const std::string parentID = node->m_strListedUnder;
    const uint32_t result = DelDeviceFromGroup(id, parentID);
    if (result) LOG_WARNING("DelDeviceFromGroup Error On DelDevice ErrorCode is 0x%04X.", result);
    return result;
}

uint32_t CDeviceList::DelDeviceFromGroup(std::string_view id, std::string_view groupID) {
    std::vector<std::string>* group = nullptr;
    if (const uint32_t result = GetGroupVector(groupID, group)) return result;
    const auto member = std::ranges::find(*group, id);
    if (member == group->end()) return RAVO_OK;
    std::vector<std::string> doomed{std::move(*member)};
    group->erase(member);
    return DelDeviceList(doomed);
}

uint32_t CDeviceList::DelDeviceList(std::vector<std::string>& children) {
    // No recursion: how deep the tree goes is up to the server.
    for (std::vector<std::string> doomed = std::exchange(children, {}); !doomed.empty();) {
        const auto node = m_mapDevice.extract(doomed.back());
        doomed.pop_back();
        if (node) doomed.insert(doomed.end(), node.mapped().m_vecChildren.begin(), node.mapped().m_vecChildren.end());
    }
    return RAVO_OK;
}

uint32_t CDeviceList::UpdateCameraStatus(std::string_view id, uint8_t status) {
    if (status == REPORT_DELETED) {
        const uint32_t result = DelDevice(id);
        LOG_INFO("UpdateCameraStatus End. Delete CameraID(%.20s). Result = 0x%04X.", std::string(id).c_str(), result);
        return RAVO_OK;
    }
    CAMERA_INFO* camera = nullptr;
    if (GetCamera(id, camera)) return RAVO_ERROR_NOT_CAMERA;
    const uint8_t reported = status > STATUS_LOW ? STATUS_HIGH : STATUS_LOW;
    camera->ucStatus = (camera->ucStatus & ~reported) | (status & reported);
    if (status == REPORT_OFFLINE) camera->fetched = {};
    return RAVO_OK;
}

void CDeviceList::BeginSession() {
    for (auto& [id, node] : m_mapDevice) {
        CAMERA_INFO& camera = node.m_stCamera;
        camera = {.strCameraID = id,
                  .strName = camera.strName,
                  .ucStatus = camera.ucStatus,
                  .bPTZLocked = camera.bPTZLocked,
                  .bPTZRunning = camera.bPTZRunning};
    }
}

uint32_t CDeviceList::GetObjDeviceInfo(std::string_view id, CDeviceInfo*& node) {
    const auto entry = m_mapDevice.find(id);
    if (entry == m_mapDevice.end()) {
        LOG_INFO("Device(%.20s) isn't Exist On Get DeviceInfo.", std::string(id).c_str());
        return RAVO_ERROR_DEVICE_NOT_FOUND;
    }
    node = &entry->second;
    return RAVO_OK;
}

uint32_t CDeviceList::GetCamera(std::string_view id, CAMERA_INFO*& camera) {
    CDeviceInfo* node = nullptr;
    if (const uint32_t result = GetObjDeviceInfo(id, node)) return result;
    if (node->m_ulNodeType != NODE_TYPE_CAMERA || node->m_ulDeviceType != DEVICE_TYPE_CAMERA) {
        LOG_WARNING("ID(%.20s) isn't Camera On GetCamera.", std::string(id).c_str());
        return RAVO_ERROR_NOT_CAMERA;
    }
    camera = &node->m_stCamera;
    return RAVO_OK;
}

uint32_t CDeviceList::GetCameraName(std::string_view id, std::span<char> name) {
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = GetCamera(id, camera)) return result;
    const size_t length = std::min(camera->strName.size(), name.size());
    std::fill(std::copy_n(camera->strName.begin(), length, name.begin()), name.end(), '\0');
    return RAVO_OK;
}

uint32_t CDeviceList::GetParentID(std::string_view id, std::string& parentID) {
    const auto entry = m_mapDevice.find(id);
    if (entry == m_mapDevice.end()) return RAVO_ERROR_DEVICE_NOT_FOUND;
    parentID = entry->second.m_strParentID;
    return RAVO_OK;
}

uint32_t CDeviceList::GetCameraByPTZID(std::string_view ptzID, CAMERA_INFO*& camera) {
    for (auto& [id, node] : m_mapDevice) {
        if (node.m_stCamera.fetched.bHasPTZ && node.m_stCamera.fetched.strPTZID == ptzID) {
            LOG_INFO("PTZ(%.20s) Is Camera(%.20s)'s On GetCameraByPTZID.", node.m_stCamera.fetched.strPTZID.c_str(),
                     id.c_str());
            camera = &node.m_stCamera;
            return RAVO_OK;
        }
    }
    LOG_INFO("PTZ(%.20s) isn't Exist On GetCameraByPTZID.", std::string(ptzID).c_str());
    return RAVO_ERROR_DEVICE_NOT_FOUND;
}

uint32_t CDeviceList::GetCameraIDByPTZID(std::string_view ptzID, std::string& cameraID) {
    CAMERA_INFO* camera = nullptr;
    if (const uint32_t result = GetCameraByPTZID(ptzID, camera)) return result;
    cameraID = camera->strCameraID;
    return RAVO_OK;
}

uint32_t CDeviceList::CheckDeviceGroup(std::string_view id) {
    CDeviceInfo* node = nullptr;
    if (const uint32_t result = GetObjDeviceInfo(id, node)) return result;
    if (std::ranges::count(GROUP_NODE_TYPES, node->m_ulNodeType)) return RAVO_OK;
    LOG_WARNING("ID(%.20s) isn't DeviceGroup On CheckDeviceGroup.", std::string(id).c_str());
    return RAVO_ERROR_NOT_GROUP;
}

uint32_t CDeviceList::GetGroupVector(std::string_view groupID, std::vector<std::string>*& children) {
    if (groupID == ROOT_GROUP_ID) {
        children = &m_vecChildren;
        return RAVO_OK;
    }
    CDeviceInfo* node = nullptr;
    if (const uint32_t result = GetObjDeviceInfo(groupID, node)) return result;
    children = &node->m_vecChildren;
    return RAVO_OK;
}
