/*
 * Keeps tree records in named mappings that several stores, in one process or in many, have open
 * at once. A directory mapping lists one area per platform, and a second, empty object serves only
 * for its lock, which tells a joining or leaving store whether it is alone. An operation takes
 * CLock and reaches its area through Area, which maps it on first use and has CArea index what
 * others have written since. Records are then read and written by value. The indexes belong to one
 * store, so a counter in the directory announces each clearing to the others.
 */
#include "controls/device_tree/model/shared_store.h"

#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <span>
#include <unordered_map>

#include "controls/device_tree/model/file_mapping.h"
#include "platform/text/text.h"

namespace {

static_assert(std::endian::native == std::endian::little);

constexpr size_t DIRECTORY_SIZE = 10'000;
constexpr size_t AREA_SIZE = 3'000'000;
constexpr size_t PLATFORMS = MAX_PLAT_ID + 1;
// Keeps the longest name inside its field: 160 characters, '~', up to 20 digits of hash and '_'
// make 182, which leaves 10 of the 192 for the platform index and the terminator.
constexpr size_t MAX_FLAG_LENGTH = 160;
/// An encoded flag, '~', a hash, '_', a platform index and a terminator.
constexpr size_t AREA_NAME_SIZE = 192;

// Laid over the mapped bytes, so every member has a fixed place. The size check holds for exactly
// 25 platforms: 4 + 25 * 8 + 25 * 192 + 4896 + 25 * 4 = 10,000. One more platform must take its
// 204 bytes from `unused`, and this moves the members for everyone who maps the directory.
struct DirectoryLayout {
    struct Entry {
        int32_t platID;
        uint32_t offset;  ///< of the area in the object of its name: 0
    };

    uint32_t count;
    Entry entries[PLATFORMS];
    char areaNames[PLATFORMS][AREA_NAME_SIZE];  ///< of entry k, since the flag may have changed in between
    char unused[4896];
    // Indexed by platform ID, whereas entries and areaNames go by the order in which areas were
    // listed.
    uint32_t clearings[PLATFORMS];  ///< tells the other users of an area that their indexes are void
};
static_assert(sizeof(DirectoryLayout) == DIRECTORY_SIZE);

// The assertion below pins the record to 200 bytes: 8 + 14,999 * 200 = 2,999,808 fits into the
// area, and another record would pass its end by 8 bytes.
struct AreaLayout {
    uint32_t count;
    uint32_t used;
    TreeNodeRecord records[CSharedStore::MAX_RECORDS];
};
static_assert(sizeof(AreaLayout) <= AREA_SIZE && sizeof(AreaLayout) + sizeof(TreeNodeRecord) > AREA_SIZE);

template <class Layout>
Layout& LayoutOf(const CFileMapping& mapping) {
    return *reinterpret_cast<Layout*>(mapping.View().data());
}

/// The flag as a part of a file name. '_' and '.' are encoded too, as they set the parts of our names apart.
std::string EncodeFlag(std::string_view flag) {
    std::string encoded;
    uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
    for (const uint8_t c : flag) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
        // "a_b" becomes "a%5Fb". '%' is not plain either and becomes "%25", so two different flags
        // cannot give the same text here.
        encoded += plain ? std::string(1, static_cast<char>(c)) : Format("%%%02X", c);
        hash = (hash ^ c) * 0x100000001B3;
    }
    // Flags that agree in their first 160 encoded characters are told apart by the hash, which
    // covers all bytes of the original flag. The cut may fall inside an escape, which does no harm
    // because names are never decoded.
    return encoded.size() <= MAX_FLAG_LENGTH ? encoded
                                             : encoded.substr(0, MAX_FLAG_LENGTH) + "~" + std::to_string(hash);
}

/// What the directory gives as an area's name, if it could be one of ours.
std::optional<std::string> StoredAreaName(const char (&field)[AREA_NAME_SIZE]) {
    const std::string_view name = FieldText(field);
    // The field is shared memory and may hold anything. A name that fills all 192 bytes has no
    // terminator, and the one slash of an object name is the one that ObjectName puts in front.
    if (name.empty() || name.size() == AREA_NAME_SIZE || name.find('/') != name.npos) return std::nullopt;
    return std::string(name);
}

