#include "middleware/media/egress.h"

#include <future>
#include <utility>

#include "middleware/media/fail.h"
#include "middleware/media/frame.h"

namespace {

constexpr uint32_t DATA_CACHE_SIZE = 0x120000;

unsigned long Address(const void* pObject) {
    return reinterpret_cast<uintptr_t>(pObject);
}

}  // namespace

CEgress::~CEgress() {
    StopThread();
}

uint32_t CEgress::RegisterCallBack(const CALLBACK_FUN_INFO& info) {
    LOG_INFO("CEgress::RegisterCallBack CallbackType=0x%x", info.ulCallbackType);
    m_callback.Register(info);
    return RAVO_OK;
}

uint32_t CEgress::InputData(ByteView frames) {
    if (!m_bIsRunning) return RAVO_ERROR_IEGRESS_NOT_STARTED;
    if (m_bDropData || frames.empty()) return RAVO_OK;

    std::unique_lock lock(m_wakeMutex);
    const bool bFull = m_DataCache.Write(frames) == 0;
    const bool bWasFull = std::exchange(m_bOverflowing, bFull);
    lock.unlock();
    m_wake.notify_one();
    if (bFull && !bWasFull) LOG_WARNING("CEgress::InputData Cache is full, dropping frames. EgressID=%d", m_ulEgressID);
    return RAVO_OK;
}

uint32_t CEgress::StartThread(const char* pszName, SEND_POLICY policy) {
    if (m_hSendThread.IsStarted()) return RAVO_OK;
    m_pSendBuffer.reset(new (std::nothrow) uint8_t[MAX_FRAME_SIZE]);
    if (!m_pSendBuffer || m_DataCache.Init(DATA_CACHE_SIZE) != DATA_CACHE_SIZE) {
        return MEDIA_FAIL(RAVO_ERROR_MEMORY_NEW, "CEgress::StartThread No memory. EgressID=%d", m_ulEgressID);
    }
    m_bThreadRun = true;
    // Only the thread knows its number; it hands it over before anything else.
    const auto pStarted = std::make_shared<std::promise<uint32_t>>();
    auto threadID = pStarted->get_future();
    const auto body = [this, policy, pStarted] {
        pStarted->set_value(ULX_GetCurrentThread());
        SendThread(policy);
    };
    if (ULX_CreateThread(m_hSendThread, pszName, body) != ULX_OK) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_THREAD_FAILED, "CEgress::StartThread Failed. EgressID=%d", m_ulEgressID);
    }
    LOG_INFO("CEgress::StartThread this=0x%lX m_hSendThread=0x%lX ThreadID=0x%X", Address(this),
             Address(&m_hSendThread), threadID.get());
    return RAVO_OK;
}

void CEgress::StopThread() {
    LOG_INFO("CEgress::StopThread this=0x%lX m_hSendThread=0x%lX", Address(this), Address(&m_hSendThread));
    {
        const std::lock_guard lock(m_wakeMutex);
        m_bThreadRun = false;
    }
    m_wake.notify_one();
    m_hSendThread.Join();
    LOG_INFO("CEgress::StopThread end");
}

void CEgress::SendThread(SEND_POLICY policy) {
    LOG_INFO("Enter CEgress::SendThread EgressID=%d this=0x%lX m_hSendThread=0x%lX ThreadID=0x%X", m_ulEgressID,
             Address(this), Address(&m_hSendThread), ULX_GetCurrentThread());
    bool bPacing = policy.ulBacklogPaceMs != 0;
    while (m_bThreadRun || (policy.bFinishQueue && QueuedBytes() != 0)) {
        if (!Wait(policy.ulIdleMs, true)) {
            LOG_INFO("WaitForSingleObject time out, need to active udp port.");
            InsertBuffer({});
        } else if (const ByteView frame = TakeFrame(); !frame.empty()) {
            bPacing &= QueuedBytes() != 0;
            InsertBuffer(frame);
            if (bPacing) Wait(policy.ulBacklogPaceMs, false);
        }
    }
    LOG_INFO("Leave CEgress::SendThread EgressID=%d this=0x%lX m_hSendThread=0x%lX ThreadID=0x%X", m_ulEgressID,
             Address(this), Address(&m_hSendThread), ULX_GetCurrentThread());
}

bool CEgress::Wait(uint32_t ulLimitMs, bool bForData) {
    std::unique_lock lock(m_wakeMutex);
    const auto isOver = [&] { return !m_bThreadRun || (bForData && QueuedBytes() != 0); };
    if (ulLimitMs != ULX_INFINITE) return m_wake.wait_for(lock, std::chrono::milliseconds(ulLimitMs), isOver);
    m_wake.wait(lock, isOver);
    return true;
}

ByteView CEgress::TakeFrame() {
    const std::span buffer(m_pSendBuffer.get(), MAX_FRAME_SIZE);
    const ByteView header = buffer.first(m_DataCache.Peek(buffer.first(FRAME_HEADER_SIZE)));
    if (header.empty()) return {};

    const uint64_t ullLength = KRO_MEDIA_FRAME_HEADER::Read(header).Length();
    if (ullLength <= buffer.size() && m_DataCache.Read(buffer.first(ullLength)) == ullLength) {
        return buffer.first(ullLength);
    }
    // Nothing tells where the next frame begins.
    LOG_WARNING("CEgress::SendThread Cannot take a frame of %lu bytes (limit %zu), cache cleared. EgressID=%d",
                ullLength, MAX_FRAME_SIZE, m_ulEgressID);
    m_DataCache.Clear();
    return {};
}
