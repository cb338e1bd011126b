#include "controls/config/stores/user_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "controls/config/stores/parsing.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LAST_LOGIN_FILE = "lastInfo";
constexpr size_t MAX_SETTING_BYTES = 4999;
constexpr char PART_SEPARATOR = '\x06';
// The files hold passwords that are only scrambled.
constexpr mode_t PRIVATE_FILE = 0600;
constexpr mode_t PRIVATE_FOLDER = 0700;

bool IsFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool MakePrivateFolder(const fs::path& path) {
    if (mkdir(path.c_str(), PRIVATE_FOLDER) != 0 && !IsFolder(path)) return false;
    chmod(path.c_str(), PRIVATE_FOLDER);
    return true;
}

/// Keeps a second client from changing a store between our reading and our writing. Never waits.
class CFolderLock {
public:
    explicit CFolderLock(const fs::path& folder) : m_folder(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        m_inUse = m_folder && flock(m_folder.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    bool InUse() const { return m_inUse; }

private:
    CFileDescriptor m_folder;
    bool m_inUse;
};

bool IsSetting(std::string_view key, std::string_view value) {
    return IsStorable(key) && IsStorable(value) && value.size() <= MAX_SETTING_BYTES;
}

/// The user-settings store: records that were scrambled one by one. What cannot be read, because of damage or
/// another seed, is kept, behind the rest so that it swallows no new record.
class CSettingsStore {
public:
    CSettingsStore(std::string_view hex, const CPwdScrambler& scrambler) : m_scrambler(scrambler) {
        const std::string bytes = CPwdScrambler::FromHex(hex);
        const char mark = static_cast<char>(VALUE_MARK ^ scrambler.Key());
        size_t start = 0;
        for (size_t opening; (opening = bytes.find(mark, start + 1)) != bytes.npos;) {
            const size_t closing = bytes.find(mark, opening + 1);
            if (closing == bytes.npos) break;
            m_records.push_back(scrambler.Toggle(bytes.substr(start, closing + 1 - start)));
            start = closing + 1;
        }
        m_rest = scrambler.Toggle(bytes.substr(start));
    }

    std::optional<std::string_view> Value(std::string_view key) const {
        const auto found = Find(key);
        return found == m_records.end() ? std::nullopt : std::optional(FirstMarkedValue(*found));
    }

    void Replace(std::string_view key, std::optional<std::string_view> value) {
        if (const auto found = Find(key); found != m_records.end()) m_records.erase(found);
        if (value) m_records.push_back(MarkedRecord(key, *value));
    }

    bool Save(const fs::path& file) const {
        std::string hex;
        for (const auto& record : m_records) hex += m_scrambler.Scramble(record);
        return ReplaceFile(file, hex + m_scrambler.Scramble(m_rest), PRIVATE_FILE);
    }

private:
    std::vector<std::string>::const_iterator Find(std::string_view key) const {
        const std::string start = KeyMarker(key) + VALUE_MARK;
        return std::ranges::find_if(m_records, [&](const std::string& record) { return record.starts_with(start); });
    }

    const CPwdScrambler& m_scrambler;
    std::vector<std::string> m_records;
    std::string m_rest;
};

}  // namespace

std::optional<std::string> ReadWritableFile(const fs::path& path) {
    return access(path.c_str(), W_OK) == 0 ? ReadWholeFile(path) : std::nullopt;
}

CUserFiles::CUserFiles(const fs::path& root, CPwdScrambler scrambler) : m_scrambler(scrambler) {
    if (root.empty()) return;
    m_userInfo = root / "UserInfo";
    MakePrivateFolder(m_userInfo);
}

void CUserFiles::CheckDir(std::string_view name) {
    if (m_userInfo.empty() || !IsPlainName(name)) return;
    const fs::path user = m_userInfo / name;
    // Chosen even if its folders cannot be made, so that the stores then fail rather than serve the user before.
    m_storeFolder = user / "CurFile/Config";
    for (const fs::path& folder : {m_userInfo, user, user / "CurFile", m_storeFolder}) {
        if (!MakePrivateFolder(folder)) return;
    }
}

fs::path CUserFiles::StoreFile(const char* name) const {
    return m_storeFolder.empty() ? fs::path() : m_storeFolder / name;
}

bool CUserFiles::HasStoreFolder() const {
    return IsFolder(m_storeFolder);
}

std::optional<std::string> CUserFiles::ReadStore(const fs::path& file) {
    if (!HasStoreFolder()) return {};
    auto content = ReadWritableFile(file);
    if (!content) m_lastError = CONFIG_ERROR_CANNOT_OPEN;
    return content;
}

std::optional<std::string> CUserFiles::ReadSettings() {
    if (m_storeFolder.empty()) m_lastError = CONFIG_ERROR_NO_USER;
    return ReadStore(SettingsFile());
}

std::optional<std::string> CUserFiles::GetString(std::string_view key) {
    const auto hex = key.empty() ? std::nullopt : ReadSettings();
    return hex ? NullIfEmpty(TrimBlanks(CSettingsStore(*hex, m_scrambler).Value(key).value_or(""))) : std::nullopt;
}

bool CUserFiles::SaveString(std::string_view key, std::string_view value) {
    const CFolderLock lock(m_storeFolder);
    if (!IsSetting(key, value) || !HasStoreFolder() || lock.InUse()) return false;
    const auto hex = ReadWritableFile(SettingsFile());
    if (!hex && errno != ENOENT) return false;

    CSettingsStore store(hex.value_or(""), m_scrambler);
    const auto old = store.Value(key);
    if (old == value) return true;
    // Pages know this code as the trace of a replaced value.
    if (old) m_lastError = CONFIG_ERROR_ALREADY_OPEN;
    store.Replace(key, value);
    return store.Save(SettingsFile());
}

bool CUserFiles::DelString(std::string_view key) {
    return !key.empty() && ReplaceSetting(key, std::nullopt);
}

bool CUserFiles::ModString(std::string_view key, std::string_view value) {
    return IsSetting(key, value) && ReplaceSetting(key, value);
}

bool CUserFiles::ReplaceSetting(std::string_view key, std::optional<std::string_view> value) {
    const CFolderLock lock(m_storeFolder);
    if (lock.InUse()) m_lastError = CONFIG_ERROR_CANNOT_OPEN;
    const auto hex = lock.InUse() ? std::nullopt : ReadSettings();
    if (!hex) return false;
    CSettingsStore store(*hex, m_scrambler);
    if (!store.Value(key)) return false;
    store.Replace(key, value);
    return store.Save(SettingsFile());
}

bool CUserFiles::SaveLastInfo(std::string_view key, std::string_view value) {
    return IsStorable(key) && IsStorable(value) && MakePrivateFolder(m_userInfo) &&
           ReplaceFile(m_userInfo / LAST_LOGIN_FILE, m_scrambler.Scramble(MarkedRecord(key, value)), PRIVATE_FILE);
}

std::optional<std::string> CUserFiles::GetLastInfo(std::string_view key) {
    if (key.empty() || m_userInfo.empty()) return {};
    const std::string record = m_scrambler.Unscramble(ReadWholeFile(m_userInfo / LAST_LOGIN_FILE).value_or(""));
    auto value = Contains(record, KeyMarker(key)) ? NullIfEmpty(FirstMarkedValue(record)) : std::nullopt;
    if (value) m_savedUsers.Read(*value);
    return value;
}

std::string CUserFiles::SelectUser(std::string_view prefix, std::string_view loginType) const {
    return m_savedUsers.Select(prefix, loginType);
}

std::optional<std::string> CUserFiles::TakeEquipment(std::string& store, std::string_view key) {
    const std::string marker = KeyMarker(key);
    const size_t start = IsStorable(key) ? store.find(marker) : store.npos;
    if (start == store.npos) {
        m_lastError = CONFIG_ERROR_NO_SUCH_KEY;
        return {};
    }
    // Through the mark that closes the value; a record that has lost it reaches to the end.
    const size_t opening = store.find(VALUE_MARK, start + marker.size());
    const size_t closing = opening == store.npos ? opening : store.find(VALUE_MARK, opening + 1);
    const size_t length = (closing == store.npos ? store.size() : closing + 1) - start;
    const std::string record = store.substr(start, length);
    store.erase(start, length);
    return std::string(TrimBlanks(FirstMarkedValue(record)));
}

bool CUserFiles::WriteEquipment(std::string_view store) {
    const bool written = ReplaceFile(EquipmentFile(), store, PRIVATE_FILE);
    if (!written) m_lastError = CONFIG_ERROR_CANNOT_OPEN;
    return written;
}

std::optional<std::string> CUserFiles::GetContent(std::string_view key) {
    auto store = key.empty() ? std::nullopt : ReadStore(EquipmentFile());
    return store ? NullIfEmpty(TakeEquipment(*store, key).value_or("")) : std::nullopt;
}

bool CUserFiles::DelContent(std::string_view key) {
    const CFolderLock lock(m_storeFolder);
    if (lock.InUse()) m_lastError = CONFIG_ERROR_CANNOT_OPEN;
    auto store = key.empty() || lock.InUse() ? std::nullopt : ReadStore(EquipmentFile());
    return store && TakeEquipment(*store, key) && WriteEquipment(*store);
}

bool CUserFiles::SaveContent(std::string_view key, std::string_view value, bool overwrite) {
    const bool removing = overwrite && value.empty();
    if (!IsStorable(key) || m_storeFolder.empty()) return false;
    // Nothing to append to the old value, which is looked for all the same.
    if (!overwrite && value.empty()) return GetContent(key), false;
    if (!removing && !IsStorable(value)) return false;
    if (!HasStoreFolder()) return removing;

    const CFolderLock lock(m_storeFolder);
    if (lock.InUse()) return false;
    auto store = ReadStore(EquipmentFile());
    if (!store && errno != ENOENT) return false;
    const auto old = store ? TakeEquipment(*store, key) : std::nullopt;
    if (removing) return !old || WriteEquipment(*store);

    const std::string whole = (overwrite ? "" : old.value_or("") + PART_SEPARATOR) + std::string(value);
    const std::string replaced = store.value_or("") + MarkedRecord(key, whole);
    // Only a failed removal of the old record is an error of the store; a failed append is only the answer.
    return old ? WriteEquipment(replaced) : ReplaceFile(EquipmentFile(), replaced, PRIVATE_FILE);
}
