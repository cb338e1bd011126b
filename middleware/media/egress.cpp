#include "middleware/media/egress.h"

#include <chrono>
#include <utility>

#include "middleware/media/fail.h"
#include "middleware/media/frame.h"

namespace {

constexpr uint32_t DATA_CACHE_SIZE = 0x120000;
/// Then the worker turns to the next egress that has frames, and comes back.
constexpr uint32_t FRAMES_A_TURN = 16;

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
    CEgressWorkers::Instance().Signal(m_lane);
    if (bFull && !bWasFull) LOG_WARNING("CEgress::InputData Cache is full, dropping frames. EgressID=%d", m_ulEgressID);
    return RAVO_OK;
}

uint32_t CEgress::StartThread(const char* pszName, SEND_POLICY policy) {
    if (m_bStarted) return RAVO_OK;
    if (m_DataCache.Init(DATA_CACHE_SIZE) != DATA_CACHE_SIZE) {
        return MEDIA_FAIL(RAVO_ERROR_MEMORY_NEW, "CEgress::StartThread No memory. EgressID=%d", m_ulEgressID);
    }
    m_policy = policy;
    m_bEntered = false;
    m_bPacing = policy.ulBacklogPaceMs != 0;
    m_bThreadRun = true;
    m_bStarted = true;
    // The lane is the thread's handle; the worker that takes its first turn tells its number.
    const uint32_t ulThreadID = CEgressWorkers::Instance().Start(m_lane, pszName);
    LOG_INFO("CEgress::StartThread this=0x%lX m_hSendThread=0x%lX ThreadID=0x%X", Address(this), Address(&m_lane),
             ulThreadID);
    return RAVO_OK;
}

void CEgress::StopThread() {
    LOG_INFO("CEgress::StopThread this=0x%lX m_hSendThread=0x%lX", Address(this), Address(&m_lane));
    m_bThreadRun = false;
    if (std::exchange(m_bStarted, false)) CEgressWorkers::Instance().Stop(m_lane);
    LOG_INFO("CEgress::StopThread end");
}

CEgressWorkers::TURN CEgress::SendThread(std::span<uint8_t> buffer) {
    using namespace std::chrono;
    const auto now = [&] {
        return m_policy.ulIdleMs == ULX_INFINITE ? CEgressWorkers::Clock::time_point{} : CEgressWorkers::Clock::now();
    };
    if (!std::exchange(m_bEntered, true)) {
        LOG_INFO("Enter CEgress::SendThread EgressID=%d this=0x%lX m_hSendThread=0x%lX ThreadID=0x%X", m_ulEgressID,
                 Address(this), Address(&m_lane), ULX_GetCurrentThread());
        m_lastSent = now();
    }
    for (uint32_t ulFrames = 0; ulFrames < FRAMES_A_TURN; ++ulFrames) {
        const bool bStopping = !m_bThreadRun;
        if (bStopping && !(m_policy.bFinishQueue && QueuedBytes() != 0)) {
            LOG_INFO("Leave CEgress::SendThread EgressID=%d this=0x%lX m_hSendThread=0x%lX ThreadID=0x%X", m_ulEgressID,
                     Address(this), Address(&m_lane), ULX_GetCurrentThread());
            return {.bDone = true};
        }
        const ByteView frame = TakeFrame(buffer);
        if (frame.empty()) {
            if (bStopping || QueuedBytes() != 0) continue;
            if (m_policy.ulIdleMs == ULX_INFINITE) return {};
            const auto idle = milliseconds(m_policy.ulIdleMs);
            if (now() - m_lastSent >= idle) {
                LOG_INFO("WaitForSingleObject time out, need to active udp port.");
                InsertBuffer({});
                m_lastSent = now();
            }
            return {.at = m_lastSent + idle};
        }
        m_bPacing &= QueuedBytes() != 0;
        InsertBuffer(frame);
        m_lastSent = now();
        if (m_bPacing && m_bThreadRun) {
            return {.at = CEgressWorkers::Clock::now() + milliseconds(m_policy.ulBacklogPaceMs), .bHoldUntil = true};
        }
    }
    return {.bAgain = true};
}

ByteView CEgress::TakeFrame(std::span<uint8_t> buffer) {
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
