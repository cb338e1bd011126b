#pragma once

#include <map>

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
    CGressNet(const INIT_PARAM_INFO& param, bool bTVWall);
    ~CGressNet() { Exit(); }

    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo) { return m_callback.Register(cbInfo); }
    uint32_t Run();
    /// Stops every business and joins the threads, for good. The caller must not hold the bus lock.
    void Exit();

    /// A record of the talk-back or local-recording type carries the ID of the business that it belongs to.
    /// A failure leaves nothing behind.
    uint32_t InitBusiness(const CBusiness& business);
    /// After a failure the business is still filed, and the caller stops it.
    uint32_t StartBusiness(const CBusiness& business);
    uint32_t StopBusiness(const CBusiness& business);
    bool IsBusinessExist(uint32_t ulBusinessID) const { return m_BusinessGressMap.contains(ulBusinessID); }
    bool IsBusinessStarted(uint32_t ulBusinessID) const;

    uint32_t PlayAudio(const CBusiness& business, bool bStart);
    uint32_t SetVolume(const CBusiness& business, uint32_t ulVolume);
    uint32_t CaptureImage(const CBusiness& business, const char* pszImagePath);
    uint32_t PlayRecordControl(const CBusiness& business, const RAVO_PLAYBACK_COMMAND& command);
    uint32_t ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo);
    uint32_t HandleMediaProgressReport(const CBusiness& business, const MEDIA_PROGRESS_INFO& progress);
    uint32_t SetVolumeForAudioCall(int32_t lVolume);
    uint32_t GetVolumeForAudioCall(int32_t& lVolume);

private:
    struct BusinessItem {
        uint32_t ulBusinessType;
        CIngressInfoItem* pIngress;
        CEgressInfoItem* pEgress;
        bool bHasChannel = false;  ///< its record holds the platform's channel, which others may copy
        bool bStarted = false;
    };

    struct DispatchItem {
        GRESS_STAMP ingress;
        std::vector<uint8_t> frame;
    };

    struct CGressNetEvent {
        GRESS_STAMP gress;
        uint32_t ulNotifyType = 0;
        std::vector<uint8_t> body;
    };

    // gress_net_business.cpp
    uint32_t GetInnerBusinessID(const CBusiness& business, uint32_t& ulInnerID) const;
    uint32_t FindBusiness(const CBusiness& business, BusinessItem*& pItem);
    void StopBusinessByBusinessID(uint32_t ulInnerID);
    void StopAllBusiness();
    template <class Gress>
    uint32_t ControlBusiness(const CBusiness& business, auto operation);
    uint32_t ControlAudioCall(auto operation);

    // gress_net_ports.cpp
    uint32_t GetIngress(const CStreamInfo& info, const CBusiness& business, CIngressInfoItem*& pIngress);
    uint32_t CreateIngress(const CStreamInfo& info, CIngressInfoItem*& pIngress);
    uint32_t GetEgress(const CStreamInfo& info, const CBusiness& business, uint32_t ulInnerID, BusinessItem& item);
    uint32_t HandOverAudioCall(const CBusiness& business, const CIngress& microphone, CEgress& egress) const;
    uint32_t StartIngress(BusinessItem& item, const CBusiness& business);
    void ReleaseIngress(const BusinessItem& item, uint32_t ulBusinessID);
    void ReleaseEgress(CEgressInfoItem& egress);
    std::optional<uint32_t> FindChannelHolder(const CIngressInfoItem& ingress) const;
    uint32_t RequestStreamByBusinessID(BusinessItem& item, uint32_t ulBusinessID);
    uint32_t RaiseStreamRequest(const STREAM_REQUEST& request) const;

    // gress_net_dispatch.cpp
    uint32_t PushDataBack(GRESS_STAMP ingress, ByteView frame);
    void DispatchStreamData();
    void DispatchFrame(const DispatchItem& item);
    void InsertDispatchIngressArray(const BusinessItem& item);
    void DeleteDispatchIngressArray(const BusinessItem& item);

    // gress_net_reports.cpp
    static uint32_t UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);
    uint32_t HandleUnifyCallBackNoData(CGressNetEvent event);
    void ProcNotifyEvThd();
    void ProcUpReport(CGressNetEvent& event);
    std::vector<uint32_t> FindReportReceivers(const CIngressInfoItem& ingress, uint32_t ulNotifyType) const;

    static constexpr size_t DISPATCH_QUEUE_LIMIT = 2000;
    static constexpr size_t NOTIFY_QUEUE_LIMIT = 1024;

    const INIT_PARAM_INFO m_InitParam;
    const bool m_bTVWall;
    CUnifyCallback m_callback;
    CSyncQueue<DispatchItem> m_SynchronizedStreamDataQueue{DISPATCH_QUEUE_LIMIT};
    CSyncQueue<CGressNetEvent> m_GressNetEvQueue{NOTIFY_QUEUE_LIMIT};

    std::map<uint32_t, BusinessItem> m_BusinessGressMap;  ///< by inner business ID
    std::mutex m_DispatchLocker;                          ///< for the ingress table and its items' dispatch lists
    TPortTable<CIngressInfoItem, MAX_INGRESS_PORTS> m_CIngressInfoItemArray;
    TPortTable<CEgressInfoItem, MAX_EGRESS_PORTS> m_CEgressInfoItemArray;

    ULX_THREAD m_DispatchThread;
    ULX_THREAD m_NotifyThread;
};
