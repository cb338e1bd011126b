/*
 * Judges what a soak client leaves on disk and how much its process holds. CheckRecording first
 * looks at the raw bytes for a whole first frame and only then lets the middleware's own reader
 * run through the file. SettingsAreWhole reads the stored login and the settings back through the
 * classes that the client uses or ships with. ReadProcess takes its figures from /proc. Failures
 * come back as results or as a text in fault.
 */
#include "soak/checks.h"

#include <charconv>
#include <fstream>

#include "controls/config/stores/user_files.h"
#include "middleware/media/media_results.h"
#include "middleware/media/tq8_record_file.h"
#include "middleware/runtime/ini_config.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

// Where the first frame's head begins in a recording.
constexpr uint64_t HEADER_SIZE = 53067;
constexpr size_t FRAME_HEAD_SIZE = 24;
/// Larger than any frame that the middleware accepts.
constexpr size_t FRAME_BUFFER = 1 << 20;

/// Whether the file holds its first frame whole. A writer starts a recording with a key frame.
bool HoldsFirstFrame(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> head(FRAME_HEAD_SIZE);
    in.seekg(HEADER_SIZE);
    // Seeking beyond the end is no error by itself, so this read is what catches a missing or too
    // short file.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    const auto frame = KRO_MEDIA_FRAME_HEADER::Read(head);
    std::error_code error;
    const uint64_t size = fs::file_size(file, error);
    // The 64-bit header size comes first, so the whole sum is made in 64 bits. A first frame of
    // 7500 video bytes and no audio needs a file of at least 60591 bytes.
    return !error && HEADER_SIZE + FRAME_HEAD_SIZE + frame.nVideoSize + frame.nAudioSize <= size;
}

fs::path ProcFolder(pid_t process) {
    return process ? fs::path("/proc") / std::to_string(process) : fs::path("/proc/self");
}

size_t EntriesIn(const fs::path& folder) {
    std::error_code error;
    size_t count = 0;
    // The error_code forms do not throw: a process that has ended gives 0 or the entries counted
    // so far. For this process's own fd folder, the descriptor that the iterator holds is counted
    // too.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

}  // namespace

RecordingCheck CheckRecording(const fs::path& file) {
    RecordingCheck check{.hasKeyFrame = HoldsFirstFrame(file)};
    // The fault stays empty here, so a caller must look at hasKeyFrame before it takes a false
    // plays for damage.
    if (!check.hasKeyFrame) return check;
    const TQ8_FILE_INIT_PARAM param{.path = file};
    CTQ8RecordFile reader;
    RECORD_FILE_INFO info{};
    // Each step runs only if the one before it succeeded, so result keeps the first error. Reading
    // begins after the second Open.
    uint32_t result = reader.Open(param);
    if (result == RAVO_OK) result = reader.ParseFile(info);
    if (result == RAVO_OK) result = reader.Open(param);
    std::vector<uint8_t> buffer(FRAME_BUFFER);
    RECORD_FRAME_INFO frame{};
    while (result == RAVO_OK && (result = reader.ReadOneFrame(buffer, frame)) == RAVO_OK) ++check.frames;
    // The loop ends on any result but RAVO_OK; only the end of the file, after at least one frame,
    // counts as playing.
    check.plays = result == RAVO_ERROR_IEGRESS_END_OF_FILE && check.frames > 0;
    if (!check.plays) check.fault = Format("0x%X after %zu frames", result, check.frames);
    return check;
}

bool SettingsAreWhole(const fs::path& base, std::string& fault) {
    CUserFiles userFiles(base / "UserInfo", CPwdScrambler());
    const auto step = userFiles.GetLastInfo("soak");
    uint64_t number = 0;
    // No UserInfo folder means that no login was saved yet, which is fine. Otherwise the number
    // must reach to the end of the text: "120" passes, while "12x" stops at the x.
    if (fs::exists(base / "UserInfo") &&
        (!step ||
         std::from_chars(step->data(), step->data() + step->size(), number).ptr != step->data() + step->size())) {
        fault = "the last login is damaged";
        return false;
    }
    CINIConfig config;
    if (config.Load(base / "conf/RAVO.ini") != 0) {
        fault = "RAVO.ini cannot be read";
        return false;
    }
    static const std::pair<const char*, const char*> NEEDED[] = {
        {"LOG_CFG", "LogLM"},
        {"FUNTIONTYPE_CFG", "FunctionType"},
        {"EncoderType_SoftDecoder", "0x30"},
        {"Local_Record_Limit", "LocalRecordLimitType"},
        {"Local_Record_Limit", "LocalRecordMaxSecond"},
        {"VIDEO_DATA_DISTRIBUTE_PORR_RANGE", "PortEnd"},
        {"REMOTE_DECODER_LISTEN_PORT", "AuthKey"},
    };
    // Only the presence of a key is checked, not its value, and the first one missing is reported.
    for (const auto& [section, key] : NEEDED) {
        std::string value;
        if (config.GetValue(section, key, value) != 0) {
            fault = Format("RAVO.ini lacks [%s] %s", section, key);
            return false;
        }
    }
    return true;
}

ProcessReading ReadProcess(pid_t process) {
    const fs::path folder = ProcFolder(process);
    ProcessReading reading{.descriptors = EntriesIn(folder / "fd"), .threads = EntriesIn(folder / "task")};
    std::ifstream rollup(folder / "smaps_rollup");
    // Takes the first word of each line and drops the rest, unit included. "Pss: 45210 kB" gives
    // 45.21. If the file cannot be opened, both figures stay 0.
    for (std::string name; rollup >> name;) {
        double kilobytes = 0;
        if (name == "Pss:" && rollup >> kilobytes) reading.pssMegabytes = kilobytes / 1000;
        if (name == "Pss_Anon:" && rollup >> kilobytes) reading.anonMegabytes = kilobytes / 1000;
        rollup.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return reading;
}
