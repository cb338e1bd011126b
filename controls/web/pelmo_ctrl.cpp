// The life cycle, the two maps, and what the pane methods and the video-wall methods have in common.

#include "controls/web/pelmo_ctrl.h"

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "platform/text/text.h"

namespace {

/// Enough of a text result for its code, which leads in each of them.
constexpr size_t LOGGED_RESULT_BYTES = 96;

// Works for whichever request has these four fields. What the destination leaves unset goes out as
// its default: with just a pane given, the decoder ID is empty and the channel is 0.
void PutDestination(auto& request, const auto& destination) {
    request.ulPlayType = destination.playType;
    request.lWnd = destination.hWnd;
    SetField(request.pszDecoderID, destination.channel.decoderID);
    request.ulChannelNo = destination.channel.number;
}

}  // namespace

// A failed InitQiv ends the method before the callback is registered; any code other than 0 counts
// as failure.
int32_t CPelmoCtrl::Initial() {
    if (const int32_t result = m_Ravo.InitQiv()) return result;
    // The pointer travels as void*, so the callback has to turn it back into CControl* first and
    // only then into CPelmoCtrl*.
    return m_Ravo.RegisterCallBack(CALLBACK_TYPE_UNIFY, HandleUnifyCallBack, static_cast<CControl*>(this));
}

int32_t CPelmoCtrl::Free() {
    // The middleware goes first because its threads read the pane map. The chosen protocols are
    // left as they are.
    m_Ravo.FreeQiv();
    ClearMaps();
    return RAVO_OK;
}

// Takes effect with the next StartLive or StartNetRecord, which copy the protocol into their
// request.
int32_t CPelmoCtrl::SetVideoProtocol(int32_t videoType, int32_t protocol) {
    // A download, the third type that a page may name, always uses TCP.
    if (videoType == BUSINESS_TYPE_REAL_VIDEO) m_lRealVideoProtocol = protocol;
    if (videoType == BUSINESS_TYPE_PLAY_NET_RECORD) m_lNetRecordProtocol = protocol;
    return RAVO_OK;
}

void CPelmoCtrl::LogResult(const char* method, int32_t result) {
    m_Ravo.WriteLog(PELMO_LOG_INFO, "CPelmoCtrl::%s End. RetCode is 0x%04X.", method, static_cast<uint32_t>(result));
}

void CPelmoCtrl::LogResult(const char* method, const std::string& result) {
    const std::string gbk = Utf8ToGbk(result);
    const std::string_view shown = GbkPrefix(gbk, LOGGED_RESULT_BYTES);
    // The precision carries the length, since a view that was cut short has no terminator at its
    // end.
    m_Ravo.WriteLog(PELMO_LOG_INFO, "CPelmoCtrl::%s End. Result is %.*s%s", method, static_cast<int>(shown.size()),
                    shown.data(), shown.size() < gbk.size() ? "..." : "");
}

int32_t CPelmoCtrl::Invalid(const char* method) {
    m_Ravo.WriteLog(PELMO_LOG_ERROR, "CPelmoCtrl::%s: an argument is missing or malformed.", method);
    return RAVO_ERROR_PARAM;
}

// Channels are compared by exact equality, so an ID must be in its wire form both when it is
// entered and when it is looked up.
CPelmoCtrl::CChannel CPelmoCtrl::MakeChannel(Text decoderID, int32_t number) {
    return {WireID(decoderID), number};
}

// While a prepared file waits in a pane, this gives the file's business and not the video still
// playing there. It reads without the lock because the page's thread is the map's only writer.
CPelmoCtrl::CLookup CPelmoCtrl::FindBIDByHwnd(int32_t hWnd) {
    if (const auto entry = m_mapHwndToBusiness.find(hWnd); entry != m_mapHwndToBusiness.end()) {
        return {RAVO_OK, entry->second};
    }
    m_Ravo.WriteLog(PELMO_LOG_ERROR, "CPelmoCtrl::FindBIDByHwnd: pane %d has no business.", hWnd);
    return {RAVO_ERROR_BUSINESS_NOT_FOUND};
}

// A null ID gives the parameter error, an unknown channel the not-found error. Ask hands either on
// without calling the middleware.
CPelmoCtrl::CLookup CPelmoCtrl::FindBIDByDecoder(Nullable decoderID, int32_t channelNo) {
    if (!decoderID) return {Invalid(__func__)};
    const CChannel wanted = MakeChannel(*decoderID, channelNo);
    if (const auto businessID = BusinessOnChannel(wanted)) return {RAVO_OK, *businessID};
    m_Ravo.WriteLog(PELMO_LOG_ERROR, "CPelmoCtrl::FindBIDByDecoder: channel %d of decoder %s has no business.",
                    channelNo, wanted.decoderID.c_str());
    return {RAVO_ERROR_BUSINESS_NOT_FOUND};
}

