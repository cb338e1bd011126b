#pragma once

#include "middleware/api/callback.h"
#include "middleware/routing/decoder_registry.h"
#include "middleware/routing/rda_packet.h"
#include "middleware/routing/rda_prot_stack.h"

/// Acts on what the peers of the listening port send. For the event thread only; what it is given outlives it.
/// Where a function answers false, the connection is to be dropped.
class CRemoteDecoderReqProc {
public:
    CRemoteDecoderReqProc(CRDAPacketMgr& packets, CDecoderConnHandleMgr& connections, CRemoteDecoderArry& registry,
                          const CRDAProtStack& protStack, const CUnifyCallback& callback)
        : m_packets(packets),
          m_connections(connections),
          m_registry(registry),
          m_protStack(protStack),
          m_callback(callback) {}

    /// Reads from the event's readable connection, and handles the message if that completes one.
    bool ProcMsg(const CDecoderMgrEvent& event);
    bool SendMsg(const DecoderConn& pConn, CRDAMsg& message) const;
    /// Closes the connection, fails the requests that wait on it, and reports its decoder as gone.
    /// Harmless a second time.
    void RemoteDecoderDisConnect(const DecoderConn& pConn);

private:
    bool ProcRegisterMsg(const CDecoderMgrEvent& event, ByteView packet);
    bool ProcUnRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) const;
    bool ProcHeartBeat(const CDecoderMgrEvent& event, ByteView packet);
    bool ProcSyncRspMsg(const CDecoderMgrEvent& event, const RDA_MSG_HEAD& head, ByteView packet);

    CRDAPacketMgr& m_packets;
    CDecoderConnHandleMgr& m_connections;
    CRemoteDecoderArry& m_registry;
    const CRDAProtStack& m_protStack;
    const CUnifyCallback& m_callback;
};
