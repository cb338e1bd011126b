/*
 * Gives the media tests their shared ground: made-up frames, a collector of reports, plain
 * sockets, a log of the run and a fixture that wires a gress to them. The gress calls the
 * collector on the reporting thread; the collector copies each report under a mutex, and tests
 * read copies back by report type. Preparing a gress registers the collector before Init, so a
 * test only has to prepare, start and look.
 */
#include "tests/middleware/media/media_test.h"

#include <poll.h>

#include <sstream>

#include "middleware/runtime/log.h"
#include "platform/text/text.h"

namespace {

sockaddr_in Address(const char* ip, uint16_t port) {
    return CNetworkAddr::Parse(ip, port)->ToSockAddr();
}

}  // namespace

// The size counts the header, so it must be at least FRAME_HEADER_SIZE, or the unsigned
// subtraction wraps. The filling is the low byte of the tick: 7000 fills with 88, as does 7256.
Bytes Frame(uint32_t tick, bool key, size_t size) {
    return sim::MakeFrame({.tick = tick, .key = key}, Bytes(size - FRAME_HEADER_SIZE, static_cast<uint8_t>(tick)));
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) CByteWriter(all).Bytes(part);
    return all;
}

uint32_t CReports::Receive(UNIFY_CALLBACK_PARAM* pParam, void* pSelf) {
    auto& self = *static_cast<CReports*>(pSelf);
    // The handler runs before the lock is taken, so it may read this collector without a deadlock,
    // but it does not find the current report there yet.
    if (self.onReport) self.onReport(*pParam);
    ByteView body(static_cast<const uint8_t*>(pParam->pNotifyInfo), pParam->ulNotifyInfoLen);
    if (pParam->ulNotifyType == NOTIFY_TYPE_MEDIA_DATA) {
        // A media report only points at its frame, so the frame's bytes are stored in place of the
        // report's own body.
        const auto& data = *NotifyBody<NOTIFY_MEDIA_DATA>(*pParam);
        EXPECT_EQ(+data.lGressID, GRESS_PORT);
        body = {+data.pBuf, +data.ulBufLen};
    }
    const std::lock_guard lock(self.m_mutex);
    self.m_bodies[pParam->ulNotifyType].emplace_back(body.begin(), body.end());
    return 0;
}

std::vector<Bytes> CReports::Bodies(uint32_t type) const {
    const std::lock_guard lock(m_mutex);
    // Indexing adds an empty list for a type never reported, which is why the map is mutable; the
    // copy lets callers go through it without the lock.
    return m_bodies[type];
}

std::vector<uint32_t> CReports::Ticks() const {
    const std::lock_guard lock(m_mutex);
    std::vector<uint32_t> ticks;
    for (const Bytes& frame : m_bodies[NOTIFY_TYPE_MEDIA_DATA]) ticks.push_back(CByteReader(frame).At(16).U32());
    return ticks;
}

std::vector<std::vector<uint32_t>> CReports::Words(uint32_t type) const {
    std::vector<std::vector<uint32_t>> all;
    // Bodies takes the lock itself; the mutex is not recursive, so it must not be held here.
    for (const Bytes& body : Bodies(type)) {
        all.emplace_back();
        for (CByteReader reader(body); reader.Remaining() > 0;) all.back().push_back(reader.U32());
    }
    return all;
}

std::vector<uint32_t> CReports::Values(uint32_t type) const {
    std::vector<uint32_t> values;
    for (const auto& words : Words(type)) {
        EXPECT_EQ(words.at(0), GRESS_PORT);
        values.push_back(words.at(1));
    }
    return values;
}

