#pragma once

#include <array>

#include "middleware/runtime/conn_mgr.h"

/// The port from which one remote decoder fetches a relayed stream. It answers the first valid request from the
/// decoder's address; whatever else arrives is ignored, and takes nothing from the decoder.
/// Open and Close are the owner's; the rest is for any thread.
class CRelayPort {
public:
    CRelayPort(CConnMgr& connMgr, uint32_t ulDecoderIP);
    ~CRelayPort() { Close(); }

    /// `usPort` is in host order.
    bool Open(bool bTcp, uint16_t usPort);
    /// Frees the port, and ends a Send that waits for a slow decoder.
    void Close();

    bool IsRDRequestReceived() const;
    bool IsUdp() const { return m_udpHandle.GetSocket() != nullptr; }
    /// Sends one packet, however long it takes: the count sent, or -1. Only once the request has been received.
    int32_t Send(ByteView packet) const;
    /// Over UDP, once the request has been received: keeps the path to the decoder open.
    void SendUDPHeartBeat() const;
    /// Where the UDP handle, the listener and the first connection lie, for the log.
    std::array<uintptr_t, 3> Handles() const;

private:
    class CNetEgressTcpConnHandle final : public CTcpConnHandle {
    public:
        void handle_recv() override;

        CRelayPort* m_pPort = nullptr;
        std::vector<uint8_t> m_request;  ///< as much of it as has come
    };

    class CNetEgressTcpSerHandle final : public CTcpServerHandle {
    public:
        explicit CNetEgressTcpSerHandle(CRelayPort& port) : m_port(port) {}
        int32_t handle_accept(const CNetworkAddr& peer, CTcpConnHandle*& pConnHandle) override;

    private:
        CRelayPort& m_port;
    };

    class CNetEgressUdpHandle final : public CUdpSockHandle {
    public:
        explicit CNetEgressUdpHandle(CRelayPort& port) : m_port(port) {}
        void handle_recv() override;

    private:
        CRelayPort& m_port;
    };

    /// How a handle tells of the request it has read.
    struct REQUEST_TEXTS {
        const char* pszPeer;
        const char* pszWrongLength;
        const char* pszWrongType;
        const char* pszSendData;
    };

    /// True if this request has won the stream. A stranger's is dropped without a word.
    bool HandleRequest(ByteView request, const CNetworkAddr& peer, std::shared_ptr<CSocket> pSocket,
                       const REQUEST_TEXTS& texts);
    CTcpConnHandle& TakeConnHandle();

    CConnMgr& m_connMgr;
    const uint32_t m_ulDecoderIP;

    // The hooks of one transport exclude each other, and need no lock of their own.
    CNetEgressUdpHandle m_udpHandle{*this};
    CNetEgressTcpSerHandle m_tcpSerHandle{*this};
    /// Connections that have yet to ask. When all are in use a new one replaces the oldest, so that silent
    /// ones cannot keep the decoder out.
    std::array<CNetEgressTcpConnHandle, 4> m_tcpConnHandles;
    size_t m_ulAccepted = 0;

    /// Held while the request is answered and the three below are set, which happens once. So a decoder that has its
    /// reply misses no later frame, and no frame overtakes the reply.
    mutable std::mutex m_requestMutex;
    std::shared_ptr<CSocket> m_pSocket;
    CNetworkAddr m_peer;
    std::vector<uint8_t> m_heartBeat;
};
