#pragma once

// The threads behind CConnMgr. Lock order: the server manager's list, the TCP manager's list, a handle's mutex.

#include <vector>

#include "middleware/runtime/handle.h"

/// One thread that watches any number of handles and calls their hooks. It sleeps until a socket is ready or
/// the set of interests changes.
class CHandleManager {
public:
    /// A derived class calls `StopThread` in its own destructor.
    virtual ~CHandleManager();

    /// Whether it has what its thread needs to be woken: it is made with the manager, and may be refused when the
    /// process has no descriptor left.
    bool IsReady() const { return bool(m_wakeUp); }
    int32_t run();
    /// Ends the thread; says so when there was none.
    void exit();

    int32_t addHandle(CHandle& handle);
    /// Closes the handle. It waits for a running hook, unless called from one; afterwards no hook of the handle
    /// is called, and the manager holds nothing of its socket.
    void removeHandle(CHandle& handle);

    /// Makes the thread look at the interests again.
    void Wake() const;

protected:
    CHandleManager(const char* typeName, uint32_t periodMs);

    /// False when there was no thread to end.
    bool StopThread();

    /// Called under the list lock, for one of CHandle's events.
    virtual void checkSelectResult(uint32_t event, CHandle& handle);

    /// Waits one period: after a failure that would otherwise repeat at once.
    void BackOff() const;

    ULX_MUTEX m_mutexListOfHandle;

private:
    /// One registration. A pass keeps its nodes alive, so a hook may remove and destroy any handle.
    struct CHandleNode {
        CHandle* m_pHandle;  ///< null once removed
    };
    struct CReady {
        std::shared_ptr<CHandleNode> node;
        uint32_t events;  ///< what it was watched for; after the wait, of those, what it is ready for
    };

    void mainLoop();
    std::vector<CReady> WaitForReady();
    void Detach(CHandleNode& node);

    const char* const m_typeName;
    const uint32_t m_periodMs;
    const CFileDescriptor m_wakeUp;
    std::vector<std::shared_ptr<CHandleNode>> m_listOfHandle;
    std::mutex m_pollMutex;  ///< held while the thread is in poll, with references to the sockets
    std::atomic<bool> m_bExit = false;
    ULX_THREAD m_thread;
};

class CUdpSockMgr final : public CHandleManager {
public:
    explicit CUdpSockMgr(uint32_t periodMs) : CHandleManager("CUdpSockMgr", periodMs) {}
    ~CUdpSockMgr() override { StopThread(); }
};

class CTcpConnMgr final : public CHandleManager {
public:
    explicit CTcpConnMgr(uint32_t periodMs) : CHandleManager("CTcpConnMgr", periodMs) {}
    ~CTcpConnMgr() override { StopThread(); }

    [[nodiscard]] CAutoLock lockListOfHandle() { return CAutoLock(m_mutexListOfHandle); }

private:
    void checkSelectResult(uint32_t event, CHandle& handle) override;
};

class CTcpServerMgr final : public CHandleManager {
public:
    /// Accepted connections go to `tcpConnMgr`, which outlives this.
    CTcpServerMgr(uint32_t periodMs, CTcpConnMgr& tcpConnMgr)
        : CHandleManager("CTcpServerMgr", periodMs), m_tcpConnMgr(tcpConnMgr) {}
    ~CTcpServerMgr() override { StopThread(); }

private:
    void checkSelectResult(uint32_t event, CHandle& handle) override;

    CTcpConnMgr& m_tcpConnMgr;
};
