#pragma once

#include "middleware/api/init_param.h"
#include "middleware/routing/decoder_req_proc.h"

class CBusiness;

/// The server to which the decoders of the video wall connect, and the requests that drive their channels.
/// Decoders that come and go are reported on the event thread, as NOTIFY_TYPE_DECODER_STATUS.
class CRemoteDecoderMgr {
public:
    /// The services outlive the manager.
    CRemoteDecoderMgr(const INIT_PARAM_INFO& services, const REMOTE_DECODER_LIMITS& limits);
    /// Closes its own sockets only, and reports no decoder as gone.
    ~CRemoteDecoderMgr();

    /// Reads the key and opens the port. Peers that connect before Run wait for it.
    uint32_t Init();
    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo) { return m_callback.Register(cbInfo); }
    uint32_t Run();

    /// The address, in network byte order, from which the business's decoder has registered, if it has.
    std::optional<uint32_t> GetDecoderIP(const CBusiness& business) const;

    /// Each waits for the decoder's response and gives its error code, or one of RAVO_ERROR_RD_*.
    /// For any thread but the event thread.
    uint32_t InitBusiness(const CBusiness& business);
    uint32_t StartBusiness(const CBusiness& business);
    uint32_t StopBusiness(const CBusiness& business);
    uint32_t PlayAudio(const CBusiness& business, bool bPlay);
    uint32_t SetVolume(const CBusiness& business, uint32_t ulVolume);

private:
    /// Every ulHeartBeatScales, has the event thread check the registered decoders.
    class CCheckHeartBeatTrigger final : public CTimerTrigger {
    public:
        CCheckHeartBeatTrigger(CQivTimer& timer, uint32_t nScales, CDecoderMgrEventQ& events)
            : CTimerTrigger(timer, nScales, [&events] { onTrigger(events); }) {}

    private:
        static void onTrigger(CDecoderMgrEventQ& events);
    };

    uint32_t InitRDAProtStack();
    uint32_t InitDecoderMgrServerHandle();

    uint32_t Request(CRDAMsg& request, const CBusiness& business);
    /// Addresses the packet to the registered decoder of that ID, and hands it to the event thread, which sends it.
    bool SendRDAPacket(const std::shared_ptr<CRDAPacket>& pPacket, std::string_view decoderID);

    void invoke();
    void ProcEventThread();
    /// False when the connection is to be dropped.
    bool ProcConnEvent(const CDecoderMgrEvent& event);
    /// The type that the log gives the event.
    static uint32_t TypeOf(const CDecoderMgrEvent& event);
    bool ProcConnTimeOut(const CDecoderConnHandle& conn) const;
    bool ProcSendMsg(const CDecoderMgrEvent& event) const;
    void CheckHeartBeat();
    bool ProcSendHeartBeat(const CDecoderMgrEvent& event);
    /// Sends a heartbeat to the connection for the decoder of that ID, under a number awaited for `life`.
    std::optional<uint16_t> SendHeartBeat(const DecoderConn& pConn, std::span<const char> id,
                                          std::chrono::milliseconds life);

    const INIT_PARAM_INFO m_services;
    const REMOTE_DECODER_LIMITS m_limits;
    CUnifyCallback m_callback;
    CRDATransNo m_transNo;  ///< the PackIDs of business and heartbeat requests alike
    bool m_bInitialised = false;
    CRDAProtStack m_protStack;
    CDecoderMgrEventQ m_events;
    CDecoderConnHandleMgr m_connections;
    CRDAPacketMgr m_packets;
    CRemoteDecoderArry m_registry;
    CRemoteDecoderReqProc m_reqProc;
    CDecoderMgrServerHandle m_server;
    CCheckHeartBeatTrigger m_heartBeatTrigger;
    ULX_THREAD m_eventThread;
};
