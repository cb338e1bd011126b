#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/device_tree/model/node_record.h"

class CFileMapping;

/// The nodes of every platform, shared by all of the user's controls that were given the same gonlyFlag, in this
/// process or another; docs/node_store.md has the layout. Callers get copies, never addresses, since
/// another process may clear and refill an area at any moment. A store that could not be opened finds nothing
/// and refuses everything. One thread only.
class CSharedStore {
public:
    static constexpr size_t MAX_RECORDS = 14999;

    /// The process's store, which lives while anyone holds it. The flag names its directory only in the call that
    /// creates it; in every call it becomes the flag that the areas made from then on are named after.
    static std::shared_ptr<CSharedStore> GetInstance(std::string_view gonlyFlag);

    /// A store of its own, as another process would have it.
    explicit CSharedStore(std::string_view gonlyFlag);
    ~CSharedStore();

    /// Keeps other processes out. Every operation locks by itself; an outer lock makes several of them one step,
    /// and saves their system calls. Never fire an event under it.
    class CLock {
    public:
        explicit CLock(CSharedStore& store);
        ~CLock();
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

    private:
        CSharedStore& m_store;
    };

    /// Appends the record, or renews the stored one of the same ID and parent, and gives what is stored now.
    /// Nothing when the area is full.
    std::optional<TreeNodeRecord> AddRecord(int platID, const TreeNodeRecord& record);

    /// The number of records in the platform's area, if it has one.
    std::optional<size_t> FindArea(int platID);

    /// The first record of that ID; a removed one only if there is no other.
    std::optional<TreeNodeRecord> FindRecord(int platID, std::string_view id);
    /// The record of that ID below that parent.
    std::optional<TreeNodeRecord> FindRecord(int platID, std::string_view id, std::string_view parentId);

    /// The records of that parent, oldest first, without the removed ones.
    std::vector<TreeNodeRecord> FindChildren(int platID, std::string_view parentId);

    /// Changes every record of that ID. `change` must leave ID and parent alone.
    void Update(int platID, std::string_view id, const std::function<void(TreeNodeRecord&)>& change);

    /// False when the platform has no area.
    bool ClearArea(int platID);

    /// The flag that areas made from now on are named after.
    void SetAreaFlag(std::string_view gonlyFlag);

private:
    class CArea;

    void Join();
    void RemoveAreas() const;
    /// Without the prefix of our objects.
    static std::string AreaName(const std::string& flag, int platID);
    CArea* Area(int platID, bool create = false);

    const std::string m_flag;                   ///< in the form that it has in object names
    std::string m_areaFlag;                     ///< the same, for areas still to be made
    std::unique_ptr<CFileMapping> m_directory;  ///< its lock guards the directory and all areas
    std::unique_ptr<CFileMapping> m_users;      ///< every open store holds a shared lock on it
    std::array<std::unique_ptr<CArea>, MAX_PLAT_ID + 1> m_areas;
    int m_lockDepth = 0;
};
