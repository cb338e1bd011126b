#pragma once

// What stands at a port of the routing hub: one gress, and what the hub knows about it.
// Unless a member says otherwise it is guarded by the bus lock.

#include <array>
#include <optional>

#include "middleware/media/egress.h"
#include "middleware/media/ingress.h"
#include "middleware/routing/stream_info.h"
#include "middleware/routing/tv_wall_cache.h"

class CGressNet;

/// Names one gress for good. A port's number is given out again at once, while frames and reports of its
/// last holder may still be queued; a generation is never given out again.
struct GRESS_STAMP {
    uint32_t ulPort = 0;
    uint64_t ullGeneration = 0;
};

/// An item is its gress's callback user pointer, which is how the hub knows who reports.
class IGressInfoItem : public CUlxObject {
public:
    IGressInfoItem(CGressNet& hub, GRESS_STAMP stamp) : m_hub(hub), m_stamp(stamp) {}

    CGressNet& m_hub;
    const GRESS_STAMP m_stamp;
};

/// Every business has an egress of its own.
class CEgressInfoItem final : public IGressInfoItem {
public:
    CEgressInfoItem(CGressNet& hub, GRESS_STAMP stamp, uint32_t ulEgressType, uint32_t ulInnerBusinessID);
    /// Stops and releases the gress, which joins its threads.
    ~CEgressInfoItem() override;

    uint32_t InitEgress(const CBusiness& business, const INIT_PARAM_INFO& param, PCALLBACK_UNIFY pCallBackFun);

    const uint32_t m_ulInnerBusinessID;
    const std::unique_ptr<CEgress> m_pGress;
    bool m_bTVWallCacheSent = false;  ///< the dispatch thread's own
};

/// An ingress lives for as long as a business uses it.
class CIngressInfoItem final : public IGressInfoItem {
public:
    CIngressInfoItem(CGressNet& hub, GRESS_STAMP stamp, const CStreamInfo& info);
    /// Stops and releases the gress, which joins its threads.
    ~CIngressInfoItem() override;

    uint32_t InitIngress(const INIT_PARAM_INFO& param, PCALLBACK_UNIFY pCallBackFun);
    /// It can be started again.
    void StopIngress();
    /// Whether the stream comes through a channel that the platform has to open.
    bool IsNeedStream() const;

    const CStreamInfo m_CStreamInfo;
    const std::unique_ptr<CIngress> m_pGress;
    int32_t m_lReferNr = 0;
    bool m_bCanBeShared = true;  ///< until the stream breaks
    bool m_bStarted = false;

    std::vector<CEgressInfoItem*> m_DispatchEgressList;  ///< changed under the hub's dispatch lock too
    CTVWallCache m_TVWallCache;                          ///< the dispatch thread's own
};

/// Ports 1 to `Count`, and the items that hold them.
template <class Item, uint32_t Count>
class TPortTable {
public:
    /// The lowest free port with a new generation; nothing when all are taken.
    std::optional<GRESS_STAMP> NextStamp() {
        const auto free = std::find(m_items.begin(), m_items.end(), nullptr);
        if (free == m_items.end()) return std::nullopt;
        return GRESS_STAMP{static_cast<uint32_t>(free - m_items.begin()) + 1, ++m_ullGeneration};
    }

    Item* Insert(std::unique_ptr<Item> pItem) {
        auto& slot = Slot(pItem->m_stamp);
        slot = std::move(pItem);
        return slot.get();
    }
    std::unique_ptr<Item> Remove(const Item& item) { return std::move(Slot(item.m_stamp)); }

    /// Null once that gress is gone, whoever holds its port now.
    Item* Find(GRESS_STAMP stamp) {
        Item* const pItem = Slot(stamp).get();
        return pItem && pItem->m_stamp.ullGeneration == stamp.ullGeneration ? pItem : nullptr;
    }

    /// The item at the lowest port that satisfies `predicate`, or null.
    Item* FindIf(auto predicate) {
        const auto found = std::ranges::find_if(m_items, [&](const auto& pItem) { return pItem && predicate(*pItem); });
        return found == m_items.end() ? nullptr : found->get();
    }

private:
    std::unique_ptr<Item>& Slot(GRESS_STAMP stamp) { return m_items[stamp.ulPort - 1]; }

    std::array<std::unique_ptr<Item>, Count> m_items;
    uint64_t m_ullGeneration = 0;
};
