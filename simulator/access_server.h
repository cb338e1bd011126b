#pragma once

#include "simulator/core.h"

namespace sim {

/// Accepts signalling links, frames their messages and delivers the answers, with the faults asked for.
class CAccessServer {
public:
    CAccessServer(Core& core, uint16_t port);
    ~CAccessServer();

    uint16_t Port() const { return m_listener.Port(); }

private:
    void Accept();
    void Read(const std::shared_ptr<Link>& link);
    void Write(Link& link);
    void Handle(const std::shared_ptr<Link>& link, const Message& request);
    Fault TakeFault(uint16_t type);

    Core& m_core;
    const CSocket m_listener;
    CThreads m_threads;
    std::jthread m_acceptor;
};

}  // namespace sim
