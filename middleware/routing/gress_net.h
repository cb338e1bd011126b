#pragma once

#include <functional>
#include <map>
#include <source_location>

#include "middleware/api/playback.h"
#include "middleware/routing/gress_item.h"
#include "middleware/routing/routing_results.h"
#include "middleware/runtime/sync_queue.h"

/// A talk-back and a local recording are filed, and reported, under their business's ID with these bits set.
inline constexpr uint32_t INNER_ID_AUDIO_CALL = 0x000F0000;
inline constexpr uint32_t INNER_ID_LOCAL_RECORD = 0x0F000000;

/// The routing hub. It turns each business into an ingress, which businesses of one stream share, and an egress;
/// carries frames from the one to the other on its dispatch thread; and on its notification thread turns what a
/// gress reports into one report per business.
///
/// Every public call but Exit is made with the bus lock held, which guards the businesses and ports. The dispatch
/// thread never takes that lock, so video goes on while a request waits for the platform. Whoever changes what that
/// thread reads holds m_DispatchLocker as well, and calls nothing while doing so.
class CGressNet {
public:
    static constexpr uint32_t MAX_INGRESS_PORTS = 100;
    static constexpr uint32_t MAX_EGRESS_PORTS = 400;

    /// Only with `bTVWall` are frames cached for relays that join late.
    explicit CGressNet(bool bTVWall) : m_bTVWall(bTVWall) {}
    ~CGressNet() { Exit(); }

    /// `bConsole` selects the console's routes of the mix gress types; the stream manager always gives 1.
    /// What `initParam` points to must outlive Exit.
    uint32_t Init(const INIT_PARAM_INFO& initParam, uint32_t bConsole);
    /// Always 0; another type than CALLBACK_TYPE_UNIFY changes nothing.
    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo);
    uint32_t Run();
    /// Stops every business and joins the threads, for good. The caller must not hold the bus lock. Always 0.
    uint32_t Exit();

    /// A record of the talk-back or local-recording type carries the ID of the business that it belongs to.
    /// A failure leaves nothing behind.
    uint32_t InitBusiness(const CBusiness& business);
    /// After a failure the business is still filed, and the caller stops it.
    uint32_t StartBusiness(const CBusiness& business);
    uint32_t StopBusiness(const CBusiness& business);
    bool IsBusinessExist(uint32_t ulBusinessID) const;
    bool IsBusinessStarted(uint32_t ulBusinessID) const;

    uint32_t PlayAudio(const CBusiness& business, uint32_t bStart);
    uint32_t SetVolume(const CBusiness& business, uint32_t ulVolume);
    uint32_t CaptureImage(const CBusiness& business, const char* pszImagePath);
    uint32_t PlayRecordControl(const CBusiness& business, const RAVO_PLAYBACK_COMMAND& command);
    uint32_t ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo);
    uint32_t HandleMediaProgressReport(const CBusiness& business, const MEDIA_PROGRESS_INFO& progress);

    /// Talk-back over the media connection of the running live view `business`.
    uint32_t InitAudioCall(const CBusiness& business);
    uint32_t StartAudioCall(const CBusiness& business);
    uint32_t StopAudioCall(const CBusiness& business);
    uint32_t SetVolumeForAudioCall(int32_t lVolume);
    uint32_t GetVolumeForAudioCall(int32_t& lVolume);

    /// Records the stream of the running business `business`.
    uint32_t InitLocalRecord(const CBusiness& business);
    uint32_t StartLocalRecord(const CBusiness& business);
    uint32_t StopLocalRecord(const CBusiness& business);

    // The stream key of a business (gress_net_stream_key.cpp).
    /// 1 for a type that has no route, with `ulMixGressType` 0.
    static uint32_t ConvertBusinessType2MixGressType(uint32_t ulBusinessType, uint32_t& ulMixGressType);
    /// Whether the business names a channel of a remote decoder; 0x20 for a type that has no route.
    static uint32_t IsRemoteBusiness(uint32_t ulBusinessType, uint32_t& bRemote);
    /// 0x2001 for a record of another class than its type's ingress reads.
    uint32_t ConvertBusiness2StreamInfo(const CBusiness& business, CStreamInfo& info) const;
    /// The key under which the business is filed; 0x9003 for a derived business whose own business is not.
    uint32_t GetInnerBusinessID(const CBusiness& business, uint32_t& ulInnerID) const;

    /// Where every gress reports, with its item as the user pointer.
    static uint32_t UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);

