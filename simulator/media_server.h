#pragma once

#include <set>

#include "simulator/core.h"

namespace sim {

/// Media server and relay in one: takes media requests and talk-back, over TCP and UDP on the same port,
/// and starts a sender for each request that it grants.
class CMediaServer {
public:
    explicit CMediaServer(Core& core);
    ~CMediaServer();

private:
    struct Grant {
        /// No bytes if the request is ignored.
        Bytes reply;
        /// Null unless frames are to follow.
        std::shared_ptr<Channel> channel;
    };

    void Bind();
    void Accept();
    void ServeTcp(const CSocket& socket);
    void ServeUdp();
    // These expect the core's mutex to be held.
    Grant Judge(const Bytes& request);
    std::shared_ptr<Channel> ChannelServedTo(Address peer) const;
    void KeepTalk(Channel* channel, const Bytes& packet);

    Core& m_core;
    CSocket m_listener;
    CSocket m_udp;
    /// Guarded by the core's mutex.
    std::set<std::shared_ptr<CSocket>> m_connections;
    CThreads m_threads;
    std::jthread m_acceptor;
    std::jthread m_udpReader;
};

}  // namespace sim
