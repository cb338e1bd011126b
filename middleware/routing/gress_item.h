#pragma once

// What stands at a port of the routing hub: one gress, and what the hub knows about it.
// Unless a member says otherwise it is guarded by the bus lock.

#include <array>
#include <memory>
#include <optional>
#include <variant>

#include "middleware/api/playback.h"
#include "middleware/media/egress.h"
#include "middleware/media/ingress.h"
#include "middleware/routing/stream_info.h"
#include "middleware/routing/tv_wall_cache.h"
#include "middleware/runtime/socket.h"

class CGressNet;

/// Names one gress for good. A port's number is given out again at once, while frames and reports of its
/// last holder may still be queued; a generation is never given out again.
struct GRESS_STAMP {
    uint32_t ulPort = 0;
    uint64_t ullGeneration = 0;
};

/// What ControlGress passes to a gress's own functions.
enum : uint32_t {
    enPlayAudio = 1,                                     ///< in: the u32 on/off flag
    enSetVolume = 2,                                     ///< in: the u32 volume
    enCaptureImage = 3,                                  ///< in: the bitmap's path, a C string
    enPlayRecordControl = 4,                             ///< in: RAVO_PLAYBACK_COMMAND
    enSetVolumeForAudioCall = 5,                         ///< in: the i32 volume
    enGetVolumeForAudioCall = 6,                         ///< out: the i32 volume
    enParseRecordFile = 7,                               ///< in: the CBusiness; out: RECORD_FILE_INFO
    enHandleMediaProgressReport = 8,                     ///< in: the CBusiness; in 2: MEDIA_PROGRESS_INFO
    enGetRealVideoIngressSocketID = 9,                   ///< out: the std::shared_ptr<CSocket>
    enGetReverseAudioIngressAudioFormat = 10,            ///< out: AUDIO_DATA_FORMAT
    enSetReverseAudioEgressSocketIDAndAudioFormat = 11,  ///< in: the std::shared_ptr<CSocket>; in 2: AUDIO_DATA_FORMAT
};

/// Owns the gress at one port and relays the hub's calls to it. An item is its gress's callback user pointer,
/// which is how the hub knows who reports.
class IGressInfoItem : public CUlxObject {
public:
    IGressInfoItem(CGressNet& hub, uint64_t ullGeneration) : m_hub(hub), m_stamp{0, ullGeneration} {}

    /// enIngressBaseType or enEgressBaseType.
    virtual uint32_t GetGressBaseType() const = 0;

    void SetStreamInfo(uint32_t bConsole, const CStreamInfo& info);
    bool CompareStreamInfo(const CStreamInfo& candidate) const;

    /// Takes the port and makes the gress that the key's mix gress type gives this side. 7 when none is made.
    uint32_t CreateGress(uint32_t ulPort);
    /// 0x2001 when there is no gress. Its last steps are the owner's: stop and release it first.
    uint32_t DeleteGress();
    /// Hands one control code to the gress. A code for the other side answers 0 and does nothing, so that the
    /// same call can go to a business's ingress and then to its egress. What the pointers are is the code's.
    uint32_t ControlGress(uint32_t ulControlCode, const void* pInParam, const void* pInParam2, void* pOutParam);

    int32_t AddReferNr() { return ++m_lReferNr; }
    int32_t DecReferNr() { return --m_lReferNr; }
    int32_t GetReferNr() const { return m_lReferNr; }

    CGressNet& m_hub;
    GRESS_STAMP m_stamp;  ///< its port, from CreateGress
    uint32_t m_bConsole = 1;
    CStreamInfo m_CStreamInfo;

protected:
    CIngress* Ingress() const;
    CEgress* Egress() const;

private:
    /// The gress's own type value; 0 without one.
    uint32_t GressType() const;

    uint32_t PlayAudio(uint32_t bStart);
    uint32_t SetVolume(uint32_t ulVolume);
    uint32_t CaptureImage(const char* pszImagePath);
    uint32_t PlayRecordControl(const RAVO_PLAYBACK_COMMAND& command);
    uint32_t SetVolumeForAudioCall(int32_t lVolume);
    uint32_t GetVolumeForAudioCall(int32_t& lVolume);
    uint32_t ParseRecordFile(const CBusiness& business, RECORD_FILE_INFO& fileInfo);
    uint32_t HandleMediaProgressReport(const MEDIA_PROGRESS_INFO& progress);
    uint32_t GetRealVideoIngressSocketID(std::shared_ptr<CSocket>& pSocket);
    uint32_t GetReverseAudioIngressAudioFormat(AUDIO_DATA_FORMAT& format);
    uint32_t SetReverseAudioEgressSocketIDAndAudioFormat(const std::shared_ptr<CSocket>& pSocket,
                                                         const AUDIO_DATA_FORMAT& format);

    int32_t m_lReferNr = 0;
    std::variant<std::monostate, std::unique_ptr<CIngress>, std::unique_ptr<CEgress>> m_pGress;
};