// The map is ordered by business ID, so the lowest ID counts as the oldest. With 12 and 17 on one
// channel, this gives 12 and FindBInfoByDecoder describes 17.
std::optional<int32_t> CPelmoCtrl::BusinessOnChannel(const CChannel& wanted) const {
    for (const auto& [businessID, channel] : m_mapBusinessToDecoder) {
        if (channel == wanted) return businessID;
    }
    return {};
}

std::optional<BUSINESS_INFO> CPelmoCtrl::FindBInfoByDecoder(const CChannel& channel) {
    std::optional<int32_t> newest;
    for (const auto& [businessID, entered] : m_mapBusinessToDecoder) {
        // Runs on to the last match on purpose: the highest ID counts as the newest.
        if (entered == channel) newest = businessID;
    }
    return newest ? GetBusinessInfo(*newest) : std::nullopt;
}

std::optional<int32_t> CPelmoCtrl::FindHwndByBID(int32_t businessID) const {
    // Needed because the middleware's threads may read this map while the page's thread changes
    // it.
    const std::scoped_lock maps(m_csMaps);
    for (const auto& [hWnd, shown] : m_mapHwndToBusiness) {
        if (shown == businessID) return hWnd;
    }
    return {};
}

std::optional<CPelmoCtrl::CChannel> CPelmoCtrl::FindDecoderByBID(int32_t businessID) const {
    if (const auto entry = m_mapBusinessToDecoder.find(businessID); entry != m_mapBusinessToDecoder.end()) {
        return entry->second;
    }
    return {};
}

// A failed call gives no value, so callers never see a record that was left empty or half filled.
std::optional<BUSINESS_INFO> CPelmoCtrl::GetBusinessInfo(int32_t businessID) {
    BUSINESS_INFO info{};
    if (m_Ravo.GetBusinessInfoByID(businessID, reinterpret_cast<char*>(&info), sizeof info) != RAVO_OK) return {};
    return info;
}

// When the start failed, nothing is entered and whatever the pane shows runs on. A decoder's
// channel may hold several businesses at once; a pane has one current business and at most one
// superseded.
int32_t CPelmoCtrl::Adopt(CLookup started, const CDestination& destination, bool playing) {
    if (started.result) return started.result;
    if (destination.playType == PLAY_TYPE_REMOTE_DECODER) {
        m_mapBusinessToDecoder.emplace(started.businessID, destination.channel);
        return RAVO_OK;
    }
    // Left running, the earlier one would draw into the same pane, out of the page's reach.
    const int32_t hWnd = destination.hWnd;
    // The new ID goes in before the old business is stopped, so that Forget, called with the old
    // ID, no longer finds the pane. The lock ends with the lambda because Forget takes the same
    // mutex, which is not recursive. A pane without an entry yields 0, read as nothing to stop.
    const int32_t earlier = [&] {
        const std::scoped_lock maps(m_csMaps);
        return std::exchange(m_mapHwndToBusiness[hWnd], started.businessID);
    }();
    // Say pane 5 shows 10 and file 20 is prepared: the pane map gets 5 to 20, the superseded map 5
    // to 10, and 10 plays on. If live video 30 then starts there, 20 and 10 are both stopped. If
    // another file is prepared instead, only 20 is stopped and 10 stays superseded.
    if (const auto shown = m_mapHwndToSuperseded.find(hWnd); shown != m_mapHwndToSuperseded.end()) {
        StopShown(earlier);  // A file that was prepared and never played.
        if (playing) {
            StopShown(shown->second);
            m_mapHwndToSuperseded.erase(shown);
        }
    } else if (earlier) {
        if (playing) {
            StopShown(earlier);
        } else {
            m_mapHwndToSuperseded.emplace(hWnd, earlier);
        }
    }
    return RAVO_OK;
}

// The kind is not recorded in the maps, so the live stop is tried first. Its wrong-kind answer
// leaves the maps alone and leads to the playback stop.
void CPelmoCtrl::StopShown(int32_t businessID) {
    if (StopLive({RAVO_OK, businessID}) == RAVO_ERROR_BUSINESS_TYPE) StopPlayback({RAVO_OK, businessID});
}

// Drops both entries of the pane without stopping any business.
void CPelmoCtrl::RemoveHwndMap(int32_t hWnd) {
    const std::scoped_lock maps(m_csMaps);
    m_mapHwndToBusiness.erase(hWnd);
    m_mapHwndToSuperseded.erase(hWnd);
}

void CPelmoCtrl::RemoveBusinessDecoderMap(int32_t businessID) {
    m_mapBusinessToDecoder.erase(businessID);
}

