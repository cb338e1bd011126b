#pragma once

#include <cstdint>
#include <memory>

class CBusiness;
struct CALLBACK_FUN_INFO;
struct RECORD_FILE_INFO;
struct INIT_PARAM_INFO;
struct MEDIA_PROGRESS_INFO;
struct RAVO_PLAYBACK_COMMAND;

/// The one entry point through which the control bus drives every media business.
///
/// The order is Init, RegisterCallBack, Run, the business operations, Exit. Every call but Exit is made
/// with the bus lock held. Results are codes, 0 for success. A business record stays the caller's and is
/// read only during a call.
///
/// The registered callback is called
///  - on the caller's own thread, inside a start or stop: stream requests, and the stream status of a
///    business that joins a running stream;
///  - on the routing hub's notification thread, with the bus lock held: what the gresses report;
///  - on a decoder plug-in's thread, with no lock: decoded frames;
///  - on the remote-decoder thread, with no lock: decoder status. That thread also reads the answers that
///    a holder of the bus lock waits for, so the callback must not wait for the bus lock there.
class IStreamMgr {
public:
    virtual ~IStreamMgr() = default;

    /// Bit 0 of `ulFunctionType` is the TV-wall right, without which no port is opened for remote decoders.
    /// What `initParam` points to must outlive Exit.
    virtual uint32_t Init(const INIT_PARAM_INFO& initParam, uint32_t ulFunctionType) = 0;
    virtual uint32_t Run() = 0;
    /// Stops what still runs and joins the threads, one of which may be waiting for the bus lock: the caller
    /// must not hold it. Harmless after a failed Init.
    virtual uint32_t Exit() = 0;
    virtual uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo) = 0;

    /// Writes the business's ID and, for the video wall, its data port and its decoder's address.
    /// After a failure of this or of StartBusiness the caller undoes the rest with StopBusiness.
    virtual uint32_t InitBusiness(CBusiness& business) = 0;
    /// The callback answers the stream request by writing the channel into this very record.
    /// Starting a business that runs does nothing.
    virtual uint32_t StartBusiness(CBusiness& business) = 0;
    virtual uint32_t PlayAudio(CBusiness& business, bool bPlay) = 0;
    virtual uint32_t SetVolume(CBusiness& business, uint32_t ulVolume) = 0;
    virtual uint32_t CaptureImage(CBusiness& business, const char* pszFileName) = 0;
    /// Ends the business's talk-back and local recording first, whatever its type and flags.
    virtual uint32_t StopBusiness(CBusiness& business) = 0;

    virtual uint32_t HandleMediaProgressReport(CBusiness& business, const MEDIA_PROGRESS_INFO& progress) = 0;
    virtual uint32_t PlayRecordControl(CBusiness& business, const RAVO_PLAYBACK_COMMAND& command) = 0;
    virtual uint32_t ParseRecordFile(CBusiness& business, RECORD_FILE_INFO& sections) = 0;

    /// Talk-back over the media connection of a running live view.
    virtual uint32_t InitAudioCall(CBusiness& business) = 0;
    virtual uint32_t StartAudioCall(CBusiness& business) = 0;
    virtual uint32_t StopAudioCall(CBusiness& business) = 0;
    /// The volume is clamped to 0..100.
    virtual uint32_t SetVolumeForAudioCall(int32_t lVolume) = 0;
    virtual uint32_t GetVolumeForAudioCall(int32_t& lVolume) = 0;

    /// Records the stream that `business` plays into the file that its record names.
    virtual uint32_t InitLocalRecord(CBusiness& business) = 0;
    virtual uint32_t StartLocalRecord(CBusiness& business) = 0;
    virtual uint32_t StopLocalRecord(CBusiness& business) = 0;
};

std::unique_ptr<IStreamMgr> CreateStreamMgr();
