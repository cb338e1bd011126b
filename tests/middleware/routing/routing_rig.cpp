/*
 * Runs a stream manager against a simulated platform and answers it as the control bus would.
 * Business makes a record, and Start or Call hands it to the manager with m_bus held. The manager
 * answers through OnNotify, which keeps a copy of each notification under m_mutex and, for a
 * stream request, opens a channel on the platform and writes its stream ID and address into the
 * record. Tests then wait on the kept notifications or on the frames that the plug-in counted.
 * Settings and limits have to be in place before Boot.
 */
#include "tests/middleware/routing/routing_rig.h"

#include <arpa/inet.h>

#include <random>

#include "platform/text/text.h"

namespace {

// Windows are numbered from 0x10001 in the order in which the records are made, and
// OnStreamRequest turns a window back into the record's index.
constexpr uint32_t FIRST_WINDOW = 0x10000;
constexpr int DATA_PORTS = 80;

// A type that is not listed gets a CRealVideoBusiness, so a new playback type has to be added
// here.
std::unique_ptr<CVideoBusiness> MakeRecord(uint32_t type, int seconds) {
    switch (type) {
    case BUSINESS_TYPE_PLAY_LOCAL_RECORD:
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_LOCAL_RECORD:
    case BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD: return std::make_unique<CPlayLocalRecordBusiness>();
    case BUSINESS_TYPE_DOWNLOAD_RECORD:
    case BUSINESS_TYPE_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PREVIEW_PLAY_NET_RECORD:
    case BUSINESS_TYPE_RD_PLAY_NET_RECORD: {
        auto pRecord = std::make_unique<CDownloadRecordBusiness>();
        SetField(pRecord->m_pszStartTime, "20240101000000");
        // Minutes and seconds are split out and the hour stays 00: 90 seconds end at
        // 20240101000130. The span must therefore stay below 3600.
        SetField(pRecord->m_pszEndTime, Format("2024010100%02d%02d", seconds / 60, seconds % 60));
        return pRecord;
    }
    default: return std::make_unique<CRealVideoBusiness>();
    }
}

}  // namespace

