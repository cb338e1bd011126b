// The way of a frame through the routing hub: copied once on its ingress's thread, handed out on the dispatch thread.

#include <chrono>
#include <thread>
#include <utility>

#include "middleware/media/frame.h"
#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"

namespace {

/// How long an ingress waits for room in a full queue before its frame is lost.
constexpr uint32_t PUSH_WAIT_MS = 40;
/// After a wake-up the dispatch thread lets the frames of other streams gather for so long, so that one wake-up of
/// it and of a send worker carries several frames rather than one. It adds at most this much to a frame's way.
constexpr auto GATHER_TIME = std::chrono::milliseconds(2);

void DispatchDataToEgress(const CIngressInfoItem& ingress, CEgressInfoItem& egress, ByteView frame) {
    // A relay begins at the last key frame. The cache ends with the frame in hand.
    if (egress.m_pGress->GetEgressType() == enNetEgress && !std::exchange(egress.m_bTVWallCacheSent, true)) {
        frame = ingress.m_TVWallCache.GetTVWallCacheData();
    }
    // An egress that has stopped or fallen behind drops the frame, which costs the others nothing.
    if (!frame.empty()) egress.m_pGress->InputData(frame);
}

}  // namespace

uint32_t CGressNet::PushDataBack(GRESS_STAMP ingress, ByteView frame) {
    if (frame.size() > MAX_FRAME_SIZE) {
        LOG_ERROR("Leave CGressNet::PushDataBack ulDataLen %zu > GRESSNET_MAX_DATA_LENGTH %zu, ulIngressPortID %u",
                  frame.size(), MAX_FRAME_SIZE, ingress.ulPort);
        return RAVO_ERROR_GRESSNET_DATA_TOO_LONG;
    }
    const uint32_t result =
        m_SynchronizedStreamDataQueue.pushBackEv({ingress, {frame.begin(), frame.end()}}, PUSH_WAIT_MS, true);
    if (result != ULX_OK) {
        LOG_ERROR("in CGressNet::PushDataBack call CSyncQueue<Type>::pushBackEv failed,ulIngressPortID%u, lRet %#x",
                  ingress.ulPort, result);
    }
    return result;
}

void CGressNet::DispatchStreamData() {
    for (DispatchItem item; m_SynchronizedStreamDataQueue.popFrontEv(item) == ULX_OK;) {
        {
            const CEgressWorkers::CBatch batch;
            do {
                DispatchFrame(item);
            } while (m_SynchronizedStreamDataQueue.popFrontEv(item, 0, false) == ULX_OK);
        }
        std::this_thread::sleep_for(GATHER_TIME);
    }
}

void CGressNet::DispatchFrame(const DispatchItem& item) {
    const std::lock_guard dispatch(m_DispatchLocker);
    CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.Find(item.ingress);
    if (!pIngress) return;
    if (m_bTVWall) pIngress->m_TVWallCache.CacheTVWallData(item.frame);
    for (CEgressInfoItem* pEgress : pIngress->m_DispatchEgressList) {
        DispatchDataToEgress(*pIngress, *pEgress, item.frame);
    }
}

void CGressNet::InsertDispatchIngressArray(const BusinessItem& item) {
    auto& list = item.pIngress->m_DispatchEgressList;
    const std::lock_guard dispatch(m_DispatchLocker);
    if (std::ranges::find(list, item.pEgress) == list.end()) list.push_back(item.pEgress);
}

void CGressNet::DeleteDispatchIngressArray(const BusinessItem& item) {
    const std::lock_guard dispatch(m_DispatchLocker);
    std::erase(item.pIngress->m_DispatchEgressList, item.pEgress);
}
