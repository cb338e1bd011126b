#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "middleware/api/devices.h"

/// What is asked of the platform at first need, and forgotten when the camera goes offline.
struct CAMERA_FETCHED_INFO {
    bool bSubDeviceQueried = false;
    bool bHasPTZ = false;
    bool bHasAudioIn = false;
    bool bHasAudioOut = false;
    std::string strPTZID;

    bool bParamQueried = false;
    uint32_t ulEncodeType = 0;
    uint32_t ulVideoFormat = 0;
};

struct CAMERA_INFO {
    /// Only then can the camera be played.
    bool IsOnline() const;

    std::string strCameraID;
    std::string strName;
    uint8_t ucStatus = 0;
    bool bStatusCurrent = false;  ///< Set by a list of this session; from then on only reports change it.
    CAMERA_FETCHED_INFO fetched;

    bool bManualRecording = false;
    uint8_t ucRecordStatus = 0;
    uint32_t ulRecordID = 0;

    bool bPTZLocked = false;   ///< By this client.
    bool bPTZRunning = false;  ///< In a mode that a plain stop does not end.
};

/// Every node that a device list has named. It has no lock; a camera record lives until its node is deleted.
/// Lookups give 0, RAVO_ERROR_DEVICE_NOT_FOUND or, for what is no camera, RAVO_ERROR_NOT_CAMERA.
class CDeviceList {
public:
    struct CDeviceInfo {
        uint32_t m_ulNodeType = 0;
        uint32_t m_ulDeviceType = 0;
        std::string m_strParentID;     ///< As the last record gave it.
        std::string m_strListedUnder;  ///< The parent under which it was first listed, in whose list it stays.
        std::vector<std::string> m_vecChildren;  ///< In the order in which they were first listed.
        CAMERA_INFO m_stCamera;
    };

    uint32_t Init();
    uint32_t Release();

    /// Takes in one answer; nodes with an unknown parent are left out. An answer about a group names the root as
    /// that group's parent, so the first record is corrected in place.
    void AddDevices(std::span<DEVICE_NODE_INFO> records);
    /// RAVO_ERROR_DEVICE_EXIST when the node was known, whose record, parent included, is then updated where it stands.
    uint32_t AddDevice(const DEVICE_NODE_INFO& record);
    /// Deletes the node with all below it.
    uint32_t DelDevice(std::string_view id);

    /// Applies a status report, which may also delete a node with all below it.
    /// RAVO_ERROR_NOT_CAMERA for any other report about something that is no known camera.
    uint32_t UpdateCameraStatus(std::string_view id, uint8_t status);

    /// Keeps the nodes, but forgets what may have changed while nobody was logged in. What this client did to a
    /// camera's PTZ, a lock it holds or a patrol it started, outlives the session.
    void BeginSession();

    uint32_t GetObjDeviceInfo(std::string_view id, CDeviceInfo*& node);
    uint32_t GetCamera(std::string_view id, CAMERA_INFO*& camera);
    /// Fills the buffer with as much of the name as fits, and zeros after it; no zero is added to a name that fills it.
    uint32_t GetCameraName(std::string_view id, std::span<char> name);
    uint32_t GetParentID(std::string_view id, std::string& parentID);
    /// These find only cameras whose sub-devices have been fetched.
    uint32_t GetCameraByPTZID(std::string_view ptzID, CAMERA_INFO*& camera);
    /// The camera to which a PTZ belongs, by its ID alone.
    uint32_t GetCameraIDByPTZID(std::string_view ptzID, std::string& cameraID);
    /// Whether a list of the node's children may be asked for: 0, RAVO_ERROR_DEVICE_NOT_FOUND or RAVO_ERROR_NOT_GROUP.
    uint32_t CheckDeviceGroup(std::string_view id);
    /// The root's list, or a node's.
    uint32_t GetGroupVector(std::string_view groupID, std::vector<std::string>*& children);

private:
    uint32_t DelDeviceFromGroup(std::string_view id, std::string_view groupID);
    /// Deletes the nodes of the list with all below them, and empties it.
    uint32_t DelDeviceList(std::vector<std::string>& children);

    std::vector<std::string> m_vecChildren;  ///< The root's.
    /// A node stays in the list of the parent with which it was first listed.
    std::map<std::string, CDeviceInfo, std::less<>> m_mapDevice;
};

inline constexpr uint32_t RAVO_ERROR_DEVICE_EXIST = 0x83;
