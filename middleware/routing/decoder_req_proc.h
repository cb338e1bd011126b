#pragma once

#include <functional>

#include "middleware/api/callback.h"
#include "middleware/routing/decoder_registry.h"
#include "middleware/routing/rda_packet.h"
#include "middleware/routing/rda_prot_stack.h"
#include "middleware/routing/rda_trans_no.h"

/// Acts on what the peers of the listening port send. For the event thread only; what it is given outlives it.
/// Where a function answers false, the connection is to be dropped.
///
/// A registration is made with the key, but anyone who once saw one can send it again. So a registration that
/// passes is answered and then proven: the newcomer is sent a heartbeat under a number that nobody can know in
/// advance, and only the key's holder can answer it in time. Only then does it hold its ID, is the page told
/// and may it be asked for anything. When its ID is held, the holder is asked in the same way, once the newcomer
/// has proven itself, and keeps the ID if it answers.
class CRemoteDecoderReqProc {
public:
    /// Sends a heartbeat to the connection on behalf of the decoder of that ID, under a number that is awaited
    /// for ulResponseMs; nothing when that fails.
    using SendHeartBeat = std::function<std::optional<uint16_t>(const DecoderConn&, std::span<const char> id)>;

    CRemoteDecoderReqProc(CRDAPacketMgr& packets, CDecoderConnHandleMgr& connections, CRemoteDecoderArry& registry,
                          const CRDAProtStack& protStack, const CUnifyCallback& callback, CRDATransNo& transNo,
                          const REMOTE_DECODER_LIMITS& limits, SendHeartBeat sendHeartBeat)
        : m_packets(packets),
          m_connections(connections),
          m_registry(registry),
          m_protStack(protStack),
          m_callback(callback),
          m_transNo(transNo),
          m_limits(limits),
          m_sendHeartBeat(std::move(sendHeartBeat)) {}

    /// Reads from the event's readable connection, and handles the message if that completes one.
    bool ProcMsg(const CDecoderMgrEvent& event);
    bool SendMsg(const DecoderConn& pConn, CRDAMsg& message) const;
    /// The holder that has not answered the question that the connection's proven registration asked, while it
    /// still holds the ID; null when there is none.
    DecoderConn SilentHolder(const DecoderConn& pConn) const;
    /// The time of the connection's stage is up: a registration that has not arrived or not been proven goes,
    /// and a proven one whose ID's holder has had its time takes the ID, if it is free.
    bool ProcStageDue(const CDecoderMgrEvent& event);
    /// Closes the connection and reports its decoder as gone. The requests that wait on it wait out their time.
    /// Harmless a second time.
    void RemoteDecoderDisConnect(const DecoderConn& pConn);

private:
    /// A registration that has been answered and is not yet a registered decoder.
    struct NEWCOMER {
        DecoderConn pConn;
        HARD_DECODE_INFO info;
        uint16_t usProof = 0;  ///< the heartbeat that it must answer
        DecoderConn pHolder;   ///< the holder of its ID, once it has been asked
    };

    bool ProcRegisterMsg(const CDecoderMgrEvent& event, ByteView packet);
    /// The newcomer has answered our heartbeat: it registers, or the holder of its ID is asked.
    bool Proven(NEWCOMER& newcomer, uint32_t ulEventNo);
    /// Registers the newcomer, which leaves the list.
    bool Admit(DecoderConn pConn, uint32_t ulEventNo);  // a copy: the newcomer that holds it goes
    /// A registered decoder has shown that it lives: whoever claims its ID goes.
    void HolderLives(const DecoderConn& pHolder);
    void RefuseDuplicate(const HARD_DECODE_INFO& info, const DecoderConn& pConn,
                         std::source_location where = std::source_location::current()) const;
    bool ProcUnRegisterMsg(const CDecoderMgrEvent& event, ByteView packet) const;
    bool ProcHeartBeat(const CDecoderMgrEvent& event, ByteView packet);
    bool ProcSyncRspMsg(const CDecoderMgrEvent& event, const RDA_MSG_HEAD& head, ByteView packet);
    NEWCOMER* Newcomer(const DecoderConn& pConn);

    CRDAPacketMgr& m_packets;
    CDecoderConnHandleMgr& m_connections;
    CRemoteDecoderArry& m_registry;
    const CRDAProtStack& m_protStack;
    const CUnifyCallback& m_callback;
    CRDATransNo& m_transNo;
    const REMOTE_DECODER_LIMITS& m_limits;
    const SendHeartBeat m_sendHeartBeat;
    std::vector<NEWCOMER> m_newcomers;  ///< one a connection
};

/// Prints a message of the peer's: at every turn for a registered decoder, as a stranger's lines otherwise.
void PrintFrom(const CDecoderConnHandle& conn, CRDAMsg& message);
