#pragma once

#include <chrono>

#include "middleware/api/playback.h"
#include "middleware/media/frame.h"
#include "middleware/media/media_config.h"
#include "middleware/media/tq8_file_header.h"
#include "middleware/media/tuning.h"
#include "platform/files/files.h"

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

/// One recording, written or read, for one thread at a time. Results are the record file's codes (media_errors.h).
///
/// To write: Open, WriteOneFrame..., Close. To read: Open, ParseFile (which closes), Open, reads and seeks, Close.
/// The reader trusts nothing in the file.
class CTQ8RecordFile {
public:
    /// The tuning must outlive it.
    explicit CTQ8RecordFile(const MEDIA_TUNING& tuning = ShippedTuning()) : m_tuning(tuning) {}
    ~CTQ8RecordFile() { Close(); }

    /// Does nothing while a file is open.
    uint32_t Open(const TQ8_FILE_INIT_PARAM& param);
    /// Completes the header and the name of a file being written. Does nothing unless a file is open.
    void Close();
    /// Only ever a file that this object has made.
    void DeleteFile();
    /// The file's real name, also after a roll-over or a rename.
    const std::filesystem::path& GetFilePathName() const { return m_szFilePathName; }

    /// Appends a frame, in the next file if this one is full. A reached limit gives its type, a malformed frame
    /// RAVO_ERROR_PARAM. After any failure the file holds whole frames only, and its header knows of no others.
    uint32_t WriteOneFrame(ByteView frame);
    /// A download's frames are gathered and written together, so their failure can show later, here at the latest.
    uint32_t Flush();

    /// Once it has succeeded, later calls give the same answer without a file.
    uint32_t ParseFile(RECORD_FILE_INFO& fileInfo);
    /// A frame that the file holds only in part is its end.
    uint32_t ReadOneFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo);
    /// The last key frame read forward or passed by a seek, then each one before it. Forward reads go on behind it.
    uint32_t BackPlay_ReadLastKeyFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo);
    /// After a failure reading goes on where it was.
    uint32_t MoveInputFileReadPtr(uint32_t ulSecond);

private:
    uint32_t CreateOutFile(bool bReplace);
    void WriteOpenFileHeader();
    uint32_t FlushHeader();
    uint32_t WriteAt(uint32_t ulOffset, ByteView bytes) const;
    uint32_t CheckFileLimit(uint64_t ullFileSize, uint32_t ulElapsed) const;
    uint32_t AppendFrames(ByteView frames);
    uint32_t ElapsedAt(uint32_t ulTick) const;
    void EnterFrame(const KRO_MEDIA_FRAME_HEADER& frame);
    uint32_t OpenNewOutFile(uint32_t ulElapsed);
    void CompleteFileName();

    uint32_t CheckReadable() const;
    uint32_t ReadFileHeader();
    uint32_t ReadAt(uint64_t ullOffset, std::span<uint8_t> buffer) const;
    uint32_t ReadFrameHeader(uint64_t ullOffset, KRO_MEDIA_FRAME_HEADER& frame) const;
    uint32_t ReadFrame(uint64_t ullOffset, std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo);
    uint32_t SecondOf(const TQ8_SECTION& section, uint32_t ulTick) const;
    template <class IsTarget>
    std::optional<uint64_t> WalkFrames(uint64_t ullOffset, IsTarget isTarget) const;
    std::optional<uint64_t> SeekIndexedPos(uint32_t ulSecond) const;
    std::optional<uint64_t> SeekPos(uint32_t ulSecond) const;
    std::optional<uint64_t> SeekMutiSectionPos(uint32_t ulSecond) const;

    const MEDIA_TUNING& m_tuning;
    TQ8_FILE_INIT_PARAM m_param;  ///< of the present file; its path lacks the number that a clash adds
    std::filesystem::path m_szFilePathName;
    CFileDescriptor m_file;
    TQ8_FILE_HEADER m_header;

    // Writing.
    bool m_bCreated = false;
    uint32_t m_ulFileSize = 0;
    std::vector<uint8_t> m_batch;         ///< gathered frames, not yet in the file or its header
    std::optional<uint32_t> m_firstTick;  ///< of the present file, once it has a frame
    uint32_t m_ulRollOvers = 0;
    std::chrono::steady_clock::time_point m_nextHeaderWrite;

    // Reading.
    std::optional<RECORD_FILE_INFO> m_fileInfo;
    uint64_t m_ullReadOffset = 0;
    uint64_t m_ullBackPlayLimit = 0;  ///< backward play takes the last key frame before this offset
};
