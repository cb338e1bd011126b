#include "middleware/runtime/handle_manager.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cstring>

#include "middleware/runtime/conn_log.h"

namespace {

constexpr uint32_t DEFAULT_PERIOD_MS = 20;

short ToPollEvents(uint32_t events) {
    return (events & CHandle::EVENT_READ ? POLLIN : 0) | (events & CHandle::EVENT_WRITE ? POLLOUT : 0);
}

/// A broken socket is ready for everything: the hook's own call finds the error.
uint32_t FromPollEvents(short events) {
    if (events & (POLLERR | POLLHUP)) return CHandle::EVENT_READ | CHandle::EVENT_WRITE;
    return (events & POLLIN ? CHandle::EVENT_READ : 0) | (events & POLLOUT ? CHandle::EVENT_WRITE : 0);
}

}  // namespace

CHandleManager::CHandleManager(const char* typeName, uint32_t periodMs)
    : m_typeName(typeName),
      m_periodMs(periodMs ? periodMs : DEFAULT_PERIOD_MS),
      m_wakeUp(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CHandleManager::~CHandleManager() {
    CONN_INFO("CHandleManager::~CHandleManager: manager type: %s. thread = %d ", m_typeName, ULX_GetCurrentThread());
    for (const auto& node : m_listOfHandle) Detach(*node);
}

int32_t CHandleManager::run() {
    std::atomic<uint32_t> threadId = 0;
    const auto invoke = [this, &threadId] {
        threadId = ULX_GetCurrentThread();
        threadId.notify_one();
        CONN_INFO("%s invoke mainLoop", m_typeName);
        mainLoop();
    };
    if (!m_wakeUp || ULX_CreateThread(m_thread, m_typeName, invoke) != ULX_OK) {
        return CONN_FAIL("Create play thread failed. manager type: %s. error(%d):%s", m_typeName, errno,
                         strerror(errno));
    }
    threadId.wait(0);
    CONN_INFO("ULX_CreateThread: manager type: %s. create thread %d", m_typeName, threadId.load());
    return 0;
}

void CHandleManager::exit() {
    if (!StopThread()) CONN_WARNING("CHandleManager::exit: m_pUlxThread is null");
}

bool CHandleManager::StopThread() {
    if (!m_thread.IsStarted()) return false;
    m_bExit = true;
    Wake();
    m_thread.Join();
    CONN_INFO("CHandleManager::exit: manager type: %s. exit complete.Thread = %d", m_typeName, ULX_GetCurrentThread());
    return true;
}

int32_t CHandleManager::addHandle(CHandle& handle) {
    const CAutoLock list(m_mutexListOfHandle);
    const std::lock_guard lock(handle.m_mutexHandle);
    if (!handle.m_socket) return CONN_FAIL("CHandleManager::addHandle: pHandle's socket is invalid");
    m_listOfHandle.push_back(std::make_shared<CHandleNode>(CHandleNode{&handle}));
    handle.m_pHandleNode = m_listOfHandle.back().get();
    CONN_INFO("CHandleManager::addHandle: manager type: %s. pHandle(%p) pHandleNode(%p) m_lSockFD = %d", m_typeName,
              static_cast<void*>(&handle), handle.m_pHandleNode, handle.m_socket->Descriptor());
    handle.m_pManager = this;
    Wake();
    return 0;
}

void CHandleManager::removeHandle(CHandle& handle) {
    const CAutoLock list(m_mutexListOfHandle);
    const auto node = std::ranges::find(m_listOfHandle, &handle, &CHandleNode::m_pHandle);
    if (node == m_listOfHandle.end()) {
        return handle.GetRegistration() ? CONN_WARNING("pHandle removed more than once")
                                        : CONN_WARNING("pHandle->m_pHandleNode is NULL");
    }
    Detach(**node);
    m_listOfHandle.erase(node);

    // The socket's port is free again only when poll has let go of it.
    Wake();
    const std::lock_guard outOfPoll(m_pollMutex);
}

void CHandleManager::Detach(CHandleNode& node) {
    CHandle& handle = *std::exchange(node.m_pHandle, nullptr);
    handle.close();
    const std::lock_guard lock(handle.m_mutexHandle);
    handle.m_pManager = nullptr;
}

void CHandleManager::Wake() const {
    eventfd_write(m_wakeUp.Get(), 1);
}

void CHandleManager::BackOff() const {
    ULX_Sleep(m_periodMs);
}

void CHandleManager::mainLoop() {
    while (!m_bExit) {
        const std::vector<CReady> ready = WaitForReady();
        const CAutoLock list(m_mutexListOfHandle);
        for (const auto& [node, events] : ready) {
            if (!node->m_pHandle || !node->m_pHandle->GetSocket()) continue;
            // For what it was watched for, though the first hook may have switched that interest off since.
            for (const uint32_t event : {CHandle::EVENT_READ, CHandle::EVENT_WRITE}) {
                if (CHandle* const pHandle = node->m_pHandle; pHandle && (events & event)) {
                    checkSelectResult(event, *pHandle);
                }
            }
        }
    }
}

std::vector<CHandleManager::CReady> CHandleManager::WaitForReady() {
    std::unique_lock list(m_mutexListOfHandle);
    const std::lock_guard polling(m_pollMutex);
    std::vector<CReady> watched;
    std::vector<pollfd> descriptors;
    std::vector<std::shared_ptr<CSocket>> keptOpen;
    for (const auto& node : m_listOfHandle) {
        auto socket = node->m_pHandle->GetSocket();
        const uint32_t interest = node->m_pHandle->getEvents();
        if (!socket || !interest) continue;
        watched.push_back({node, interest});
        descriptors.push_back({socket->Descriptor(), ToPollEvents(interest)});
        keptOpen.push_back(std::move(socket));
    }
    descriptors.push_back({m_wakeUp.Get(), POLLIN});
    list.unlock();

    if (poll(descriptors.data(), descriptors.size(), -1) < 0 && errno != EINTR) {
        CONN_INFO("select failed: manager type: %s. errno = %d", m_typeName, errno);
        BackOff();
    }
    if (eventfd_t count; descriptors.back().revents) eventfd_read(m_wakeUp.Get(), &count);
    for (size_t i = 0; i < watched.size(); ++i) watched[i].events &= FromPollEvents(descriptors[i].revents);
    std::erase_if(watched, [](const CReady& entry) { return entry.events == 0; });
    return watched;
}

void CHandleManager::checkSelectResult(uint32_t event, CHandle& handle) {
    handle.SetEvent(event, false);
    auto& networkHandle = static_cast<CNetworkHandle&>(handle);
    event == CHandle::EVENT_READ ? networkHandle.handle_recv() : networkHandle.handle_send();
}

void CTcpConnMgr::checkSelectResult(uint32_t event, CHandle& handle) {
    // A connect under way is settled before anything reads, whichever event tells of its end: on this system a
    // read takes a failed connect's error away, and the connect would pass for a success. Its end is told by
    // handle_send alone, in this same pass, since a connect under way is watched for writing, and a connect's
    // end, failed or not, makes its socket writable.
    auto& connection = static_cast<CTcpConnHandle&>(handle);
    if (connection.getConnStatus() == enConnecting) {
        connection.SettleConnect();
        if (event == CHandle::EVENT_READ) return;
    }
    CHandleManager::checkSelectResult(event, handle);
}

void CTcpServerMgr::checkSelectResult(uint32_t event, CHandle& handle) {
    if (event == CHandle::EVENT_WRITE) {
        handle.setHandleSend(false);
        return CONN_WARNING("CTcpServerMgr should not process write event");
    }
    auto& server = static_cast<CTcpServerHandle&>(handle);
    CNetworkAddr peer;
    const auto socket = server.accept(peer);
    if (!socket) {
        if (errno == EMFILE || errno == ENFILE) BackOff();
        return;
    }

    const CNetworkAddr local = server.GetLocalAddr();
    const CAutoLock list = m_tcpConnMgr.lockListOfHandle();
    CTcpConnHandle* pConn = nullptr;
    if (server.handle_accept(peer, pConn) != 0) {
        // Whoever can reach a listening port can have it refuse as often as it likes.
        CONN_LIMITED(LOG_LEVEL_WARNING, "CTcpServerMgr::checkSelectResult: accept fail.");
        return;
    }
    if (!pConn) return CONN_WARNING("CTcpServerMgr::checkSelectResult: return NULL arg.");
    pConn->init();
    pConn->SetLocalAddr(local);
    pConn->SetPeerAddr(peer);
    pConn->SetSocket(socket);
    pConn->m_lConnStatus = enConnected;
    if (m_tcpConnMgr.addHandle(*pConn) != 0) return CONN_WARNING("CTcpServerMgr::checkSelectResult: addHandle fail.");
    CONN_INFO("CTcpServerMgr::checkSelectResult: accept connect, m_lSockFD = %d, peer_ip(0x%x), peer_port(%d)",
              socket->Descriptor(), peer.HostIp(), peer.HostPort());
}
