#pragma once

#include "middleware/media/egress.h"

class CRecordFile;
struct TQ8_FILE_INIT_PARAM;

/// Writes a local recording or a download into record files, from the first key frame on; without one it leaves
/// no file. StopEgress first writes whatever InputData has queued.
///
/// A reached limit (NOTIFY_TYPE_LOCAL_RECORD_LIMIT) or a failed write (NOTIFY_TYPE_WRITE_FILE_ERROR, with any of
/// the record file's codes) is reported once and ends the recording; the file stays open until StopEgress.
class CRecordFileEgress final : public CEgress {
public:
    CRecordFileEgress();
    ~CRecordFileEgress() override;

    /// A business of any type but a download is a local recording to its m_pszRecordFilePath.
    uint32_t Init(const CBusiness& business, const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartEgress(const CBusiness& business) override;
    uint32_t StopEgress() override;
    /// May run on another thread while StopEgress does. RAVO_ERROR_PARAM, for a malformed frame, is the one
    /// failure after which the recording goes on.
    uint32_t InsertBuffer(ByteView frame) override;

private:
    /// Runs `write` under the lock while the recording lasts, and ends the recording if it fails.
    template <class Write>
    uint32_t WriteToFile(Write write);
    /// False if there is no file. A stop closes it whatever came before; a release only makes up for a missing stop.
    bool FinishFile(bool bStopping);
    static TQ8_FILE_INIT_PARAM InitTQ8FileParam(const CBusiness& business, const CDownloadRecordBusiness* pDownload);
    void HandleWriteFrameError(uint32_t ulCode);

    uint32_t m_ulBusinessID = 0;
    std::unique_ptr<TQ8_FILE_INIT_PARAM> m_pFileParam;

    std::mutex m_fileMutex;  ///< guards all below
    std::unique_ptr<CRecordFile> m_pFile;
    bool m_bOpen = false;
    std::atomic<bool> m_bWriting = false;  ///< also read without the lock, to refuse a frame at once
    bool m_bKeyFrameArrived = false;
};
