#pragma once

#include <functional>

#include "middleware/api/callback.h"
#include "middleware/routing/decoder_registry.h"
#include "middleware/routing/rda_packet.h"
#include "middleware/routing/rda_prot_stack.h"

/// Acts on what the peers of the listening port send. For the event thread only; what it is given outlives it.
/// Where a function answers false, the connection is to be dropped.
class CRemoteDecoderReqProc {
public:
    /// Sends a heartbeat to a registered decoder, and is false when that fails.
    using SendHeartBeat = std::function<bool(const REMOTE_DECODER_ITEM&)>;

    CRemoteDecoderReqProc(CRDAPacketMgr& packets, CDecoderConnHandleMgr& connections, CRemoteDecoderArry& registry,
                          const CRDAProtStack& protStack, const CUnifyCallback& callback, SendHeartBeat sendHeartBeat)
        : m_packets(packets),
          m_connections(connections),
          m_registry(registry),
          m_protStack(protStack),
          m_callback(callback),
          m_sendHeartBeat(std::move(sendHeartBeat)) {}

    /// Reads from the event's readable connection, and handles the message if that completes one.
    bool ProcMsg(const CDecoderMgrEvent& event);
    bool SendMsg(const DecoderConn& pConn, CRDAMsg& message) const;
    /// The holder that has not answered the question that the connection's registration asked, while it
    /// still holds the ID; null when there is none.
    DecoderConn SilentHolder(const DecoderConn& pConn) const;
    /// The holder of the ID that the connection registered has had its time to answer, and has been dropped
    /// unless it did: the connection takes the ID if it is free.
    bool ProcClaimDue(const CDecoderMgrEvent& event);
    /// Closes the connection, fails the requests that wait on it, and reports its decoder as gone.
    /// Harmless a second time.
    void RemoteDecoderDisConnect(const DecoderConn& pConn);

private:
    /// A registration whose ID is held. The holder may be the decoder itself, rebooted before its old link was
    /// seen to end, or someone replaying what it once sent: only the decoder can answer a new heartbeat.
    struct CLAIM {
        DecoderConn pConn;
        DecoderConn pHolder;
        HARD_DECODE_INFO info;
        uint16_t usPackID;  ///< of the registration, for its response
    };

    bool ProcRegisterMsg(const CDecoderMgrEvent& event, ByteView packet);
    /// Registers the connection and answers it.
    bool Admit(const DecoderConn& pConn, const HARD_DECODE_INFO& info, uint16_t usPackID, uint32_t ulEventNo);
    /// A registered decoder has shown that it lives: whoever claims its ID goes.
    void HolderLives(const DecoderConn& pHolder);
    void RefuseDuplicate(const HARD_DECODE_INFO& info, const DecoderConn& pConn,
                         std::source_location where = std::source_location::current()) const;
    bool ProcUnRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) const;
    bool ProcHeartBeat(const CDecoderMgrEvent& event, ByteView packet);
    bool ProcSyncRspMsg(const CDecoderMgrEvent& event, const RDA_MSG_HEAD& head, ByteView packet);

    CRDAPacketMgr& m_packets;
    CDecoderConnHandleMgr& m_connections;
    CRemoteDecoderArry& m_registry;
    const CRDAProtStack& m_protStack;
    const CUnifyCallback& m_callback;
    const SendHeartBeat m_sendHeartBeat;
    std::vector<CLAIM> m_claims;  ///< at most one an ID
};
