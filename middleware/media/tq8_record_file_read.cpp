/*
 * Takes a TQ8 recording apart for playback, forward, backward or from a chosen second. Parsing
 * comes first: it keeps the header and section times in the object and closes the file, so the
 * read and seek calls need both that parsed state and an open file. Positions are explicit
 * offsets: one marks the next forward read, the other bounds backward play, and a successful read
 * or seek updates them. Seeking picks one of three searches by the file's feature, and each walks
 * frame headers from a starting offset to the target.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "middleware/media/fail.h"
#include "middleware/media/tq8_record_file.h"

namespace {

constexpr uint32_t DEFAULT_ENCODER_TYPE = 0x30;

}  // namespace

// The first success is kept, and later calls copy it without needing an open file. The file is
// closed after parsing whether or not that worked, so the parsed state must outlive Close.
uint32_t CTQ8RecordFile::ParseFile(RECORD_FILE_INFO& fileInfo) {
    if (!m_fileInfo) {
        if (!m_file || m_param.bWrite) {
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_FILE_NOT_OPEN, "CTQ8RecordFile::ParseFile File is not open yet");
        }
        const uint32_t ulResult = ReadFileHeader();
        Close();
        if (ulResult != RAVO_OK) return ulResult;
    }
    fileInfo = *m_fileInfo;
    return RAVO_OK;
}

// Sets m_fileInfo last, so a failure on the way never makes the file count as parsed, even though
// m_header may already be replaced.
uint32_t CTQ8RecordFile::ReadFileHeader() {
    std::vector<uint8_t> bytes(TQ8_HEADER_SIZE);
    struct stat status {};
    if (ReadAt(0, bytes) != RAVO_OK || fstat(m_file.Get(), &status) != 0) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_READ_FAILED, "CTQ8RecordFile::Open ReadFileHeader Failed");
    }
    auto header = TQ8_FILE_HEADER::Read(bytes);
    if (!header) return RAVO_ERROR_IEGRESS_SECTION_COUNT;
    m_header = std::move(*header);

    RECORD_FILE_INFO info{.ulSupportBackPlay = m_header.FileFeature == enKeyFrameTableFile};
    for (TQ8_SECTION& section : m_header.sections) {
        // A file that was cut off may lack later sections, and even its first frame, but not the place for it.
        const bool bFirst = info.ulSectionCount == 0;
        // Preset from the file header because ReadFrameHeader leaves the frame untouched at the
        // end of the file; the encoder type can then still be found for a recording without
        // frames.
        KRO_MEDIA_FRAME_HEADER frame{.usVideoEncodeFormat = m_header.usVideoEncodeFormat};
        // Only READ_FAILED rejects a section here, which includes an offset inside the file
        // header. For the first section an offset equal to the file size still passes, one byte
        // more does not.
        if (ReadFrameHeader(section.FileOff, frame) == RAVO_ERROR_IEGRESS_READ_FAILED ||
            (bFirst && section.FileOff > status.st_size)) {
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_READ_FAILED, "CTQ8RecordFile::ParseFile Section wrong,FileOff=%u",
                              section.FileOff);
        }
        if (bFirst) {
            info.ulEncodeType = GetEncoderTypeByVideoEncodeFormat(frame.usVideoEncodeFormat).value_or(0);
        }
        // Stored in m_header through the reference; SecondOf later measures every frame of the
        // section from this tick.
        section.FirstFrameTimeTick = frame.nTimeTick;
        info.stTimeSpan[info.ulSectionCount++] = {section.ulStartTime, section.ulEndTime};
    }
    m_ullReadOffset = m_header.sections.front().FileOff;
    m_fileInfo = info;
    return RAVO_OK;
}

std::optional<uint32_t> CTQ8RecordFile::GetEncoderTypeByVideoEncodeFormat(uint32_t ulVideoEncodeFormat) const {
    if (!m_param.pINIConfig) {
        return MEDIA_FAIL(std::nullopt, "CTQ8RecordFile::GetEncoderTypeByVideoEncodeFormat m_pINIConfig is NULL");
    }
    const ENCODER_TYPE_ENTRY entry = ReadEncoderType(*m_param.pINIConfig, ulVideoEncodeFormat);
    if (entry.ulEncoderType) return *entry.ulEncoderType;
    LOG_ERROR(
        "CSoftDecoderEgress::GetEncoderTypeByVideoEncodeFormat Failed to read ini file lReadRet=%d,Use Defalut 0x%x "
        "Encoder",
        entry.lReadRet, DEFAULT_ENCODER_TYPE);
    return DEFAULT_ENCODER_TYPE;
}

// The default for `where` is evaluated at the call, so the log line points to the calling method
// and not to this one.
uint32_t CTQ8RecordFile::CheckReadable(const char* pszNotOpen, std::source_location where) const {
    if (!m_file || m_param.bWrite) {
        LOG_FROM(where, LOG_LEVEL_ERROR, "%s", pszNotOpen);
        return RAVO_ERROR_IEGRESS_FILE_NOT_OPEN;
    }
    return m_fileInfo ? RAVO_OK : MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CTQ8RecordFile m_pSectionInfo is NULL");
}

// Loops because pread may return less than was asked: of 100 bytes, 60 may come first and the
// other 40 are then read 60 further on. When the file ends early the buffer may be partly filled.
// The descriptor's own position is not used.
uint32_t CTQ8RecordFile::ReadAt(uint64_t ullOffset, std::span<uint8_t> buffer) const {
    while (!buffer.empty()) {
        const ssize_t lCount = TEMP_FAILURE_RETRY(pread(m_file.Get(), buffer.data(), buffer.size(), ullOffset));
        if (lCount <= 0) return lCount == 0 ? RAVO_ERROR_IEGRESS_END_OF_FILE : RAVO_ERROR_IEGRESS_READ_FAILED;
        buffer = buffer.subspan(lCount);
        ullOffset += lCount;
    }
    return RAVO_OK;
}

// Callers rely on the two failures being distinct: END_OF_FILE means no frame is there,
// READ_FAILED a bad offset or a failed read. The frame is written only on success.
uint32_t CTQ8RecordFile::ReadFrameHeader(uint64_t ullOffset, KRO_MEDIA_FRAME_HEADER& frame) const {
    if (ullOffset < m_header.Size()) return RAVO_ERROR_IEGRESS_READ_FAILED;
    uint8_t bytes[FRAME_HEADER_SIZE];
    if (const uint32_t ulResult = ReadAt(ullOffset, bytes)) return ulResult;
    // A power cut can leave zeros where the last frames were to go; they would read as millions of empty frames.
    if (std::ranges::count(bytes, 0) == FRAME_HEADER_SIZE) return RAVO_ERROR_IEGRESS_END_OF_FILE;
    frame = KRO_MEDIA_FRAME_HEADER::Read(bytes);
    return RAVO_OK;
}

// Reads the header first to learn the length, then the whole frame, header included, from the same
// offset. The read offset moves only after both reads succeed, so a failed call leaves the
// position where it was.
uint32_t CTQ8RecordFile::ReadFrame(uint64_t ullOffset, std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) {
    KRO_MEDIA_FRAME_HEADER frame;
    if (const uint32_t ulResult = ReadFrameHeader(ullOffset, frame)) return ulResult;
    if (frame.Length() > buffer.size()) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_READ_FAILED,
                          "CTQ8RecordFile::ReadOneFrame Frame of %lu bytes is too large", frame.Length());
    }
    if (const uint32_t ulResult = ReadAt(ullOffset, buffer.first(frame.Length()))) return ulResult;
    m_ullReadOffset = ullOffset + frame.Length();

    // The last section in the table that starts at or before the frame wins. With sections at 1000
    // and 5000, a frame at 4000 belongs to the first and one at 6000 to the second.
    const TQ8_SECTION* pSection = &m_header.sections.front();
    for (const TQ8_SECTION& section : m_header.sections) {
        if (section.FileOff <= ullOffset) pSection = &section;
    }
    frameInfo = {frame, SecondOf(*pSection, frame.nTimeTick)};
    return RAVO_OK;
}

// Counts from the start of the first section, so gaps between sections are included. With sections
// starting at 100 and 160, a frame 2500 ticks into the second gives 60 + 2 = 62.
uint32_t CTQ8RecordFile::SecondOf(const TQ8_SECTION& section, uint32_t ulTick) const {
    return section.ulStartTime - m_header.sections.front().ulStartTime +
           TicksBetween(section.FirstFrameTimeTick, ulTick) / 1000;
}

uint32_t CTQ8RecordFile::ReadOneFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) {
    if (buffer.size() <= FRAME_HEADER_SIZE) return RAVO_ERROR_PARAM;
    if (const uint32_t ulResult = CheckReadable("CTQ8RecordFile::ReadOneFrame File isnot open yet")) return ulResult;
    if (const uint32_t ulResult = ReadFrame(m_ullReadOffset, buffer, frameInfo)) {
        if (ulResult == RAVO_ERROR_IEGRESS_END_OF_FILE) LOG_ERROR("CTQ8RecordFile::ReadOneFrame End of File");
        return ulResult;
    }
    // The limit lies just behind the frame that was read, so if that was a key frame in the table,
    // backward play can return it first.
    m_ullBackPlayLimit = m_ullReadOffset;
    return RAVO_OK;
}

uint32_t CTQ8RecordFile::BackPlay_ReadLastKeyFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) {
    if (buffer.size() <= FRAME_HEADER_SIZE) return RAVO_ERROR_PARAM;
    // Unlike the other reads, this one asks for the parsed sections before the open file.
    if (!m_fileInfo) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CTQ8RecordFile m_pSectionInfo is NULL");
    if (const uint32_t ulResult = CheckReadable("CTQ8RecordFile::BackPlay_ReadLastKeyFrame File isnot open yet")) {
        return ulResult;
    }
    if (m_header.FileFeature != enKeyFrameTableFile) {
        return MEDIA_FAIL(
            RAVO_ERROR_PARAM,
            "CTQ8RecordFile::BackPlay_ReadLastKeyFrame current file do not support BackPlay FileFeature=%d",
            m_header.FileFeature);
    }
    // The limit falls with every read, so even a table in no order comes to an end.
    const auto& table = m_header.keyFrames;
    // Searches from the back of the table. With entries 1000, 5000 and 9000 and a limit of 9000,
    // successive calls give 5000, then 1000, then the end of the file.
    const auto entry =
        std::find_if(table.rbegin(), table.rend(), [this](uint32_t ulOffset) { return ulOffset < m_ullBackPlayLimit; });
    if (entry == table.rend()) {
        LOG_WARNING("CTQ8RecordFile::BackPlay_ReadLastKeyFrame BackPlay Finish!");
        return RAVO_ERROR_IEGRESS_END_OF_FILE;
    }
    if (const uint32_t ulResult = ReadFrame(*entry, buffer, frameInfo)) return ulResult;
    // Lowered only after a successful read, so a failed one tries the same entry again. ReadFrame
    // has also moved the forward offset, and ReadOneFrame would go on behind this key frame.
    m_ullBackPlayLimit = *entry;
    return RAVO_OK;
}

// Returns the offset of the first frame that isTarget accepts. The end of the file and a failed
// read both end the walk with nothing, so callers cannot tell them apart.
template <class IsTarget>
std::optional<uint64_t> CTQ8RecordFile::WalkFrames(uint64_t ullOffset, IsTarget isTarget) const {
    for (KRO_MEDIA_FRAME_HEADER frame; ReadFrameHeader(ullOffset, frame) == RAVO_OK; ullOffset += frame.Length()) {
        if (isTarget(frame)) return ullOffset;
    }
    return {};
}

std::optional<uint64_t> CTQ8RecordFile::SeekIndexedPos(uint32_t ulSecond) const {
    const TQ8_SECTION& section = m_header.sections.front();
    LOG_INFO("CTQ8RecordFile::MoveInputFileReadPtr NewTQ8File ulSecond/HALF_MINUTE=%d", ulSecond / HALF_MINUTE);
    // Times beyond the index start at its last entry, and an empty entry falls back to an earlier
    // one: for 2 * HALF_MINUTE + 5 the step is 2, or 1 if entry 2 is zero. If entry 0 is zero too,
    // the walk starts at the first section.
    size_t ulStep = std::min<size_t>(ulSecond / HALF_MINUTE, TQ8_INDEX_ENTRIES - 1);
    while (ulStep > 0 && m_header.FileOff[ulStep] == 0) --ulStep;
    const uint32_t ulIndexed = m_header.FileOff[ulStep] != 0 ? m_header.FileOff[ulStep] : section.FileOff;

    bool bAtIndex = true;
    return WalkFrames(ulIndexed, [&](const KRO_MEDIA_FRAME_HEADER& frame) {
        // The exchange stands first so that it runs for every frame: it passes over the frame at
        // the starting offset and lets the later ones be tested. Only a key frame can be the
        // target.
        return !std::exchange(bAtIndex, false) && frame.IsKeyFrame() && SecondOf(section, frame.nTimeTick) >= ulSecond;
    });
}

// Uses neither index nor section times: it walks from the end of the header and counts from the
// first frame's tick. If that is 5000, second 3 is the first frame at tick 8000 or later, key
// frame or not.
std::optional<uint64_t> CTQ8RecordFile::SeekPos(uint32_t ulSecond) const {
    std::optional<uint32_t> firstTick;
    const auto target = WalkFrames(m_header.Size(), [&](const KRO_MEDIA_FRAME_HEADER& frame) {
        if (!firstTick) firstTick = frame.nTimeTick;
        return TicksBetween(*firstTick, frame.nTimeTick) / 1000 >= ulSecond;
    });
    if (!target) LOG_ERROR("CTQ8RecordFile::SeekPos read failed");
    return target;
}

std::optional<uint64_t> CTQ8RecordFile::SeekMutiSectionPos(uint32_t ulSecond) const {
    // Widened to 64 bits so that a large ulSecond cannot wrap round to an early time.
    const uint64_t ullTime = uint64_t{m_header.sections.front().ulStartTime} + ulSecond;
    const auto section =
        std::ranges::find_if(m_header.sections, [&](const TQ8_SECTION& s) { return s.ulEndTime > ullTime; });
    if (section == m_header.sections.end()) {
        return MEDIA_FAIL(std::nullopt, "CTQ8RecordFile::SeekMutiSectionPos ulSecond > %u",
                          m_header.sections.back().ulEndTime - m_header.sections.front().ulStartTime);
    }
    // A time in a gap lands on the next section's first frame. With sections 100 to 130 and 200 to
    // 260, second 40 is time 140; the second section is chosen, and its first frame already counts
    // as second 100.
    return WalkFrames(section->FileOff, [&](const KRO_MEDIA_FRAME_HEADER& frame) {
        return SecondOf(*section, frame.nTimeTick) >= ulSecond;
    });
}

uint32_t CTQ8RecordFile::MoveInputFileReadPtr(uint32_t ulSecond) {
    if (const uint32_t ulResult = CheckReadable("CTQ8RecordFile::MoveInputFileReadPtr File isnot open yet")) {
        return ulResult;
    }
    const auto target = m_header.FileFeature == enOneSectionFile     ? SeekPos(ulSecond)
                        : m_header.FileFeature == enMultiSectionFile ? SeekMutiSectionPos(ulSecond)
                                                                     : SeekIndexedPos(ulSecond);
    if (!target) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_READ_FAILED, "CTQ8RecordFile::MoveInputFileReadPtr read failed");
    }
    // Both move together: forward reading starts with the target, backward play with the last
    // table entry before it. A failed seek changes neither.
    m_ullReadOffset = m_ullBackPlayLimit = *target;
    return RAVO_OK;
}