// The effective user ID is part of the name, so stores of different users do not meet.
std::string ObjectName(const std::string& name) {
    return Format("/wendrel.%u.%s", geteuid(), name.c_str());
}

std::string DirectoryName(const std::string& flag) {
    return ObjectName("Sarnex" + flag);
}

std::string UsersName(const std::string& flag) {
    return DirectoryName(flag) + ".users";
}

}  // namespace

/// One platform's records, with this process's indexes of them. Used under the store's lock.
class CSharedStore::CArea {
public:
    explicit CArea(std::unique_ptr<CFileMapping> mapping)
        : m_mapping(std::move(mapping)), m_shared(LayoutOf<AreaLayout>(*m_mapping)) {}

    /// Brings the indexes up to what any process has written. Records are only appended, until a clearing.
    void CatchUp(uint32_t clearings) {
        // The shared count is limited before use, as a larger one would lead the loop past the
        // last record.
        const uint32_t count = std::min<uint32_t>(m_shared.count, MAX_RECORDS);
        // The count alone cannot show a clearing: if another process clears 5 records and adds 7,
        // it has only grown from 5 to 7, yet slots 0 to 4 hold new records. The changed counter
        // reveals it, and all slots are indexed again.
        if (std::exchange(m_clearings, clearings) != clearings || count < m_count) {
            m_byId.clear();
            m_byParent.clear();
            m_count = 0;
        }
        // Slots are indexed in rising order, so each list in the indexes runs from the oldest
        // record to the newest.
        for (; m_count < count; ++m_count) {
            const TreeNodeRecord record = Read(m_count);
            m_byId[record.id].push_back(m_count);
            m_byParent[record.parentid].push_back(m_count);
        }
    }

    size_t Count() const { return m_count; }
    // The span points into the index, so use it before the next CatchUp, which may grow or drop
    // the list.
    std::span<const uint32_t> SlotsOfId(std::string_view id) const { return Slots(m_byId, id); }
    std::span<const uint32_t> SlotsOfParent(std::string_view id) const { return Slots(m_byParent, id); }

    TreeNodeRecord Read(uint32_t slot) const {
        TreeNodeRecord record = m_shared.records[slot];
        for (std::span field : std::initializer_list<std::span<char>>{record.id, record.parentid, record.nodetype,
                                                                      record.devicetype, record.name}) {
            // Ends every text within its field, whatever another process wrote there. The index
            // keys and the comparisons rely on it.
            field.back() = '\0';
        }
        return record;
    }

    void Write(uint32_t slot, TreeNodeRecord record) {
        // The record's own distance from the start of the area: slot 2 lies at 8 + 2 * 200 = 408.
        record.self = offsetof(AreaLayout, records) + slot * sizeof(record);
        m_shared.records[slot] = record;
    }

    // Needs a CatchUp under the same lock, since m_count is taken as the first free slot. The new
    // record is not indexed here; the next CatchUp finds it like one from another process.
    bool Append(const TreeNodeRecord& record) {
        if (m_count == MAX_RECORDS) return false;
        Write(m_count, record);
        m_shared.count = m_count + 1;
        m_shared.used = (m_count + 1) * sizeof(record);
        return true;
    }

    // Zeroes the shared count along with the records. The private indexes stay as they are until
    // CatchUp sees the new clearing counter.
    void Clear() { std::ranges::fill(m_mapping->View(), std::byte{}); }

private:
    using Index = std::unordered_map<std::string, std::vector<uint32_t>>;

    static std::span<const uint32_t> Slots(const Index& index, std::string_view key) {
        const auto found = index.find(std::string(key));
        return found == index.end() ? std::span<const uint32_t>() : found->second;
    }

    const std::unique_ptr<CFileMapping> m_mapping;
    AreaLayout& m_shared;
    Index m_byId, m_byParent;
    uint32_t m_count = 0;
    uint32_t m_clearings = 0;
};

CSharedStore::CLock::CLock(CSharedStore& store) : m_store(store) {
    // Only the outermost lock reaches the system, so operations can nest inside a caller's lock.
    // Without a directory just the depth is counted.
    if (store.m_lockDepth++ == 0 && store.m_directory) store.m_directory->Lock(LOCK_EX);
}

CSharedStore::CLock::~CLock() {
    if (--m_store.m_lockDepth == 0 && m_store.m_directory) m_store.m_directory->Lock(LOCK_UN);
}

