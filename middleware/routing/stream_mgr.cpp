/*
 * Owns the two engines, the routing hub and, with the TV-wall right, the remote-decoder manager,
 * and passes requests on to them. Init creates the engines and reads the port range, Run starts
 * them, and Exit takes them down in the reverse order of their creation. Requests that depend on
 * the business type go through Route, which picks a step, and Perform, which runs it only if there
 * is a hub; the others use Perform directly or, for the call volume, check the hub themselves.
 * What the engines report comes back through UnifyCallBack to the callback registered here.
 */
#include "middleware/routing/stream_mgr.h"

#include <cstdlib>

#include "middleware/runtime/ini_config.h"
#include "middleware/runtime/log.h"

namespace {

constexpr uint32_t FUNCTION_TYPE_TVWALL = 0x01;
constexpr uint32_t CONSOLE = 1;
constexpr int32_t MAX_VOLUME = 100;
constexpr char PORT_RANGE_SECTION[] = "VIDEO_DATA_DISTRIBUTE_PORR_RANGE";

/// Sixteen bits, which leaves the upper half of an ID to the routing hub's marks.
std::atomic<uint16_t> s_usBusinessID = 0;

}  // namespace

// Passes no limits, so the remote-decoder manager works with the defaults of
// REMOTE_DECODER_LIMITS.
std::unique_ptr<IStreamMgr> CreateStreamMgr() {
    return ULX_NEW<CStreamMgr>();
}

uint32_t CStreamMgr::Init(const INIT_PARAM_INFO& initParam, uint32_t ulFunctionType) {
    // The flag is set only at the end of a complete start, and Exit does not clear it: one object
    // gets one successful Init.
    if (m_bInited) {
        LOG_ERROR("MiddleWare Already Inited.");
        return RAVO_ERROR_ALREADY_INIT;
    }
    // The engines start their threads on what the record names: none of it may be missing.
    if (!initParam.pConnMgr || !initParam.pINIConfig || !initParam.pTimer || !initParam.pBusLock) {
        return RAVO_ERROR_PARAM;
    }
    m_InitParam = initParam;
    // Only the lowest bit counts: 0x03 grants the right, 0x02 does not.
    m_bTVWallRight = ulFunctionType & FUNCTION_TYPE_TVWALL;

    // An engine whose own start failed is gone at once; what a later step finds wrong leaves the engines to Exit.
    if (const uint32_t result = CreateGressNet(m_pGressNet)) return result;
    if (m_bTVWallRight) {
        if (const uint32_t result = CreateRemoteDecoderMgr(m_pRemoteDecoderMgr)) return result;
    }
    if (const uint32_t result = ReadDataPortRange(*initParam.pINIConfig)) return result;

    m_bInited = true;
    return RAVO_OK;
}

// The argument is the member itself, so the reset after a failed Init is what makes later requests
// end in RAVO_ERROR_NO_GRESSNET.
uint32_t CStreamMgr::CreateGressNet(std::unique_ptr<CGressNet>& pGressNet) {
    pGressNet = ULX_NEW<CGressNet>(m_bTVWallRight);
    if (!pGressNet) return RAVO_ERROR_MEMORY_NEW;
    // The console's routes: a wall's stream goes to its decoder through a relay.
    if (const uint32_t result = pGressNet->Init(m_InitParam, CONSOLE)) {
        pGressNet.reset();
        return result;
    }
    pGressNet->RegisterCallBack(OwnCallBack());
    return RAVO_OK;
}

uint32_t CStreamMgr::CreateRemoteDecoderMgr(std::unique_ptr<CRemoteDecoderMgr>& pRemoteDecoderMgr) {
    pRemoteDecoderMgr = ULX_NEW<CRemoteDecoderMgr>(m_InitParam, m_limits);
    if (!pRemoteDecoderMgr) return RAVO_ERROR_MEMORY_NEW;
    if (const uint32_t result = pRemoteDecoderMgr->Init()) {
        pRemoteDecoderMgr.reset();
        return result;
    }
    pRemoteDecoderMgr->RegisterCallBack(OwnCallBack());
    return RAVO_OK;
}

