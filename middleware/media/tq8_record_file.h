#pragma once

#include <chrono>
#include <source_location>

#include "middleware/media/record_file.h"
#include "middleware/media/tq8_file_header.h"
#include "middleware/media/tuning.h"
#include "platform/files/files.h"

/// A recording in the TQ8 format. The reader trusts nothing in the file.
class CTQ8RecordFile final : public CRecordFile {
public:
    /// The tuning must outlive it.
    explicit CTQ8RecordFile(const MEDIA_TUNING& tuning = ShippedTuning()) : m_tuning(tuning) {}
    ~CTQ8RecordFile() override {
        if (m_file) Close();
    }

    uint32_t Open(const TQ8_FILE_INIT_PARAM& param) override;
    void Close() override;
    void DeleteFile() override;

    uint32_t WriteOneFrame(ByteView frame) override;

    uint32_t ParseFile(RECORD_FILE_INFO& fileInfo) override;
    uint32_t ReadOneFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) override;
    uint32_t BackPlay_ReadLastKeyFrame(std::span<uint8_t> buffer, RECORD_FRAME_INFO& frameInfo) override;
    uint32_t MoveInputFileReadPtr(uint32_t ulSecond) override;

private:
    uint32_t CreateOutFile(bool bReplace);
    void WriteOpenFileHeader();
    uint32_t FlushHeader();
    uint32_t WriteAt(uint32_t ulOffset, ByteView bytes) const;
    uint32_t CheckFileLimit(uint64_t ullFileSize, uint32_t ulElapsed) const;
    uint32_t AppendFrame(ByteView frame);
    uint32_t ElapsedAt(uint32_t ulTick) const;
    void EnterFrame(const KRO_MEDIA_FRAME_HEADER& frame);
    uint32_t OpenNewOutFile(uint32_t ulElapsed);
    void CompleteFileName();

    /// Writes `pszNotOpen` when the file is not open for reading.
    uint32_t CheckReadable(const char* pszNotOpen, std::source_location where = std::source_location::current()) const;
    /// Nothing without a configuration; an unknown format is the default type.
    std::optional<uint32_t> GetEncoderTypeByVideoEncodeFormat(uint32_t ulVideoEncodeFormat) const;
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
    std::optional<uint32_t> m_firstTick;  ///< of the present file, once it has a frame
    uint32_t m_ulRollOvers = 0;
    std::chrono::steady_clock::time_point m_nextHeaderWrite;

    // Reading.
    std::optional<RECORD_FILE_INFO> m_fileInfo;
    uint64_t m_ullReadOffset = 0;
    uint64_t m_ullBackPlayLimit = 0;  ///< backward play takes the last key frame before this offset
};