void CPelmoCtrl::Forget(int32_t businessID) {
    const std::scoped_lock maps(m_csMaps);
    for (auto entry = m_mapHwndToBusiness.begin(); entry != m_mapHwndToBusiness.end();) {
        if (entry->second != businessID) {
            ++entry;
        } else if (auto shown = m_mapHwndToSuperseded.extract(entry->first)) {
            entry->second = shown.mapped();
            ++entry;
        } else {
            entry = m_mapHwndToBusiness.erase(entry);
        }
    }
    // Called with the mutex held, so RemoveBusinessDecoderMap must not lock it again.
    RemoveBusinessDecoderMap(businessID);
}

// Stops nothing: in Free the middleware has already been shut down by then.
void CPelmoCtrl::ClearMaps() {
    const std::scoped_lock maps(m_csMaps);
    m_mapHwndToBusiness.clear();
    m_mapBusinessToDecoder.clear();
    m_mapHwndToSuperseded.clear();
}

// A stop that fails for another reason also forgets the business. A failed lookup has no business
// to forget, and its error is passed through.
int32_t CPelmoCtrl::ForgetUnlessWrongKind(CLookup target, int32_t result) {
    if (target.result == RAVO_OK && result != RAVO_ERROR_BUSINESS_TYPE) Forget(target.businessID);
    return result;
}

int32_t CPelmoCtrl::StopLive(CLookup target) {
    return ForgetUnlessWrongKind(target, Ask(target, &CRavo::StopRealVideo));
}

int32_t CPelmoCtrl::StopPlayback(CLookup target) {
    return ForgetUnlessWrongKind(target, Command(target, RAVO_PLAYBACK_OPERCODE_STOP));
}

// Unlike the two stops, success here means that the business lives on, so it stays in the maps.
// After a failure Forget brings back what the pane showed before.
int32_t CPelmoCtrl::StartPrepared(CLookup target) {
    const int32_t result = Ask(target, &CRavo::PlayLocalRecord);
    return result ? ForgetUnlessWrongKind(target, result) : RAVO_OK;
}

int32_t CPelmoCtrl::Command(CLookup target, uint8_t operCode, uint32_t value) {
    const RAVO_PLAYBACK_COMMAND command{operCode, value};
    return Ask(target, &CRavo::PlayRecordControl, &command);
}

int32_t CPelmoCtrl::SetSpeed(CLookup target, int32_t speed) {
    return Command(target, RAVO_PLAYBACK_OPERCODE_SPEED, SpeedLevel(speed));
}

CPelmoCtrl::CLookup CPelmoCtrl::StartLive(std::string_view cameraID, const CDestination& destination) {
    IPI_STARTREALVIDEO request{.lProtocolType = m_lRealVideoProtocol};
    FillField(request.szCameraID, cameraID);
    PutDestination(request, destination);
    // The business ID is read from the request after this call, which is why the request is not
    // const.
    const int32_t result = m_Ravo.StartRealVideo(&request);
    return {result, request.lBusinessID};
}

CPelmoCtrl::CLookup CPelmoCtrl::StartNetRecord(std::string_view cameraID, uint32_t recordType,
                                               std::string_view startTime, std::string_view endTime,
                                               const CDestination& destination) {
    IPI_PLAYNETRECORD request{.lProtocolType = m_lNetRecordProtocol, .ulRecordType = recordType};
    // FillField and not PutID, because the ID arrives already in the middleware's form.
    FillField(request.szCameraID, cameraID);
    PutTime(request.pszStartTime, startTime);
    PutTime(request.pszEndTime, endTime);
    PutDestination(request, destination);
    const int32_t result = m_Ravo.PlayNetRecord(&request);
    return {result, request.lBusinessID};
}

std::pair<CPelmoCtrl::CLookup, std::string> CPelmoCtrl::PrepareLocalRecord(std::string_view path,
                                                                           const CDestination& destination) {
    RECORD_TIME_SPAN sections[MAX_RECORD_SECTIONS] = {};
    // The request points at the local array, and the buffer length is in bytes, not sections. The
    // text must therefore be made before this method returns.
    IPI_PREPLAYLOCALRECORD request{.pSectionInfoBuf = sections, .ulSectionBufLen = sizeof sections};
    PutDestination(request, destination);
    // A path that PutPath refuses never reaches the middleware; the parameter error goes into both
    // the lookup and the text.
    const int32_t result =
        PutPath(request.pszLocalFileName, path) ? m_Ravo.PrePlayLocalRecord(&request) : Invalid(__func__);
    return {{result, request.lBusinessID}, LocalRecordText(result, request)};
}

std::string CPelmoCtrl::AdoptLocalRecord(Text path, const CDestination& destination) {
    const auto [prepared, text] = PrepareLocalRecord(path, destination);
    // Adopt's result can be dropped because the text was made from the same code. Passing false
    // keeps the pane's present video running while the file waits.
    Adopt(prepared, destination, false);
    return text;
}