// Both values must be present even without the right; a missing one ends Init with the
// configuration's own error code.
uint32_t CStreamMgr::ReadDataPortRange(const CINIConfig& config) {
    std::string start, end;
    int32_t error = config.GetValue(PORT_RANGE_SECTION, "PortStart", start);
    if (error == 0) error = config.GetValue(PORT_RANGE_SECTION, "PortEnd", end);
    if (error != 0) {
        LOG_ERROR("CStreamMgr::Init, PortStart or PortEnd is missing. ErrorCode is %d.", error);
        return error;
    }
    // Without the right the range is never used: only one that reads inverted stops the start, a value being read
    // as a number cut to 16 bits. With it, each value must also be a port, or a relay would open some other one.
    const auto first = ParsePort(start), last = ParsePort(end);
    // Keeps the low 16 bits: "65537" becomes 1, so without the right a range from "60000" to
    // "65537" reads as inverted and is refused.
    const auto cut = [](const std::string& text) {
        return static_cast<uint16_t>(std::strtol(text.c_str(), nullptr, 10));
    };
    // The checks for a missing port come before the comparison, which dereferences both. Equal
    // ends are accepted and give a range of one port.
    if (m_bTVWallRight ? !first || !last || *last < *first : cut(end) < cut(start)) {
        LOG_ERROR("CStreamMgr::Init, PortStart(%s) to PortEnd(%s) is no port range.", start.c_str(), end.c_str());
        return RAVO_ERROR_DATA_PORT_RANGE;
    }
    if (m_bTVWallRight) m_dataPorts.emplace(*first, *last);
    return RAVO_OK;
}

// Needs no engine, because the callback is kept in this object and not handed to the hub or the
// manager.
uint32_t CStreamMgr::RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo) {
    if (const uint32_t result = m_callback.Register(cbInfo)) {
        LOG_WARNING("Unsupportted CallBackType(%u).", cbInfo.ulCallbackType);
        return result;
    }
    return RAVO_OK;
}

// Runs on the engines' threads. `pUserData` is the pointer that OwnCallBack gave out, turned back
// into the manager by a checked cast; a pointer to something else yields RAVO_ERROR_NULL_POINTER.
uint32_t CStreamMgr::UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData) {
    if (!pParaInfo || !pUserData) return RAVO_ERROR_PARAM;
    const CStreamMgr* const pStreamMgr = ULX_DYNAMIC_CAST<CStreamMgr>(pUserData);
    if (!pStreamMgr) return RAVO_ERROR_NULL_POINTER;
    const uint32_t result = pStreamMgr->m_callback.Forward(*pParaInfo);
    // Some of them come with every frame.
    if (result != RAVO_OK) {
        LOG_DEBUG("CStreamMgr::UnifyCallBack, NotifyType(0x%X) RetCode is 0x%04X.", pParaInfo->ulNotifyType, result);
    }
    return result;
}

// The manager runs first, and if it fails the hub is not started. Without the right, a missing
// Init shows only in the check of the hub.
uint32_t CStreamMgr::Run() {
    if (m_bTVWallRight) {
        if (!m_pRemoteDecoderMgr) {
            LOG_ERROR("m_pRemoteDecoderMgr=NULL, MiddleWare is not Init.");
            return RAVO_ERROR_NOT_INIT;
        }
        if (const uint32_t result = m_pRemoteDecoderMgr->Run()) return result;
    }
    if (!m_pGressNet) return RAVO_ERROR_NOT_INIT;
    return m_pGressNet->Run();
}

// A failure to remove the decoder manager is only logged, so that the hub is still taken down; the
// caller gets the hub's result alone.
uint32_t CStreamMgr::Exit() {
    if (m_bTVWallRight) {
        if (const uint32_t result = DestroyRemoteDecoderMgr()) {
            LOG_WARNING("CStreamMgr::Exit call DestroyRemoteDecoderMgr failed! ErrorCode is 0x%04X.", result);
        }
    }
    return DestroyGressNet();
}

