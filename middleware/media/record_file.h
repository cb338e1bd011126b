#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "middleware/api/playback.h"
#include "middleware/media/frame.h"
#include "middleware/media/media_config.h"

struct TQ8_FILE_INIT_PARAM {
    std::filesystem::path path;
    bool bWrite = false;
    const CINIConfig* pINIConfig = nullptr;  ///< for reading

    // For writing.
    bool bDownload = false;
    /// The name was generated and ends in times: it never replaces a file, and it is completed at the close.
    bool bTimeNamed = false;
    RECORD_LIMIT limit;
    std::string strCameraID;
    std::string strStartTime;  ///< the span of a download
    std::string strEndTime;
};

struct RECORD_FRAME_INFO {
    KRO_MEDIA_FRAME_HEADER stHeader;
    uint32_t ulSecond = 0;  ///< from the start of the recording
};

/// One recording, written or read, for one thread at a time. Results are the record file's codes (media_results.h).
///
/// To write: Open, WriteOneFrame..., Close. To read: Open, ParseFile (which closes), Open, reads and seeks, Close.
class CRecordFile {
public:
    virtual ~CRecordFile() = default;

    /// Does nothing while a file is open.
    virtual uint32_t Open(const TQ8_FILE_INIT_PARAM& param) = 0;
    /// Completes the header and the name of a file being written. A file that is not open is left alone.
    virtual void Close() = 0;
    /// Only ever a file that this object has made.
    virtual void DeleteFile() = 0;

    /// Appends a frame, in the next file if this one is full. A reached limit gives its type, a malformed frame
    /// RAVO_ERROR_PARAM. After any failure the file holds whole frames only, and its header knows of no others.
    virtual uint32_t WriteOneFrame(ByteView frame) = 0;

    /// Once it has succeeded, later calls give the same answer without a file.
    virtual uint32_t ParseFile(RECORD_FILE_INFO& fileInfo) = 0;
    /// A frame that the file holds only in part is its end.
    virtual uint32_t ReadOneFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) = 0;
    /// The last key frame read forward or passed by a seek, then each one before it. Forward reads go on behind it.
    virtual uint32_t BackPlay_ReadLastKeyFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) = 0;
    /// After a failure reading goes on where it was.
    virtual uint32_t MoveInputFileReadPtr(uint32_t ulSecond) = 0;
};