// Blocks start at a multiple of 100 from 10000 to 29900. The first port of the block is the claim
// and the caller gets those after it, hence the limit of 99. It tries random blocks until one has
// enough free ports in a row.
uint16_t FreePorts(int count) {
    // Tests that run side by side keep apart: each claims a block of a hundred by holding its first port.
    static std::vector<CFileDescriptor> s_claims;
    for (std::random_device random;;) {
        const uint16_t block = 10000 + random() % 200 * 100;
        const sockaddr_in address = CNetworkAddr{.m_usPort = htons(block)}.ToSockAddr();
        CFileDescriptor claim(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        // A block whose first port is already bound belongs to someone else, so another is drawn.
        if (bind(claim.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
        int free = 0;
        while (free < count && TestPort(block + 1 + free)) ++free;
        if (free < count) continue;
        s_claims.push_back(std::move(claim));
        // The newest four claims are kept. A fifth call gives up the oldest block, so one test
        // must not depend on more than four, counting the one that the rig's constructor takes.
        if (s_claims.size() > 4) s_claims.erase(s_claims.begin());  // of an earlier test in this process
        return block + 1;
    }
}

CRoutingRig::CRoutingRig() : m_platform({.cameras = 101, .video = QuickVideo()}) {
    // The two entries form a chain: 0x01 leads to 0x30, and 0x30 leads to the counting plug-in.
    m_config.SetValue("EncoderType_SoftDecoder", "0x30", m_plugin.Setting());
    m_config.SetValue("VideoFomart_EncoderType", "0x01", "0x30");
    m_config.SetValue("REMOTE_DECODER_LISTEN_PORT", "AuthKey", KEY);
    const uint16_t first = FreePorts(DATA_PORTS);
    // The end of the range is inclusive, so 80 ports run from first to first + 79.
    SetPorts(std::to_string(first), std::to_string(first + DATA_PORTS - 1));
    EXPECT_EQ(m_connMgr.init(10, true, true, true) | m_connMgr.run() | m_timer.init(10) | m_timer.run(), 0);
}

CRoutingRig::~CRoutingRig() {
    // The manager goes first, by hand. Left to the members' own order, it would outlive the
    // businesses, the mutex and the notifications, which are declared after it and which OnNotify
    // uses.
    m_pStreamMgr.reset();
}

// Returns the first result that is not zero. A manager whose Init failed stays in m_pStreamMgr, so
// a test can go on to ask it things. The callback is registered before Run, so no notification of
// the running manager is missed.
uint32_t CRoutingRig::Boot(uint32_t functionType) {
    m_pStreamMgr = std::make_unique<CStreamMgr>(m_limits);
    if (const uint32_t result =
            m_pStreamMgr->Init({&m_connMgr, &m_config, &m_timer, &m_bus, &m_mediaTuning}, functionType)) {
        return result;
    }
    m_pStreamMgr->RegisterCallBack({CALLBACK_TYPE_UNIFY, OnNotify, this});
    return m_pStreamMgr->Run();
}

void CRoutingRig::BootWall() {
    m_listenPort = FreePorts(1);
    m_config.SetValue("REMOTE_DECODER_LISTEN_PORT", "ListenPort", std::to_string(m_listenPort));
    ASSERT_EQ(Boot(TV_WALL), 0u);
}

void CRoutingRig::SetPorts(const std::string& first, const std::string& last) {
    m_config.SetValue("VIDEO_DATA_DISTRIBUTE_PORR_RANGE", "PortStart", first);
    m_config.SetValue("VIDEO_DATA_DISTRIBUTE_PORR_RANGE", "PortEnd", last);
}

void CRoutingRig::SetVideo(const sim::Video& video) {
    m_platform.Edit([&](sim::State& state) {
        for (auto& [number, camera] : state.cameras) camera.video = video;
    });
}

CVideoBusiness& CRoutingRig::Business(uint32_t type, int camera, int seconds) {
    const CAutoLock lock(m_bus);
    // The list holds pointers and only grows, so the reference stays valid when more businesses
    // are added.
    CVideoBusiness& business = *m_businesses.emplace_back(MakeRecord(type, seconds), seconds).first;
    business.m_lBusinessType = type;
    business.m_lProtocolType = PROTOCOL_TYPE_TCP;
    business.m_ulEncodeType = static_cast<uint32_t>(sim::Encoder::Gorsk);
    // The size already counts the new record: the first gets 0x10001, the third 0x10003.
    business.m_lWnd = FIRST_WINDOW + m_businesses.size();
    SetField(business.m_pszCameraID, sim::CameraId(camera));
    SetField(business.m_pszSessionID, "00000000000000000001");
    return business;
}

// The bus stays locked across both steps, and a business that InitBusiness refuses is not started.
uint32_t CRoutingRig::Start(CBusiness& business) {
    const CAutoLock lock(m_bus);
    const uint32_t result = m_pStreamMgr->InitBusiness(business);
    return result != RAVO_OK ? result : m_pStreamMgr->StartBusiness(business);
}

uint32_t CRoutingRig::Record(CVideoBusiness& business, const std::string& fileName) {
    SetField(business.m_pszRecordFilePath, (m_dir / fileName).string());
    const uint32_t result = Call(&IStreamMgr::InitLocalRecord, business);
    return result != RAVO_OK ? result : Call(&IStreamMgr::StartLocalRecord, business);
}

// Returns only after the download has reported 100 percent and has been stopped, so the file can
// then be played. The ID in the expected report is read after Start, which has it assigned.
CVideoBusiness& CRoutingRig::Download(int camera, int seconds, const std::string& fileName) {
    auto& download = dynamic_cast<CDownloadRecordBusiness&>(Business(BUSINESS_TYPE_DOWNLOAD_RECORD, camera, seconds));
    SetField(download.m_pszDownloadFilePath, (m_dir / fileName).string());
    EXPECT_EQ(Start(download), 0u);
    EXPECT_TRUE(Hears(NOTIFY_TYPE_DOWNLOAD_PROGRESS, {download.m_lBusinessID, 100, RAVO_PROGRESS_FINISHED}));
    EXPECT_EQ(Stop(download), 0u);
    return download;
}

// The business must be a CPlayLocalRecordBusiness, or the cast throws. It is left initialised and
// parsed but not started.
void CRoutingRig::PrepareFile(CVideoBusiness& business, const std::string& fileName) {
    SetField(dynamic_cast<CPlayLocalRecordBusiness&>(business).m_pszLocalFileName, (m_dir / fileName).string());
    RECORD_FILE_INFO info{};
    ASSERT_EQ(Call(&IStreamMgr::InitBusiness, business), 0u);
    ASSERT_EQ(Call(&IStreamMgr::ParseRecordFile, business, info), 0u);
}

uint32_t CRoutingRig::OnNotify(UNIFY_CALLBACK_PARAM* pParam, void* pRig) {
    auto& rig = *static_cast<CRoutingRig*>(pRig);
    {
        const auto* const pBody = static_cast<const uint8_t*>(pParam->pNotifyInfo);
        // The lock ends with this block, before the hooks run. A hook may call Reports, which
        // takes the same mutex and would otherwise block for ever.
        const std::lock_guard lock(rig.m_mutex);
        rig.m_notifications[pParam->ulNotifyType].emplace_back(pBody, pBody + pParam->ulNotifyInfoLen);
    }
    if (pParam->ulNotifyType == NOTIFY_TYPE_DECODER_STATUS && rig.m_onDecoderReport) rig.m_onDecoderReport();
    if (pParam->ulNotifyType != NOTIFY_TYPE_STREAM_REQUEST) return RAVO_OK;
    return rig.OnStreamRequest(*NotifyBody<STREAM_REQUEST>(*pParam));
}

CVideoBusiness& CRoutingRig::Find(uint32_t businessID) const {
    for (const auto& [pBusiness, seconds] : m_businesses) {
        if (pBusiness->m_lBusinessID == businessID) return *pBusiness;
    }
    throw std::out_of_range("a stream request names no business");
}

// Whatever is returned here is the manager's answer to its request. A stop needs nothing but a
// known business.
uint32_t CRoutingRig::OnStreamRequest(const STREAM_REQUEST& request) {
    if (m_onStreamRequest) m_onStreamRequest(request);
    CVideoBusiness& business = Find(request.lBusinessID);
    if (request.lCommand == STREAM_REQUEST_STOP) return RAVO_OK;
    const int camera = std::stoi(business.m_pszCameraID + 12);
    // Undoes the numbering of Business: window 0x10003 gives index 2. A test that changes m_lWnd
    // breaks this lookup.
    const int seconds = m_businesses[business.m_lWnd - FIRST_WINDOW - 1].second;
    // Sharing comes before the refusal, so m_channelRefusal stops new channels while a business
    // can still join an open one.
    if (request.lCommand == STREAM_REQUEST_SHARE) {
        business.m_ulStreamID = Find(request.lShareStreamBusinessID).m_ulStreamID;
    } else if (m_channelRefusal != RAVO_OK) {
        return m_channelRefusal;
    } else if (dynamic_cast<CRealVideoBusiness*>(&business)) {
        business.m_ulStreamID = m_platform.OpenLive(camera);
    } else {
        const bool isDownload = business.m_lBusinessType == BUSINESS_TYPE_DOWNLOAD_RECORD;
        business.m_ulStreamID =
            m_platform.OpenRecording(camera, seconds, isDownload ? sim::FILE_DOWNLOAD : sim::FILE_PLAYBACK);
    }
    // Both address and port are stored in network byte order, for shared streams as well as new
    // ones.
    business.m_ulServerIP = inet_addr(sim::HOST);
    business.m_usServerPort = htons(m_platform.MediaPort());
    return RAVO_OK;
}

std::vector<Words> CRoutingRig::Reports(uint32_t notifyType) const {
    const std::lock_guard lock(m_mutex);
    std::vector<Words> reports;
    // at() throws for a type that was never heard, so that case leaves early with an empty list.
    if (!m_notifications.contains(notifyType)) return reports;
    for (const sim::Bytes& body : m_notifications.at(notifyType)) {
        Words& words = reports.emplace_back();
        for (CByteReader reader(body); reader.Remaining() > 0;) words.push_back(reader.U32());
    }
    return reports;
}

// Looks through everything kept since the rig was made, so an equal notification from earlier in
// the test satisfies it at once.
bool CRoutingRig::Hears(uint32_t notifyType, const Words& body) const {
    return Eventually([&] { return std::ranges::count(Reports(notifyType), body) > 0; });
}

std::vector<HARD_DECODE_INFO> CRoutingRig::DecoderReports() const {
    std::vector<HARD_DECODE_INFO> reports;
    for (const Words& words : Reports(NOTIFY_TYPE_DECODER_STATUS)) {
        // The words are laid back over the structure, so each report must hold at least
        // sizeof(HARD_DECODE_INFO) bytes.
        std::memcpy(&reports.emplace_back(), words.data(), sizeof(HARD_DECODE_INFO));
    }
    return reports;
}

bool CRoutingRig::Registers(const std::string& decoderID) const {
    return Eventually([&] {
        const auto reports = DecoderReports();
        // Searched from the back, so a decoder that registered and then reported another status
        // does not count.
        const auto last = std::ranges::find_if(reports.rbegin(), reports.rend(), [&](const HARD_DECODE_INFO& info) {
            return info.pszDecoderID == decoderID;
        });
        return last != reports.rend() && last->ulDecoderStatus == DECODER_STATUS_REGISTERED;
    });
}

bool CRoutingRig::Shows(const CBusiness& business, size_t frames) const {
    return Eventually([&] { return m_plugin.Frames(business.m_lWnd) >= frames; });
}

std::vector<sim::SyntheticFrame> CRoutingRig::Shown(const CBusiness& business) const {
    std::vector<sim::SyntheticFrame> frames;
    for (const auto& payload : m_plugin.Payloads(business.m_lWnd))
        frames.push_back(sim::ReadSynthetic(payload).value());
    return frames;
}