uint32_t CStreamMgr::DestroyRemoteDecoderMgr() {
    // Whatever the hub still reports finds the manager gone, not going.
    std::unique_ptr<CRemoteDecoderMgr> pRemoteDecoderMgr;
    // The lock is null if Init never stored its parameters, and then there is no manager to take.
    // The lock covers only the move: the manager is destroyed after the block, without holding up
    // others that need the bus.
    if (m_InitParam.pBusLock) {
        const CAutoLock bus(*m_InitParam.pBusLock);
        pRemoteDecoderMgr = std::move(m_pRemoteDecoderMgr);
    }
    if (!pRemoteDecoderMgr) return RAVO_ERROR_NO_REMOTE_DECODER_MGR;
    pRemoteDecoderMgr.reset();
    return RAVO_OK;
}

uint32_t CStreamMgr::DestroyGressNet() {
    if (!m_pGressNet) return RAVO_ERROR_NO_GRESSNET;
    // The result is kept before the hub goes. A second Exit finds no hub and returns
    // RAVO_ERROR_NO_GRESSNET.
    const uint32_t result = m_pGressNet->Exit();
    m_pGressNet.reset();
    return result;
}

// The steps use `m_pGressNet` without a check of their own and rely on this one.
uint32_t CStreamMgr::Perform(const char* pszOperation, const CBusiness& business, const Step& step) const {
    return LogEnd(pszOperation, business, m_pGressNet ? step() : RAVO_ERROR_NO_GRESSNET);
}

// Hands the result back unchanged, so that a caller can log and return in one expression.
uint32_t CStreamMgr::LogEnd(const char* pszOperation, const CBusiness& business, uint32_t result) {
    LOG_AT(result == RAVO_OK ? LOG_LEVEL_INFO : LOG_LEVEL_ERROR,
           "CStreamMgr::%s End. BusinessID(%u) Type(0x%02X) CameraID(%.20s) RetCode is 0x%04X.", pszOperation,
           business.m_lBusinessID, business.m_lBusinessType, business.m_pszCameraID, result);
    return result;
}

void CStreamMgr::PrintBusiness(const char* pszOperation, const CBusiness& business) {
    LOG_INFO(
        "CStreamMgr::%s Start. BusinessID(%u) Type(0x%02X) CameraID(%.20s) EncodeType(0x%X) VideoFormat(0x%X) "
        "Wnd(0x%X) DecoderID(%.20s) ChannelNo(%u) DispatchPort(%u)",
        pszOperation, business.m_lBusinessID, business.m_lBusinessType, business.m_pszCameraID, business.m_ulEncodeType,
        business.m_ulVideoFormat, business.m_lWnd, business.m_pszDecoderID, business.m_ulChannelID,
        business.m_usRemoteDispatchPort);
}

// An empty step refuses its group with RAVO_ERROR_BUSINESS_TYPE. For wall types that test comes
// before the one for the right, so an operation the wall does not offer gives the same code with
// and without it.
uint32_t CStreamMgr::Route(const char* pszOperation, const CBusiness& business, const ROUTING& routing) const {
    if (routing.tvWall && LacksRemoteDecoderMgr()) {
        return LogEnd(pszOperation, business, RAVO_ERROR_NO_REMOTE_DECODER_MGR);
    }
    return Perform(pszOperation, business, [&] {
        switch (business.m_lBusinessType) {
        case BUSINESS_TYPE_REAL_VIDEO:
        case BUSINESS_TYPE_PLAY_LOCAL_RECORD:
        case BUSINESS_TYPE_PLAY_NET_RECORD:
        case BUSINESS_TYPE_RD_PREVIEW_REAL_VIDEO:
        case BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD:
        case BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD: return routing.window();
        case BUSINESS_TYPE_DOWNLOAD_RECORD:
        case BUSINESS_TYPE_STREAM_CALLBACK: return routing.hubOnly ? routing.hubOnly() : RAVO_ERROR_BUSINESS_TYPE;
        case BUSINESS_TYPE_RD_REAL_VIDEO:
        case BUSINESS_TYPE_RD_PLAY_NET_RECORD:
        case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD:
            if (!routing.tvWall) return RAVO_ERROR_BUSINESS_TYPE;
            // Wall steps use the decoder manager unchecked. It exists only with the right, and its
            // absence despite the right was caught at the top.
            if (m_bTVWallRight) return routing.tvWall();
            LOG_ERROR("No Right of TVWall Function. (Type:%u),Err:0x%X", business.m_lBusinessType,
                      RAVO_ERROR_NO_TVWALL_RIGHT);
            return RAVO_ERROR_NO_TVWALL_RIGHT;
        default: return RAVO_ERROR_BUSINESS_TYPE;
        }
    });
}

