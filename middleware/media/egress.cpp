/*
 * Carries frames from the threads that deliver them to a sink that may be slow. InputData puts
 * blocks into the queue and signals the lane; a shared worker then runs SendThread, which cuts off
 * one frame at a time with TakeFrame and hands it to the derived class's InsertBuffer. The TURN it
 * returns tells the workers when to come back. StartThread sets the state of the turns before it
 * starts the lane, because the first turn begins before that call returns.
 */
#include "middleware/media/egress.h"

#include <chrono>
#include <utility>

#include "middleware/media/fail.h"
#include "middleware/media/frame.h"

namespace {

/// Then the worker turns to the next egress that has frames, and comes back.
constexpr uint32_t FRAMES_A_TURN = 16;

unsigned long Address(const void* pObject) {
    return reinterpret_cast<uintptr_t>(pObject);
}

}  // namespace

CEgress::~CEgress() {
    JoinThread();
}

uint32_t CEgress::RegisterCallBack(const CALLBACK_FUN_INFO& info) {
    LOG_INFO("CEgress::RegisterCallBack CallbackType=0x%x", info.ulCallbackType);
    m_callback.Register(info);
    return RAVO_OK;
}

uint32_t CEgress::InputData(ByteView frames) {
    // Copied only if they are to be queued.
    return InputData(m_bIsRunning && !m_bDropData ? CSharedFrames(frames) : CSharedFrames());
}

uint32_t CEgress::InputData(CSharedFrames frames) {
    if (!m_bIsRunning) return RAVO_ERROR_IEGRESS_NOT_STARTED;
    if (m_bDropData || frames.empty()) return RAVO_OK;

    // What does not fit is dropped without a word.
    if (m_DataCache.Write(std::move(frames))) CEgressWorkers::Instance().Signal(m_lane);
    return RAVO_OK;
}

uint32_t CEgress::StartThread(const char* pszName, SEND_POLICY policy) {
    if (m_bStarted) return RAVO_OK;
    m_DataCache.Clear();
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
    JoinThread();
    LOG_INFO("CEgress::StopThread end");
}

void CEgress::JoinThread() {
    // The flag falls first, so that the turn which Stop brings about sees it. The exchange lets a
    // repeated call, such as the destructor's after StopThread, leave the lane alone.
    m_bThreadRun = false;
    if (std::exchange(m_bStarted, false)) CEgressWorkers::Instance().Stop(m_lane);
}

CEgressWorkers::TURN CEgress::SendThread() {
    using namespace std::chrono;
    // Without an idle limit these times are never compared, so the clock is not read.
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
        const CEgressQueue::FRONT taken = TakeFrame();
        const ByteView frame = taken.rest;
        if (frame.empty()) {
            // A frame may have come since the queue was found empty, so it looks again; when
            // stopping, the top of the loop decides whether this is the end.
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
        // Pacing ends for good once taking a frame empties the queue: of three queued frames with
        // none following, the first two get the pause, the third does not.
        m_bPacing &= QueuedBytes() != 0;
        InsertBuffer(frame);
        m_lastSent = now();
        if (m_bPacing && m_bThreadRun) {
            return {.at = CEgressWorkers::Clock::now() + milliseconds(m_policy.ulBacklogPaceMs), .bHoldUntil = true};
        }
    }
    return {.bAgain = true};
}

CEgressQueue::FRONT CEgress::TakeFrame() {
    CEgressQueue::FRONT front = m_DataCache.Front();
    if (front.rest.empty()) return {};

    // With 1000 bytes of video and 160 of audio this is 24 + 1000 + 160 = 1184, so a block with
    // 2000 bytes left keeps 816 for the next call. A remnant shorter than a header fails the test
    // below, as the length is at least 24.
    const uint64_t ullLength = KRO_MEDIA_FRAME_HEADER::Read(front.rest).Length();
    if (ullLength <= std::min(front.rest.size(), MAX_FRAME_SIZE)) {
        m_DataCache.Consume(ullLength);
        front.rest = front.rest.first(ullLength);
        return front;
    }
    // Nothing tells where the next frame begins; the frames behind it go too, without a word.
    m_DataCache.Clear();
    return {};
}
