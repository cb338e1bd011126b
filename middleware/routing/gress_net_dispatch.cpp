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

}  // namespace

uint32_t CGressNet::CallbackReceiveStreamData(GRESS_STAMP ingress, ByteView buffer) {
    return PushDataBack(ingress, enDispatchData, buffer);
}

uint32_t CGressNet::PushDataBack(GRESS_STAMP ingress, uint32_t lDispatchTpye, ByteView buffer) {
    if (buffer.size() > MAX_FRAME_SIZE) {
        LOG_ERROR(
            "Leave CGressNet::PushDataBack ulDataLen %zu > GRESSNET_MAX_DATA_LENGTH %zu, ulIngressPortID %u, "
            "lDispatchTpye %u, pszBuffer: %p",
            buffer.size(), MAX_FRAME_SIZE, ingress.ulPort, lDispatchTpye, static_cast<const void*>(buffer.data()));
        return RAVO_ERROR_GRESSNET_DATA_TOO_LONG;
    }
    if (buffer.empty()) LOG_INFO("in CGressNet::PushDataBack lDispatchTpye %u carries no data", lDispatchTpye);
    const uint32_t lRet =
        m_SynchronizedStreamDataQueue.pushBackEv({ingress, lDispatchTpye, CSharedFrames(buffer)}, PUSH_WAIT_MS, true);
    if (lRet != ULX_OK) {
        // The frame is lost, and its ingress can do nothing about it: it goes on as if it had been queued.
        LOG_ERROR(
            "in CGressNet::PushDataBack call CSyncQueue<Type>::pushBackEv failed,ulIngressPortID%u, lDispatchTpye "
            "%u, pszBuffer: %p, ulDataLen: %zu ,lRet %#x",
            ingress.ulPort, lDispatchTpye, static_cast<const void*>(buffer.data()), buffer.size(), lRet);
    }
    return RAVO_OK;
}

uint32_t CGressNet::DispatchStreamDataEntry(void* lpVoid) {
    auto* const pCGressNet = static_cast<CGressNet*>(lpVoid);
    return pCGressNet->DispatchStreamData();
}

uint32_t CGressNet::DispatchStreamData() {
    const auto dispatch = [this](const DispatchItem& item) {
        if (item.ulDispatchTpye == INDICATOR_STOP_DISPATCH_THEAD) {
            LOG_INFO("in CGressNet::DispatchStreamData ulDispatchTpye = INDICATOR_STOP_DISPATCH_THEAD");
            return;
        }
        const std::lock_guard dispatch(m_DispatchLocker);
        // Gone, or another's by now: what was queued for a port's last holder goes nowhere.
        CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.Find(item.ingress);
        if (!pIngress) return;
        if (m_bTVWall) pIngress->m_TVWallCache.CacheTVWallData(item.data.View());
        for (CEgressInfoItem* pEgress : pIngress->m_DispatchEgressList)
            DispatchDataToEgress(*pIngress, *pEgress, item.data);
    };
    while (!m_bStopDispatch) {
        DispatchItem item;
        if (const uint32_t lRet = m_SynchronizedStreamDataQueue.popFrontEv(item); lRet != ULX_OK) {
            // Only a queue closed at the end fails; the stop flag is set by then.
            LOG_DEBUG("in CGressNet::DispatchStreamData popFrontEv pItem %p failed, lRet %#x",
                      static_cast<void*>(&item), lRet);
            continue;
        }
        {
            // The egresses' workers are woken once, for all that this wake-up hands out.
            const CEgressWorkers::CBatch batch;
            do {
                dispatch(item);
            } while (!m_bStopDispatch && m_SynchronizedStreamDataQueue.popFrontEv(item, 0, false) == ULX_OK);
        }
        std::this_thread::sleep_for(GATHER_TIME);
    }
    return RAVO_OK;
}

void CGressNet::DispatchDataToEgress(CIngressInfoItem& ingress, CEgressInfoItem& egress, const CSharedFrames& buffer) {
    CEgress& sink = *egress.GetGress();
    // An egress that has stopped or fallen behind drops the frame, which costs the others nothing.
    if (!m_bTVWall || sink.GetEgressType() != enNetEgress || std::exchange(egress.m_bTVWallCacheSent, true)) {
        if (!buffer.empty()) sink.InputData(buffer);
        return;
    }
    // A relay begins at the last key frame. The cache ends with the frame in hand.
    if (const ByteView cached = ingress.m_TVWallCache.GetTVWallCacheData(); !cached.empty()) sink.InputData(cached);
}

uint32_t CGressNet::InsertDispatchIngressArray(uint32_t ulIngressPortID, uint32_t ulEgressPortID) {
    CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.At(ulIngressPortID);
    CEgressInfoItem* const pEgress = m_CEgressInfoItemArray.At(ulEgressPortID);
    if (!pIngress || !pEgress) {
        LOG_ERROR("in CGressNet::InsertDispatchIngressArray ulIngressPortID %u or ulEgressPortID %u is out of scope!",
                  ulIngressPortID, ulEgressPortID);
        return RAVO_ERROR_PARAM;
    }
    {
        const std::lock_guard dispatch(m_DispatchLocker);
        pIngress->m_DispatchEgressList.push_back(pEgress);
    }
    PrintDispatchIngressArray("after InsertDispatchIngressArray");
    return RAVO_OK;
}

uint32_t CGressNet::DeleteDispatchIngressArray(uint32_t ulIngressPortID, uint32_t ulEgressPortID) {
    CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.At(ulIngressPortID);
    CEgressInfoItem* const pEgress = m_CEgressInfoItemArray.At(ulEgressPortID);
    if (!pIngress) {
        LOG_ERROR("Leave CGressNet::DeleteDispatchIngressArray m_DispatchIngressArray[%u] = NULL!", ulIngressPortID);
        return RAVO_ERROR_GRESSNET_NO_DISPATCH_LIST;
    }
    auto& list = pIngress->m_DispatchEgressList;
    const auto entry = std::ranges::find(list, pEgress);
    if (!pEgress || entry == list.end()) {
        LOG_ERROR("in CGressNet::DeleteDispatchIngressArray ulEgressPortID %u not exist in m_DispatchIngressArray[%u]!",
                  ulEgressPortID, ulIngressPortID);
        return RAVO_ERROR_GRESSNET_NOT_DISPATCHED;
    }
    {
        const std::lock_guard dispatch(m_DispatchLocker);
        list.erase(entry);
    }
    PrintDispatchIngressArray("after DeleteDispatchIngressArray");
    return RAVO_OK;
}

void CGressNet::PrintDispatchIngressArray(const char* pszLabel) const {
    if (!CLogCall::IsWanted(LOG_LEVEL_INFO)) return;
    LOG_INFO("%s", pszLabel);
    for (uint32_t ulIngressPortID = 1; ulIngressPortID <= MAX_INGRESS_PORTS; ++ulIngressPortID) {
        const CIngressInfoItem* const pIngress = m_CIngressInfoItemArray.At(ulIngressPortID);
        if (!pIngress) continue;
        for (const CEgressInfoItem* pEgress : pIngress->m_DispatchEgressList) {
            LOG_INFO("             Dispatch Item:                IngressPortID %3u  --->>>  EgressPortID %3u   ",
                     ulIngressPortID, pEgress->m_stamp.ulPort);
        }
    }
}