// The caller must have checked the hub. The counter wraps from 65535 to 0, which is skipped as no
// valid ID, and IDs the hub still knows are passed over.
uint32_t CStreamMgr::MakeNewBusinessID() const {
    uint32_t ulID = 0;
    while (ulID == 0 || m_pGressNet->IsBusinessExist(ulID)) ulID = ++s_usBusinessID;
    return ulID;
}

uint32_t CStreamMgr::InitBusiness(CBusiness& business) {
    // Assigned before Route, since the hub and the manager both receive the business with its ID.
    // Without the engines the ID stays as it was, and Route refuses the request.
    if (m_pGressNet && !LacksRemoteDecoderMgr()) business.m_lBusinessID = MakeNewBusinessID();
    const Step hub = [&] { return m_pGressNet->InitBusiness(business); };
    return Route(__func__, business, {hub, hub, [&] { return InitTVWallBusiness(business); }});
}

// Route calls this only with the right, the one case in which `m_dataPorts` is filled. Port and
// decoder address go into the business first, because both engines are given that same record.
uint32_t CStreamMgr::InitTVWallBusiness(CBusiness& business) {
    const auto port = m_dataPorts->AssignPort();
    if (!port) return RAVO_ERROR_UNSPECIFIED;
    business.m_usRemoteDispatchPort = *port;
    // The relay serves the decoder's address alone; that of a decoder that is not registered is none, and the
    // decoder's manager then refuses the business.
    business.m_ulDecoderIP = m_pRemoteDecoderMgr->GetDecoderIP(business).value_or(0);

    if (const uint32_t result = m_pGressNet->InitBusiness(business)) return result;
    return m_pRemoteDecoderMgr->InitBusiness(business);
}

uint32_t CStreamMgr::StartBusiness(CBusiness& business) {
    const Step hub = [&] { return m_pGressNet->StartBusiness(business); };
    // The decoder comes first: the relay drops frames until the decoder has asked for them.
    const Step tvWall = [&] {
        // A repeated start succeeds at once and does not ask the decoder again.
        if (m_pGressNet->IsBusinessStarted(business.m_lBusinessID)) return RAVO_OK;
        const uint32_t result = m_pRemoteDecoderMgr->StartBusiness(business);
        return result == RAVO_OK ? hub() : result;
    };
    return Route(__func__, business, {hub, hub, tvWall});
}

uint32_t CStreamMgr::StopBusiness(CBusiness& business) {
    const Step hub = [&] { return m_pGressNet->StopBusiness(business); };
    const Step tvWall = [&] {
        // The hub's failure is only logged, so the decoder is told to stop in either case; the
        // caller sees the manager's result.
        if (const uint32_t result = hub()) LOG_WARNING("CGressNet::StopBusiness failed! ErrorCode is 0x%04X.", result);
        return m_pRemoteDecoderMgr->StopBusiness(business);
    };
    return Route(__func__, business, {hub, hub, tvWall});
}

uint32_t CStreamMgr::PlayAudio(CBusiness& business, bool bPlay) {
    // Downloads and stream callbacks have no step here and are refused.
    return Route(__func__, business,
                 {.window = [&] { return m_pGressNet->PlayAudio(business, bPlay); },
                  .tvWall = [&] { return m_pRemoteDecoderMgr->PlayAudio(business, bPlay); }});
}

