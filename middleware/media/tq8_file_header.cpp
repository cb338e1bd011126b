#include "middleware/media/tq8_file_header.h"

#include "middleware/api/playback.h"
#include "middleware/media/fail.h"

namespace {

constexpr std::string_view MARK_INDEXED = "MOLTRA_QIV_NEW_TQ8_FILE_MARK";
constexpr std::string_view MARK_KEY_FRAME_TABLE = "MOLTRA_QIV_R728_TQ8_FILE_MARK";

constexpr size_t TIME_FIELD_SIZE = RAVO_TIME_LEN + 1;
constexpr uint32_t SECTION_TABLE_OFFSET = 57;
constexpr uint32_t SECTION_ENTRY_SIZE = 14;
constexpr uint32_t MARK_OFFSET = 71;
constexpr uint32_t MARK_SIZE = 32;
constexpr uint32_t KEY_FRAME_COUNT_OFFSET = 12103;

FILE_FEATURE Recognise(ByteView bytes, size_t ulSectionCount) {
    const std::string_view mark = CByteReader(bytes).At(MARK_OFFSET).Text(MARK_SIZE);
    if (mark == MARK_INDEXED) return enIndexedFile;
    if (mark == MARK_KEY_FRAME_TABLE) return enKeyFrameTableFile;
    return ulSectionCount == 1 ? enOneSectionFile : enMultiSectionFile;
}

}  // namespace

std::optional<TQ8_FILE_HEADER> TQ8_FILE_HEADER::Read(ByteView bytes) {
    CByteReader reader(bytes);
    TQ8_FILE_HEADER header{.strCameraID = std::string(reader.Text(RAVO_ID_LEN)),
                           .strStartTime = std::string(reader.Text(TIME_FIELD_SIZE)),
                           .strEndTime = std::string(reader.Text(TIME_FIELD_SIZE)),
                           .usWidth = reader.U16(),
                           .usHeight = reader.U16(),
                           .usVideoEncodeFormat = reader.U16()};
    const size_t ulSectionCount = reader.U8();
    if (ulSectionCount == 0 || ulSectionCount > MAX_RECORD_SECTIONS) {
        return MEDIA_FAIL(std::nullopt, "CTQ8RecordFile::ParseFile SectionCount wrong,SectionCount=%zu",
                          ulSectionCount);
    }
    header.FileFeature = Recognise(bytes, ulSectionCount);

    // The mark lies where a second section would.
    header.sections.resize(header.FileFeature == enMultiSectionFile ? ulSectionCount : 1);
    for (TQ8_SECTION& section : header.sections) section = {reader.U16(), reader.U32(), reader.U32(), reader.U32()};

    if (header.FileFeature == enIndexedFile || header.FileFeature == enKeyFrameTableFile) {
        reader.Skip(MARK_SIZE);
        for (uint32_t& ulOffset : header.FileOff) ulOffset = reader.U32();
    }
    if (header.FileFeature == enKeyFrameTableFile) {
        header.keyFrames.resize(std::min<size_t>(reader.U32(), TQ8_MAX_KEY_FRAMES));
        for (uint32_t& ulOffset : header.keyFrames) ulOffset = reader.U32();
    }
    return header;
}

std::vector<uint8_t> TQ8_FILE_HEADER::ToBytes() const {
    std::vector<uint8_t> bytes(TQ8_HEADER_SIZE);
    CByteWriter writer(bytes);
    writer.At(0).Text(strCameraID, RAVO_ID_LEN).Text(strStartTime, TIME_FIELD_SIZE).Text(strEndTime, TIME_FIELD_SIZE);
    writer.U16(usWidth).U16(usHeight).U16(usVideoEncodeFormat);
    const TQ8_SECTION& section = sections.front();
    writer.U8(1).U16(section.usTag).U32(section.ulStartTime).U32(section.ulEndTime).U32(section.FileOff);
    writer.Text(MARK_KEY_FRAME_TABLE, MARK_SIZE);
    for (const uint32_t ulOffset : FileOff) writer.U32(ulOffset);
    writer.U32(static_cast<uint32_t>(keyFrames.size()));
    for (const uint32_t ulOffset : keyFrames) writer.U32(ulOffset);
    return bytes;
}

uint32_t TQ8_FILE_HEADER::Size() const {
    if (FileFeature == enKeyFrameTableFile) return TQ8_HEADER_SIZE;
    if (FileFeature == enIndexedFile) return KEY_FRAME_COUNT_OFFSET;
    return SECTION_TABLE_OFFSET + SECTION_ENTRY_SIZE * static_cast<uint32_t>(sections.size());
}