CRawSocket::CRawSocket(int type, const char* localIp) : m_descriptor(socket(AF_INET, type, 0)) {
    // A peer that stays silent ends a wait after 30 seconds instead of hanging the test.
    const timeval limit{.tv_sec = 30};
    setsockopt(m_descriptor.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const sockaddr_in local = Address(localIp, 0);
    EXPECT_EQ(bind(m_descriptor.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
}

uint16_t CRawSocket::Port() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(m_descriptor.Get(), reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

CRawSocket& CRawSocket::Connect(uint16_t port) {
    EXPECT_TRUE(TryConnect(port));
    return *this;
}

bool CRawSocket::TryConnect(uint16_t port) {
    const sockaddr_in peer = Address(sim::HOST, port);
    return connect(m_descriptor.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
}

CRawSocket& CRawSocket::Listen() {
    EXPECT_EQ(listen(m_descriptor.Get(), 1), 0);
    return *this;
}

CRawSocket CRawSocket::Accept() {
    return CFileDescriptor(accept(m_descriptor.Get(), nullptr, nullptr));
}

CRawSocket& CRawSocket::Send(ByteView bytes) {
    // Without MSG_NOSIGNAL, sending to a peer that has closed could kill the test run with
    // SIGPIPE.
    send(m_descriptor.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return *this;
}

Bytes CRawSocket::Receive(size_t size) {
    Bytes bytes(size);
    // MSG_WAITALL gathers a stream's bytes until the size is reached, while a datagram still comes
    // alone. An error or a timeout gives -1, which becomes an empty result.
    bytes.resize(std::max<ssize_t>(recv(m_descriptor.Get(), bytes.data(), size, MSG_WAITALL), 0));
    return bytes;
}

bool CRawSocket::Ends() {
    uint8_t byte = 0;
    // Only a result of 0 is an orderly end; a timeout gives -1, and a byte that comes instead is
    // used up.
    return recv(m_descriptor.Get(), &byte, 1, 0) == 0;
}

bool CRawSocket::HasInput() const {
    pollfd watched{m_descriptor.Get(), POLLIN};
    return poll(&watched, 1, 0) > 0;
}

CRunLog::CRunLog() {
    SetLogPath((m_folder / "ravo.log").native());
    SetLogLevel(LOG_LEVEL_DEBUG);
    EXPECT_TRUE(StartLogModule());
}

CRunLog::~CRunLog() {
    StopLogModule();
}

std::string CRunLog::Read() {
    StopLogModule();
    return FileContent(m_folder / "ravo.log");
}

std::string CRunLog::SoFar() const {
    return FileContent(m_folder / "ravo.log");
}

std::vector<std::string> LinesWith(const std::string& log, std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if (line.find(text) != line.npos) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Sequence(const std::string& log, const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        // The order of the texts decides, not their place in the line: a line holding two of them
        // gives the earlier in the list.
        const auto text = std::ranges::find_if(texts, [&](const std::string& t) { return line.find(t) != line.npos; });
        if (text != texts.end()) found.push_back(*text);
    }
    return found;
}

std::string LevelOf(const std::string& log, std::string_view text) {
    const std::vector<std::string> lines = LinesWith(log, text);
    if (lines.empty()) return "";
    // "2026-01-01 00:00:00.000[ WARNING|file:line|...": the name is padded on the left.
    const std::string& line = lines.front();
    // For "[ WARNING|" the slice is " WARNING", and the last step takes off the padding.
    const size_t begin = line.find('[') + 1;
    const std::string name = line.substr(begin, line.find('|') - begin);
    return name.substr(name.find_first_not_of(' '));
}

MediaTest::MediaTest() {
    connMgr.init(10, true, true, true);
    connMgr.run();
}

void MediaTest::Prepare(CIngress& ingress) {
    ingress.SetIngressID(GRESS_PORT);
    ingress.RegisterCallBack(reports.Registration());
    EXPECT_EQ(ingress.Init(param), 0u);
}

uint32_t MediaTest::Prepare(CEgress& egress, const CBusiness& business) {
    egress.SetEgressID(GRESS_PORT);
    egress.RegisterCallBack(reports.Registration());
    const uint32_t result = egress.Init(business, param);
    // A failed Init is returned as it is, and the egress is not started.
    return result != 0 ? result : egress.StartEgress(business);
}

void MediaTest::Aim(CVideoBusiness& business, uint16_t port, uint32_t stream, uint32_t protocol) {
    business.m_lBusinessID = BUSINESS_ID;
    SetField(business.m_pszCameraID, sim::CameraId(1));
    SetField(business.m_pszSessionID, "SESSION-0123456789ab");
    business.m_lProtocolType = protocol;
    business.m_ulStreamID = stream;
    business.m_ulServerIP = htonl(INADDR_LOOPBACK);
    business.m_usServerPort = htons(port);
}