uint32_t CStreamMgr::SetVolume(CBusiness& business, uint32_t ulVolume) {
    return Route(__func__, business,
                 {.window = [&] { return m_pGressNet->SetVolume(business, ulVolume); },
                  .tvWall = [&] { return m_pRemoteDecoderMgr->SetVolume(business, ulVolume); }});
}

uint32_t CStreamMgr::CaptureImage(CBusiness& business, const char* pszFileName) {
    if (!pszFileName) return RAVO_ERROR_PARAM;  // Before the business: no plug-in is handed a null name.
    // With no wall step, wall types are refused, and a missing decoder manager does not keep a
    // window from being captured.
    return Route(__func__, business, {.window = [&] { return m_pGressNet->CaptureImage(business, pszFileName); }});
}

uint32_t CStreamMgr::HandleMediaProgressReport(CBusiness& business, const MEDIA_PROGRESS_INFO& progress) {
    // Perform alone does not look at the business type; which types are accepted is left to the
    // hub.
    return Perform(__func__, business, [&] { return m_pGressNet->HandleMediaProgressReport(business, progress); });
}

uint32_t CStreamMgr::PlayRecordControl(CBusiness& business, const RAVO_PLAYBACK_COMMAND& command) {
    return Perform(__func__, business, [&] { return m_pGressNet->PlayRecordControl(business, command); });
}

uint32_t CStreamMgr::ParseRecordFile(CBusiness& business, RECORD_FILE_INFO& sections) {
    return Perform(__func__, business, [&] { return m_pGressNet->ParseRecordFile(business, sections); });
}

uint32_t CStreamMgr::InitAudioCall(CBusiness& business) {
    return Perform(__func__, business, [&] { return m_pGressNet->InitAudioCall(business); });
}

uint32_t CStreamMgr::StartAudioCall(CBusiness& business) {
    return Perform(__func__, business, [&] { return m_pGressNet->StartAudioCall(business); });
}

uint32_t CStreamMgr::StopAudioCall(CBusiness& business) {
    return Perform(__func__, business, [&] { return m_pGressNet->StopAudioCall(business); });
}

// There is no business to log, so this checks the hub itself instead of using Perform.
// Out-of-range volumes are cut: -5 becomes 0 and 150 becomes 100.
uint32_t CStreamMgr::SetVolumeForAudioCall(int32_t lVolume) {
    if (!m_pGressNet) {
        LOG_ERROR("CStreamMgr::SetVolumeForAudioCall End. RetCode is 0x%04X.", RAVO_ERROR_NO_GRESSNET);
        return RAVO_ERROR_NO_GRESSNET;
    }
    return m_pGressNet->SetVolumeForAudioCall(std::clamp(lVolume, 0, MAX_VOLUME));
}

// Without a hub `lVolume` keeps the caller's value.
uint32_t CStreamMgr::GetVolumeForAudioCall(int32_t& lVolume) {
    if (!m_pGressNet) {
        LOG_ERROR("CStreamMgr::GetVolumeForAudioCall End. RetCode is 0x%04X.", RAVO_ERROR_NO_GRESSNET);
        return RAVO_ERROR_NO_GRESSNET;
    }
    return m_pGressNet->GetVolumeForAudioCall(lVolume);
}

uint32_t CStreamMgr::InitLocalRecord(CBusiness& business) {
    // Logged before Perform, so the request shows up even when there is no hub.
    PrintBusiness(__func__, business);
    return Perform(__func__, business, [&] { return m_pGressNet->InitLocalRecord(business); });
}

uint32_t CStreamMgr::StartLocalRecord(CBusiness& business) {
    PrintBusiness(__func__, business);
    return Perform(__func__, business, [&] { return m_pGressNet->StartLocalRecord(business); });
}

uint32_t CStreamMgr::StopLocalRecord(CBusiness& business) {
    PrintBusiness(__func__, business);
    return Perform(__func__, business, [&] { return m_pGressNet->StopLocalRecord(business); });
}