/// Every business has an egress of its own.
class CEgressInfoItem final : public IGressInfoItem {
public:
    CEgressInfoItem(CGressNet& hub, uint64_t ullGeneration, uint32_t ulInnerBusinessID)
        : IGressInfoItem(hub, ullGeneration), m_ulInnerBusinessID(ulInnerBusinessID) {}

    uint32_t GetGressBaseType() const override { return enEgressBaseType; }
    CEgress* GetGress() const { return Egress(); }

    uint32_t InitEgress(const CBusiness& business, const INIT_PARAM_INFO& param, const CALLBACK_FUN_INFO& callBackInfo);
    uint32_t StartEgress(uint32_t ulEgressPortID, const CBusiness& business);
    /// Stops and releases the gress; the result is the release's.
    uint32_t StopEgress();

    const uint32_t m_ulInnerBusinessID;
    bool m_bTVWallCacheSent = false;  ///< the dispatch thread's own
};

class CIngressInfoItem;

/// The egresses that receive an ingress's frames, in the order in which they were registered. One may stand
/// more than once, and then receives each frame once for each entry. Changed under the hub's dispatch lock too.
using DispatchEgressList = std::vector<CEgressInfoItem*>;

/// An ingress lives for as long as a business uses it.
class CIngressInfoItem final : public IGressInfoItem {
public:
    // Values of the stream request state.
    static constexpr uint32_t STREAM_REQUEST_STATE_NONE = 0;       ///< the platform gives no channel for it
    static constexpr uint32_t STREAM_REQUEST_STATE_NEEDED = 1;     ///< not asked for yet
    static constexpr uint32_t STREAM_REQUEST_STATE_REQUESTED = 2;  ///< a channel is open
    static constexpr uint32_t STREAM_REQUEST_STATE_STOPPED = 3;    ///< its close has been asked for

    using IGressInfoItem::IGressInfoItem;

    uint32_t GetGressBaseType() const override { return enIngressBaseType; }
    CIngress* GetGress() const { return Ingress(); }

    uint32_t InitIngress(const INIT_PARAM_INFO& param, const CALLBACK_FUN_INFO& callBackInfo);
    uint32_t StartIngress(uint32_t ulIngressPortID, const CBusiness& business);
    /// Stops and releases the gress; the result is the release's. It can be started again.
    uint32_t StopIngress();
    /// Whether the stream comes through a channel that the platform has to open.
    bool IsNeedStream(uint32_t bConsole, uint32_t ulMixGressType, uint32_t ulGressBaseType) const;

    void SetStreamRequestState(uint32_t ulState) { m_ulStreamRequestState = ulState; }
    uint32_t GetStreamRequestState() const { return m_ulStreamRequestState; }
    uint32_t IsCanBeShared() const { return m_bCanBeShared; }
    /// For good: the stream broke, and the next business of the camera gets an ingress of its own.
    void DisableShare() { m_bCanBeShared = 0; }

    bool m_bStarted = false;
    DispatchEgressList m_DispatchEgressList;
    CTVWallCache m_TVWallCache;  ///< the dispatch thread's own

private:
    uint32_t m_ulStreamRequestState = STREAM_REQUEST_STATE_NONE;
    uint32_t m_bCanBeShared = 1;
};

/// Ports 1 to `Count`, and the items that hold them.
template <class Item, uint32_t Count>
class TPortTable {
public:
    /// The lowest free port, or nothing when all are taken.
    std::optional<uint32_t> FreePort() const {
        const auto free = std::find(m_items.begin(), m_items.end(), nullptr);
        if (free == m_items.end()) return std::nullopt;
        return static_cast<uint32_t>(free - m_items.begin()) + 1;
    }
    uint64_t NextGeneration() { return ++m_ullGeneration; }

    static bool InScope(uint32_t ulPort) { return ulPort >= 1 && ulPort <= Count; }

    Item* Insert(std::unique_ptr<Item> pItem) {
        auto& slot = m_items[pItem->m_stamp.ulPort - 1];
        slot = std::move(pItem);
        return slot.get();
    }
    std::unique_ptr<Item> Remove(uint32_t ulPort) { return std::move(m_items[ulPort - 1]); }

    /// The item at a port in scope, or null.
    Item* At(uint32_t ulPort) const { return InScope(ulPort) ? m_items[ulPort - 1].get() : nullptr; }

    /// Null once that gress is gone, whoever holds its port now.
    Item* Find(GRESS_STAMP stamp) const {
        Item* const pItem = At(stamp.ulPort);
        return pItem && pItem->m_stamp.ullGeneration == stamp.ullGeneration ? pItem : nullptr;
    }

    /// The item at the lowest port that satisfies `predicate`, or null.
    Item* FindIf(auto predicate) const {
        const auto found = std::ranges::find_if(m_items, [&](const auto& pItem) { return pItem && predicate(*pItem); });
        return found == m_items.end() ? nullptr : found->get();
    }

private:
    std::array<std::unique_ptr<Item>, Count> m_items;
    uint64_t m_ullGeneration = 0;
};
