#pragma once

// The header of a record file, in all four generations. See docs/record_file.md.

#include <array>
#include <optional>
#include <string>

#include "platform/text/bytes.h"

inline constexpr uint32_t TQ8_HEADER_SIZE = 53067;
/// The step of the position index, in seconds.
inline constexpr uint32_t HALF_MINUTE = 30;
inline constexpr size_t TQ8_INDEX_ENTRIES = 3000;
inline constexpr size_t TQ8_MAX_KEY_FRAMES = 10240;

enum FILE_FEATURE : uint32_t { enIndexedFile, enOneSectionFile, enMultiSectionFile, enKeyFrameTableFile };

struct TQ8_SECTION {
    uint16_t usTag = 0;
    uint32_t ulStartTime = 0;
    uint32_t ulEndTime = 0;
    uint32_t FileOff = 0;
    uint32_t FirstFrameTimeTick = 0;  ///< not in the header: the reader takes it from the frame at FileOff
};

struct TQ8_FILE_HEADER {
    FILE_FEATURE FileFeature = enKeyFrameTableFile;
    std::string strCameraID;
    std::string strStartTime;
    std::string strEndTime;
    uint16_t usWidth = 0;
    uint16_t usHeight = 0;
    uint16_t usVideoEncodeFormat = 0;
    std::vector<TQ8_SECTION> sections;  ///< never empty; exactly one in a file with a mark
    std::array<uint32_t, TQ8_INDEX_ENTRIES> FileOff{};
    std::vector<uint32_t> keyFrames;

    /// From a file's first TQ8_HEADER_SIZE bytes; nothing if the section count is 0 or above 100.
    /// Offsets and times are as the file has them, and may be anything.
    static std::optional<TQ8_FILE_HEADER> Read(ByteView bytes);
    /// Always in the newest generation.
    std::vector<uint8_t> ToBytes() const;

    /// Where the header ends in this generation: no frame lies before it.
    uint32_t Size() const;
};
