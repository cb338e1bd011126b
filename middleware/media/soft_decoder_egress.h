#pragma once

#include <optional>
#include <string>

#include "middleware/media/egress.h"

class CDecoderPlugin;
struct FRAME_INFO;

/// Shows a stream in a pane through the decoder plug-in that RAVO.ini names for its encoder type, from the first
/// key frame on. A first frame of another encoding swaps the plug-in; sound, volume and the stream callback carry
/// over. With a window number from 1 to 100 it loads nothing and every operation succeeds.
///
/// A stream-callback business reports NOTIFY_TYPE_STREAM_CALLBACK on the plug-in's threads. Its DataBufAddr is
/// valid only during the call.
class CSoftDecoderEgress final : public CEgress {
public:
    CSoftDecoderEgress();
    ~CSoftDecoderEgress() override;

    uint32_t Init(const CBusiness& business, const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartEgress(const CBusiness& business) override;
    uint32_t StopEgress() override;
    uint32_t InsertBuffer(ByteView frame) override;

    // Requests to the plug-in, from any thread: 0, or RAVO_ERROR_IEGRESS_FUNCTION_MISSING, _DECODER_FAILED
    // or _DECODER_CRASHED.
    uint32_t StartAudio();
    uint32_t StopAudio();
    uint32_t SetAudioVolume(uint32_t ulVolume);
    uint32_t GetAudioVolume(uint32_t& ulVolume);
    uint32_t RefreshImage();
    uint32_t CaptureBmpFile(const std::string& path);
    uint32_t GetFrameRate(uint32_t& ulFrameRate);
    uint32_t GetBitRate(uint32_t& ulBitRate);
    uint32_t GetTotalFrames(uint32_t& ulTotalFrames);

private:
    struct PICTURE_SIZE {
        uint32_t ulWidth = 0;
        uint32_t ulHeight = 0;
        bool operator==(const PICTURE_SIZE&) const = default;
    };

    static PICTURE_SIZE SizeOfVideoFormat(uint32_t ulVideoFormat);
    static void HandleStreamCallBack(int32_t lPort, const uint8_t* pBuf, int32_t lSize, const FRAME_INFO* pFrameInfo,
                                     void* pUser, void* pReserved2);

    bool HasWindow() const;
    template <class Call>
    uint32_t Request(Call call);

    // With m_pluginMutex held.
    uint32_t LoadDecoderDll(uint32_t ulEncoderType);
    uint32_t InitStreamCallBack();
    /// The picture size that the decoder starts with; always 0.
    uint32_t SetVideoFormat(uint32_t ulVideoFormat);
    uint32_t SetVideoSize(PICTURE_SIZE size);
    uint32_t StartDecoder();
    uint32_t StopDecoder();
    uint32_t UpdateVideoFormat(PICTURE_SIZE size, uint32_t ulVideoEncodeFormat);
    /// Leaves the type as it is when RAVO.ini does not name one.
    void GetEncoderTypeByVideoEncodeFormat(uint32_t ulVideoEncodeFormat, uint32_t& ulEncoderType) const;

    const CINIConfig* m_pINIConfig = nullptr;
    uint32_t m_hWnd = 0;
    uint32_t m_ulBusinessID = 0;
    std::atomic<uint32_t> m_ulEncoderType = 0;
    std::atomic<uint32_t> m_ulFrameNum = 0;

    /// Held around every call into the plug-in and around its swap, and guards all below. HandleStreamCallBack
    /// never takes it: a plug-in's Stop waits for that callback.
    std::mutex m_pluginMutex;
    const std::unique_ptr<CDecoderPlugin> m_pPlugin;
    std::optional<uint32_t> m_streamCallBackType;
    std::optional<uint32_t> m_volume;
    bool m_bAudioOn = false;
    bool m_bDecoding = false;
    bool m_bFirstFrameChecked = false;
    bool m_bKeyFrameArrived = false;
    PICTURE_SIZE m_size;
};