std::shared_ptr<CSharedStore> CSharedStore::GetInstance(std::string_view gonlyFlag) {
    // A weak pointer, so the store is closed with its last holder and a later call makes a new
    // one, then with that call's flag for the directory.
    static std::weak_ptr<CSharedStore> instance;
    auto store = instance.lock();
    if (!store) instance = store = std::make_shared<CSharedStore>(gonlyFlag);
    store->SetAreaFlag(gonlyFlag);
    return store;
}

CSharedStore::CSharedStore(std::string_view gonlyFlag) : m_flag(EncodeFlag(gonlyFlag)), m_areaFlag(m_flag) {
    // The last user of the directory may remove it between our opening and our locking it.
    while (!m_users && (m_directory = CFileMapping::Open(DirectoryName(m_flag), DIRECTORY_SIZE))) {
        const CLock lock(*this);
        // The object we locked has lost its name, and newcomers would open another one. Leaving
        // the scope unlocks it, and the loop opens or makes the directory anew.
        if (m_directory->IsRemoved()) continue;
        Join();
        break;
    }
    // Either both mappings are open or neither is. The other methods test only m_directory and
    // rely on this.
    if (!m_users) m_directory.reset();
}

// Call it with the directory locked: changing the users lock from exclusive to shared need not be
// one step, and the directory lock keeps others from joining or leaving in between.
void CSharedStore::Join() {
    m_users = CFileMapping::Open(UsersName(m_flag), 0);
    if (!m_users) return;
    if (m_users->Lock(LOCK_EX | LOCK_NB)) {  // alone: whatever is there was left by a crash
        // Must come before the directory is zeroed, as the names of the areas are read from it.
        RemoveAreas();
        LayoutOf<DirectoryLayout>(*m_directory) = {};
    }
    m_users->Lock(LOCK_SH);
}

CSharedStore::~CSharedStore() {
    if (!m_directory) return;
    const CLock lock(*this);
    // Succeeds only if no other store holds its shared lock, that is, if this is the last one.
    if (m_users->Lock(LOCK_EX | LOCK_NB)) {
        RemoveAreas();
        CFileMapping::Remove(UsersName(m_flag));
        CFileMapping::Remove(DirectoryName(m_flag));
    }
    m_users.reset();  // under the lock, or two that leave together would each count on the other to clean up
}

void CSharedStore::SetAreaFlag(std::string_view gonlyFlag) {
    m_areaFlag = EncodeFlag(gonlyFlag);
}

void CSharedStore::RemoveAreas() const {
    const auto& directory = LayoutOf<DirectoryLayout>(*m_directory);
    // Goes through all fields, whatever the count says, since Area writes the name before it
    // raises the count.
    for (const auto& field : directory.areaNames) {
        if (const auto name = StoredAreaName(field)) CFileMapping::Remove(ObjectName(*name));
    }
    // Also catches an area that was made but not yet listed when its maker died, as far as it
    // bears this store's flag.
    for (int platID = 0; platID <= MAX_PLAT_ID; ++platID) CFileMapping::Remove(ObjectName(AreaName(m_flag, platID)));
}

std::string CSharedStore::AreaName(const std::string& flag, int platID) {
    return Format("%s_%d", flag.c_str(), platID);
}

// Gives the platform's area with its indexes up to date, or null. Call it under the lock, and anew
// in each operation, because only this call notices what others have written.
CSharedStore::CArea* CSharedStore::Area(int platID, bool create) {
    if (!m_directory || !IsPlatformIndex(platID)) return nullptr;
    auto& directory = LayoutOf<DirectoryLayout>(*m_directory);
    auto& area = m_areas[platID];
    if (!area) {
        // For an unlisted platform the search ends at entries.size(), which is also the first free
        // position: with 3 listed, the new one gets index 3 and the count becomes 4.
        const std::span entries(directory.entries, std::min<size_t>(directory.count, PLATFORMS));
        const auto entry = std::ranges::find(entries, platID, &DirectoryLayout::Entry::platID);
        const bool listed = entry != entries.end();
        if (!listed && (!create || entries.size() == PLATFORMS)) return nullptr;
        // A new area is named after the flag of the latest Initialize; a listed one, as its maker named it.
        const size_t index = entry - entries.begin();
        const auto name = listed ? StoredAreaName(directory.areaNames[index]) : AreaName(m_areaFlag, platID);
        if (!name) return nullptr;
        auto mapping = CFileMapping::Open(ObjectName(*name), AREA_SIZE);
        if (!mapping) return nullptr;
        area = std::make_unique<CArea>(std::move(mapping));
        if (!listed) {
            directory.entries[index] = {.platID = platID, .offset = 0};
            SetField(directory.areaNames[index], *name);
            // Raised last, when entry and name are complete.
            directory.count = entries.size() + 1;
        }
    }
    area->CatchUp(directory.clearings[platID]);
    return area.get();
}