private:
    struct BusinessItem {
        uint32_t ulBusinessType = 0;
        uint32_t ulIngressPortID = 0;
        uint32_t ulEgressPortID = 0;
        bool bHasChannel = false;  ///< its record holds the platform's channel, which others may copy
        bool bStarted = false;
    };

    static constexpr uint32_t enDispatchData = 0;
    static constexpr uint32_t INDICATOR_STOP_DISPATCH_THEAD = 1;

    struct DispatchItem {
        GRESS_STAMP ingress;
        uint32_t ulDispatchTpye = enDispatchData;
        CSharedFrames data;
    };

    static constexpr uint32_t enGressNetEventReport = 1;
    static constexpr uint32_t enGressNetEventExit = 5;

    struct CGressNetEvent {
        uint32_t m_ulEventType = enGressNetEventReport;
        GRESS_STAMP gress;
        uint32_t ulNotifyType = 0;
        std::vector<uint8_t> body;
    };

    // gress_net_business.cpp
    /// Writes a business operation's entry and its result, from the caller's place. An operation with a success line
    /// of its own writes that one instead.
    static uint32_t Logged(const char* pszOperation, const CBusiness& business, const std::function<uint32_t()>& body,
                           bool bOwnSuccessLine = false, std::source_location where = std::source_location::current());
    uint32_t StopBusinessByBusinessID(uint32_t ulInnerID);
    void StopAllBusiness();
    uint32_t ControlBusiness(uint32_t ulControlCode, const CBusiness& business, const void* pInParam,
                             const void* pInParam2, void* pOutParam);
    // The bodies of the logged operations.
    uint32_t InitBusinessItem(const CBusiness& business);
    uint32_t StartBusinessItem(const CBusiness& business);
    uint32_t ControlBusinessItems(uint32_t ulControlCode, const CBusiness& business, const void* pInParam,
                                  const void* pInParam2, void* pOutParam);
    /// Runs `operation` on a copy of `business` of another type: a talk-back or a local recording.
    template <class Record>
    uint32_t PerformAs(const char* pszOperation, const CBusiness& business, uint32_t ulType,
                       uint32_t (CGressNet::*operation)(const CBusiness&));
    /// `pszNoAudioCall` is the caller's line for no talk-back running.
    uint32_t ControlAudioCall(uint32_t ulControlCode, const char* pszNoAudioCall, const void* pInParam, void* pOutParam,
                              std::source_location where = std::source_location::current());
    uint32_t InsertBusinessGressItem(uint32_t ulInnerID, const BusinessItem& item);
    uint32_t FindBusinessGressPort(uint32_t ulInnerID, uint32_t& ulIngressPortID, uint32_t& ulEgressPortID) const;
    uint32_t FindBusinessIDByGressPortID(uint32_t ulPort, uint32_t ulGressBaseType, std::vector<uint32_t>& ids) const;
    uint32_t FindAReverseAudioBusinessID(uint32_t& ulBusinessID) const;
    uint32_t DeleteBusinessGressItem(uint32_t ulInnerID);
    void PrintBusinessGressMap(const char* pszCaption) const;
    /// Null when the business is not filed.
    BusinessItem* FindBusinessItem(uint32_t ulInnerID);

    // gress_net_ports.cpp
    uint32_t GetIngress(const CStreamInfo& info, uint32_t& ulIngressPortID, uint32_t ulInnerID);
    uint32_t FindIngress(const CStreamInfo& info, uint32_t& ulIngressPortID) const;
    uint32_t CreateIngress(const CStreamInfo& info, uint32_t& ulIngressPortID);
    uint32_t InitIngress(uint32_t ulIngressPortID, uint32_t ulInnerID);
    uint32_t GetEgress(const CStreamInfo& info, const CBusiness& business, uint32_t& ulEgressPortID,
                       uint32_t ulInnerID);
    uint32_t CreateEgress(const CStreamInfo& info, uint32_t& ulEgressPortID, uint32_t ulInnerID);
    uint32_t InitEgress(uint32_t ulEgressPortID, const CBusiness& business, uint32_t ulInnerID);
    uint32_t StartIngress(BusinessItem& item, const CBusiness& business);
    uint32_t StartEgress(uint32_t ulEgressPortID, const CBusiness& business);
    uint32_t ReleaseIngress(const BusinessItem& item, uint32_t ulBusinessID);
    uint32_t ReleaseEgress(uint32_t ulEgressPortID);
    uint32_t DeleteIngress(uint32_t ulIngressPortID);
    uint32_t DeleteEgress(uint32_t ulEgressPortID);
    /// A business other than `ulExceptID` that holds the channel of the ingress.
    std::optional<uint32_t> FindChannelHolder(uint32_t ulIngressPortID, uint32_t ulExceptID = 0) const;
    uint32_t RequestStreamByBusinessID(BusinessItem& item, uint32_t ulBusinessID);
    uint32_t RaiseStreamRequest(const STREAM_REQUEST& request) const;
    /// Every gress reports to the hub with its item as the user pointer.
    static CALLBACK_FUN_INFO GressCallBack(IGressInfoItem& item) {
        return {CALLBACK_TYPE_UNIFY, UnifyCallBack, item.AsUserData()};
    }

    // gress_net_dispatch.cpp
    uint32_t CallbackReceiveStreamData(GRESS_STAMP ingress, ByteView buffer);
    uint32_t PushDataBack(GRESS_STAMP ingress, uint32_t lDispatchTpye, ByteView buffer);
    static uint32_t DispatchStreamDataEntry(void* lpVoid);
    uint32_t DispatchStreamData();
    void DispatchDataToEgress(CIngressInfoItem& ingress, CEgressInfoItem& egress, const CSharedFrames& buffer);
    uint32_t InsertDispatchIngressArray(uint32_t ulIngressPortID, uint32_t ulEgressPortID);
    uint32_t DeleteDispatchIngressArray(uint32_t ulIngressPortID, uint32_t ulEgressPortID);
    void PrintDispatchIngressArray(const char* pszLabel) const;

    // gress_net_reports.cpp
    uint32_t HandleUnifyCallBackNoData(CGressNetEvent event);
    uint32_t RunNotifyEvThd();
    void ProcNotifyEvThd();
    void ExitNotifyEvThd();
    void ProcUpReport(CGressNetEvent& event);
    uint32_t SendUp(uint32_t ulNotifyType, std::span<uint8_t> body) const;
    /// Whether the business only looks on at a playback, or is gone.
    bool IsOnlooker(uint32_t ulBusinessID);

    /// Which of the businesses on a port hear of what its ingress reports.
    enum RECEIVERS {
        EVERY_BUSINESS,
        EVERY_PLAYER,  ///< all but the onlookers
        FIRST_PLAYER,  ///< the first that is no onlooker, in the order of their IDs
    };
    /// One kind of report, with its caller's lines for no business on the port and for a refusal from above.
    struct REPORT {
        uint32_t ulNotifyType;
        RECEIVERS receivers;
        const char* pszNoBusiness;
        const char* pszFailed;
    };
    /// Sends each receiver a report of its ID followed by `tail`. The result of the last report sent, or of the search.
    /// An ingress that is gone has no business left, even when its port has found another holder by now.
    uint32_t ReportToBusinesses(GRESS_STAMP ingress, const REPORT& report, ByteView tail,
                                std::source_location where = std::source_location::current());
    uint32_t CallbackEvent(GRESS_STAMP ingress, uint32_t lEvent);
    uint32_t CallbackPlaybackProgressReport(GRESS_STAMP ingress, uint32_t ulSeconds);
    uint32_t CallbackDownloadProgressReport(GRESS_STAMP ingress, uint32_t ulPercent, uint32_t ulBytes);
    uint32_t CallbackPlaybackControl(GRESS_STAMP ingress, ByteView command);

    static constexpr size_t DISPATCH_QUEUE_LIMIT = 2000;
    static constexpr size_t NOTIFY_QUEUE_LIMIT = 1024;

    INIT_PARAM_INFO m_InitParam{};
    const bool m_bTVWall;
    uint32_t m_bConsole = 1;
    bool m_bInitOK = false;
    bool m_bRunning = false;
    std::atomic<bool> m_bStopDispatch = true;
    CUnifyCallback m_callback;
    CSyncQueue<DispatchItem> m_SynchronizedStreamDataQueue{DISPATCH_QUEUE_LIMIT};
    CSyncQueue<CGressNetEvent> m_GressNetEvQueue{NOTIFY_QUEUE_LIMIT};
    bool m_bNotifyThreadExit = false;  ///< the notification thread's own

    std::map<uint32_t, BusinessItem> m_BusinessGressMap;  ///< by inner business ID
    mutable std::mutex m_BusinessMapLocker;               ///< for the walks of m_BusinessGressMap
    std::mutex m_DispatchLocker;                          ///< for the ingress table and its items' dispatch lists
    TPortTable<CIngressInfoItem, MAX_INGRESS_PORTS> m_CIngressInfoItemArray;
    TPortTable<CEgressInfoItem, MAX_EGRESS_PORTS> m_CEgressInfoItemArray;

    /// The talk-back's hand-over from its ingress to its egress: the live view's socket and the microphone's format.
    std::shared_ptr<CSocket> m_lReverseAudioSocketID;
    AUDIO_DATA_FORMAT m_stReverseAudioFormat{};

    ULX_THREAD m_DispatchThread;
    ULX_THREAD m_NotifyThread;
};