std::optional<TreeNodeRecord> CSharedStore::AddRecord(int platID, const TreeNodeRecord& record) {
    const CLock lock(*this);
    CArea* area = Area(platID, true);
    if (!area) return std::nullopt;
    // The same ID under another parent is a record of its own, so both ID and parent must agree
    // for a renewal.
    for (const uint32_t slot : area->SlotsOfId(record.Id())) {
        const TreeNodeRecord stored = area->Read(slot);
        if (stored.ParentId() != record.ParentId()) continue;
        TreeNodeRecord renewed = record;
        // A renewal brings new data for the node itself; that its children were already delivered
        // must not be forgotten with it.
        if (stored.childrenMark == MARK_DELIVERED) renewed.childrenMark = renewed.secondMark = MARK_DELIVERED;
        // Written in place, so the record keeps its age among its siblings, the indexes stay
        // right, and a full area can still be renewed.
        area->Write(slot, renewed);
        return renewed;
    }
    return area->Append(record) ? std::optional(record) : std::nullopt;
}

// A cleared area is still listed and gives 0, which differs from nothing for a platform without
// one.
std::optional<size_t> CSharedStore::FindArea(int platID) {
    const CLock lock(*this);
    const CArea* area = Area(platID);
    return area ? std::optional(area->Count()) : std::nullopt;
}

std::optional<TreeNodeRecord> CSharedStore::FindRecord(int platID, std::string_view id) {
    const CLock lock(*this);
    const CArea* area = Area(platID);
    if (!area) return std::nullopt;
    // A device that was removed from one group may since have been delivered in another.
    std::optional<TreeNodeRecord> record;
    // Stops at the first record that is not removed. If all are removed, the copy from the last
    // slot is what remains.
    for (const uint32_t slot : area->SlotsOfId(id)) {
        record = area->Read(slot);
        if (!record->IsRemoved()) break;
    }
    return record;
}

// Gives a removed record too, so the caller has to look at its status.
std::optional<TreeNodeRecord> CSharedStore::FindRecord(int platID, std::string_view id, std::string_view parentId) {
    const CLock lock(*this);
    if (const CArea* area = Area(platID)) {
        for (const uint32_t slot : area->SlotsOfId(id)) {
            if (TreeNodeRecord record = area->Read(slot); record.ParentId() == parentId) return record;
        }
    }
    return std::nullopt;
}

std::vector<TreeNodeRecord> CSharedStore::FindChildren(int platID, std::string_view parentId) {
    const CLock lock(*this);
    std::vector<TreeNodeRecord> children;
    if (const CArea* area = Area(platID)) {
        for (const uint32_t slot : area->SlotsOfParent(parentId)) children.push_back(area->Read(slot));
    }
    std::erase_if(children, std::mem_fn(&TreeNodeRecord::IsRemoved));
    return children;
}

// Runs `change` on a copy of each record, one per parent that lists the ID, and writes it back
// under the lock. A changed ID or parent would go unnoticed by the indexes, which do not look at a
// slot twice.
void CSharedStore::Update(int platID, std::string_view id, const std::function<void(TreeNodeRecord&)>& change) {
    const CLock lock(*this);
    CArea* area = Area(platID);
    if (!area) return;
    for (const uint32_t slot : area->SlotsOfId(id)) {
        TreeNodeRecord record = area->Read(slot);
        change(record);
        area->Write(slot, record);
    }
}

bool CSharedStore::ClearArea(int platID) {
    const CLock lock(*this);
    CArea* area = Area(platID);
    if (!area) return false;
    // Raised for every store, this one included: its own indexes are dropped at the next call of
    // Area.
    ++LayoutOf<DirectoryLayout>(*m_directory).clearings[platID];
    area->Clear();
    return true;
}
